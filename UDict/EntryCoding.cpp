#include <algorithm>

#include "UDict/UDict.h"

namespace {
constexpr unsigned char kEntryBit = 0x80;
constexpr unsigned char kMark40 = 0x40;
constexpr unsigned char kMark20 = 0x20;
constexpr unsigned char kMark10 = 0x10;
constexpr unsigned char kPrefixMask = 0x0F;
constexpr std::size_t kMaxPrefix = 15;
}  // namespace

std::string EncodeEntry(const std::string& prevWord, const std::string& word, bool mark40, bool mark20, bool mark10) {
  const std::size_t limit = std::min({prevWord.size(), word.size(), kMaxPrefix});
  std::size_t prefix = 0;
  while (prefix < limit && prevWord[prefix] == word[prefix]) ++prefix;
  unsigned char header = kEntryBit | static_cast<unsigned char>(prefix);
  if (mark40) header |= kMark40;
  if (mark20) header |= kMark20;
  if (mark10) header |= kMark10;
  std::string entry;
  entry.reserve(1 + word.size() - prefix);
  entry += static_cast<char>(header);
  entry.append(word, prefix, std::string::npos);
  return entry;
}

std::string DecodeEntry(const std::string& prevWord, std::string_view entry, bool& mark40, bool& mark20,
                        bool& mark10) {
  const auto header = static_cast<unsigned char>(entry.at(0));
  const std::size_t prefix = std::min<std::size_t>(header & kPrefixMask, prevWord.size());
  mark40 = header & kMark40;
  mark20 = header & kMark20;
  mark10 = header & kMark10;
  std::string word;
  word.reserve(prefix + entry.size() - 1);
  word.append(prevWord, 0, prefix);
  word.append(entry.substr(1));
  return word;
}

std::string NextAlphaRun(const std::string& line, int32_t& position) {
  if (line.empty() || position < 1) return {};
  const auto isLetter = [](char c) { return c >= 'a' && c <= 'z'; };
  std::size_t i = static_cast<std::size_t>(position) - 1;
  while (i < line.size() && !isLetter(line[i])) ++i;
  if (i >= line.size()) {
    position = 0;
    return {};
  }
  const std::size_t start = i;
  while (i < line.size() && isLetter(line[i])) ++i;
  // i is the index (from 0) just past the run: the last letter's position
  // from 1 is i, and the next search starts two past it.
  position = static_cast<int32_t>(i + 2);
  return line.substr(start, i - start);
}
