// The coded format of the dictionary's entries, written here and read by
// every other part of the module (EntryFormat.h names its fields).
//
// A coded entry is a header byte followed by the word's suffix:
//   bit 7 (0x80)   always set: an entry byte is never a line break or NUL
//   bit 6 (0x40)   Mark40
//   bit 5 (0x20)   Mark20
//   bit 4 (0x10)   Mark10
//   bits 3-0       prefix count: leading bytes taken from the previous word,
//                  0 to 15
// then the word's bytes after the prefix (possibly none). A coded file holds
// the entries in the dictionary's order, each followed by CR LF; its words
// are of the letters a to z, and a load takes any other byte after a header,
// NUL included, for damage.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "UDict/EntryFormat.h"
#include "UDict/UDict.h"

char* WriteEntry(std::string_view prevWord, std::string_view word, bool mark40, bool mark20, bool mark10, char* out) {
  const std::size_t limit = std::min({prevWord.size(), word.size(), kMaxPrefix});
  std::size_t prefix = 0;
  while (prefix < limit && prevWord[prefix] == word[prefix]) ++prefix;
  unsigned char header = kEntryBit | static_cast<unsigned char>(prefix);
  if (mark40) header |= kMark40Bit;
  if (mark20) header |= kMark20Bit;
  if (mark10) header |= kMark10Bit;
  *out++ = static_cast<char>(header);
  if (word.size() > prefix) std::memcpy(out, word.data() + prefix, word.size() - prefix);
  return out + (word.size() - prefix);
}

std::string EncodeEntry(const std::string& prevWord, const std::string& word, bool mark40, bool mark20, bool mark10) {
  std::string entry(1 + word.size(), '\0');
  entry.resize(
      static_cast<std::size_t>(WriteEntry(prevWord, word, mark40, mark20, mark10, entry.data()) - entry.data()));
  return entry;
}

std::string DecodeEntry(const std::string& prevWord, std::string_view entry, bool& mark40, bool& mark20, bool& mark10) {
  if (entry.empty()) throw std::out_of_range("DecodeEntry: an entry without its header byte");
  std::string word;
  word.reserve(std::min(EntryPrefix(static_cast<unsigned char>(entry[0])), prevWord.size()) + entry.size() - 1);
  word = prevWord;
  const TEntryMarks marks = DecodeEntryInPlace(word, entry);
  mark40 = marks.Mark40;
  mark20 = marks.Mark20;
  mark10 = marks.Mark10;
  return word;
}

std::string NextAlphaRun(const std::string& line, int32_t& position) {
  if (line.empty() || position < 1) return {};
  std::size_t i = static_cast<std::size_t>(position) - 1;
  while (i < line.size() && !IsLetter(line[i])) ++i;
  if (i >= line.size()) {
    position = 0;
    return {};
  }
  const std::size_t start = i;
  while (i < line.size() && IsLetter(line[i])) ++i;
  // i is the index (from 0) just past the run: the last letter's position
  // from 1 is i, and the next search starts two past it.
  position = static_cast<int32_t>(i + 2);
  return line.substr(start, i - start);
}
