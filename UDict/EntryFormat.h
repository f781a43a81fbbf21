// The fields of a coded entry's header byte, named once for every reader and
// writer inside the dictionary module, and the one decoder. The format itself
// is described where entries are written, in EntryCoding.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr unsigned char kEntryBit = 0x80;  // always set in a header
inline constexpr unsigned char kMark40Bit = 0x40;
inline constexpr unsigned char kMark20Bit = 0x20;
inline constexpr unsigned char kMark10Bit = 0x10;
inline constexpr unsigned char kPrefixMask = 0x0F;  // the prefix count
inline constexpr std::size_t kMaxPrefix = kPrefixMask;

// A letter of an entry's word, of a plain word and of a range's ends: a to z.
constexpr bool IsLetter(char c) { return static_cast<unsigned char>(c - 'a') < 26; }

constexpr bool IsEntryHeader(unsigned char header) { return (header & kEntryBit) != 0; }
// The number of leading bytes that the entry takes from the word above.
constexpr std::size_t EntryPrefix(unsigned char header) { return header & kPrefixMask; }

// Writes EncodeEntry's entry at out, which has room for the word and one
// byte more, and returns the end of what it wrote; a loop that codes many
// words writes them one after another this way.
char* WriteEntry(std::string_view prevWord, std::string_view word, bool mark40, bool mark20, bool mark10, char* out);

struct TEntryMarks {
  bool Mark40 = false;
  bool Mark20 = false;
  bool Mark10 = false;
};

constexpr TEntryMarks EntryMarks(unsigned char header) {
  return {(header & kMark40Bit) != 0, (header & kMark20Bit) != 0, (header & kMark10Bit) != 0};
}

// Decodes entry in place: word holds the word above on entry and the entry's
// word on return; the entry's marks are returned. It takes whatever it is
// given without reading outside it: an empty entry, which has no header, is
// the empty word with no marks, and a prefix count beyond the word above
// takes all of that word.
inline TEntryMarks DecodeEntryInPlace(std::string& word, std::string_view entry) {
  if (entry.empty()) {
    word.clear();
    return {};
  }
  const auto header = static_cast<unsigned char>(entry[0]);
  const std::size_t prefix = EntryPrefix(header);
  if (prefix < word.size()) word.resize(prefix);
  word.append(entry.data() + 1, entry.size() - 1);
  return EntryMarks(header);
}
