/*
 * Turns a passage into a reversed text without its separators, cuts that text into runs of a
 * word's length, and maps positions in it back to the passage. A table of 256 flags for each
 * separator rule, built at compile time, decides which bytes go. Cleaning and mapping must use the
 * same rule, or their indexes do not agree.
 */
#include "search/Candidates.h"

#include <algorithm>
#include <array>

namespace {

using TByteTable = std::array<bool, 256>;

constexpr TByteTable UsualSeparators() {
  TByteTable table{};
  for (const unsigned char c : {'\n', '\r', ' ', '\'', ',', '-', '.'}) table[c] = true;
  return table;
}

// Every byte but a letter or digit of Windows-1252.
constexpr TByteTable AllPunctuation() {
  TByteTable table{};
  for (int c = 0; c < 256; ++c) {
    const bool ascii = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // The accented letters, but for the multiplication and division signs.
    const bool accented = c >= 0xC0 && c != 0xD7 && c != 0xF7;
    // f with hook, S, OE and Z with caron, their small letters, Y with
    // diaeresis, the feminine and masculine ordinals and micro.
    bool other = false;
    for (const int letter : {0x83, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB5, 0xBA})
      other = other || c == letter;
    table[static_cast<std::size_t>(c)] = !(ascii || accented || other);
  }
  return table;
}

constexpr TByteTable kUsual = UsualSeparators();
constexpr TByteTable kAllPunctuation = AllPunctuation();

// Both arms are lvalues of one type, so the pointer leads into a static table, not a temporary,
// and TCleanOrigin can keep it.
const bool* TableOf(TSeparators separators) {
  return (separators == TSeparators::AllPunctuation ? kAllPunctuation : kUsual).data();
}

}  // namespace

// The cast keeps accented bytes, negative where char is signed, from indexing before the table.
bool IsSeparator(char c) { return kUsual[static_cast<unsigned char>(c)]; }

bool IsSeparatorIn(TSeparators separators, char c) { return TableOf(separators)[static_cast<unsigned char>(c)]; }

std::string CleanReversed(std::string_view passage, std::vector<std::size_t>* origin) {
  return CleanReversed(passage, TSeparators::Usual, origin);
}

std::string CleanReversed(std::string_view passage, TSeparators separators, std::vector<std::size_t>* origin) {
  const bool* separator = TableOf(separators);
  std::string clean;
  clean.reserve(passage.size());
  if (origin) {
    origin->clear();
    origin->reserve(passage.size());
  }
  // The test comes before the decrement, so offset 0 is visited and an empty passage does nothing.
  // "It's up" gives "pustI" with origins 6, 5, 3, 1, 0.
  for (std::size_t i = passage.size(); i-- > 0;) {
    if (separator[static_cast<unsigned char>(passage[i])]) continue;
    clean += passage[i];
    if (origin) origin->push_back(i);
  }
  return clean;
}

std::size_t CandidateCount(std::size_t cleanLength, int wordLength) {
  // Checked before the cast and the subtraction: a negative length would turn huge, and one too
  // long would wrap. 5 bytes and length 3 give 3 runs.
  if (wordLength < 1 || cleanLength < static_cast<std::size_t>(wordLength)) return 0;
  return cleanLength - static_cast<std::size_t>(wordLength) + 1;
}

void CopyRun(std::string_view clean, std::size_t start, std::size_t length, TReading reading, std::string& out) {
  out.assign(clean.substr(start, length));
  if (reading == TReading::Forward) std::reverse(out.begin(), out.end());
}

TCleanOrigin::TCleanOrigin(std::string_view passage, TSeparators separators)
    : passage_(passage), separator_(TableOf(separators)), offset_(passage.size()) {
  // Steps from one past the end to the last kept byte, which is index 0 of the cleaned text.
  Back();
}

// Costs one step for each index moved: in "It's up", At(2) goes from offset 6 over 5 to 3, and
// At(1) then goes ahead to 5.
std::size_t TCleanOrigin::At(std::size_t index) {
  for (; index_ < index; ++index_) Back();
  for (; index_ > index; --index_) Ahead();
  return offset_;
}

// Has no bounds check: it relies on At getting an index below the cleaned length, so that a kept
// byte still lies before.
void TCleanOrigin::Back() {
  do --offset_;
  while (separator_[static_cast<unsigned char>(passage_[offset_])]);
}

void TCleanOrigin::Ahead() {
  do ++offset_;
  while (separator_[static_cast<unsigned char>(passage_[offset_])]);
}

std::vector<std::string> ExtractCandidates(const std::string& passage, int wordLength, TSeparators separators) {
  const std::string clean = CleanReversed(passage, separators);
  std::vector<std::string> candidates;
  candidates.reserve(CandidateCount(clean.size(), wordLength));
  ForEachRun(clean.size(), wordLength, TReading::Reverse, [&](std::size_t start) {
    // Repeated runs are kept, so a candidate's place in the list is also its start in the cleaned
    // text.
    candidates.push_back(clean.substr(start, static_cast<std::size_t>(wordLength)));
  });
  return candidates;
}
