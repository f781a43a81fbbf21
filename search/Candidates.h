// Candidate extraction: the runs of a word's length in the reversed passage,
// once the separators (CR, LF, space, apostrophe, comma, hyphen-minus, full
// stop) have been taken out. Every search goes through the runs here: the
// window's lists, tarnwise-cli's list and find, ExtractCandidates and the
// valid-word filter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Which bytes the cleaning takes out of the passage. Usual: the seven
// separators, every other byte stays. AllPunctuation: everything but the
// letters and digits of Windows-1252 (A to Z, a to z, 0 to 9, the accented
// letters 0xC0 to 0xFF but the multiplication and division signs, and
// Š Œ Ž š œ ž Ÿ ƒ ª µ º), so that a word is found across any punctuation,
// tabs and symbols.
enum class TSeparators { Usual, AllPunctuation };

// True for the seven separator bytes.
bool IsSeparator(char c);
// True for the bytes that the rule takes out.
bool IsSeparatorIn(TSeparators separators, char c);

// The passage reversed byte by byte with the separators taken out. When
// origin is given, origin[k] receives the position (from 0) in the passage of
// the byte that stands at k in the result.
std::string CleanReversed(std::string_view passage, std::vector<std::size_t>* origin = nullptr);
std::string CleanReversed(std::string_view passage, TSeparators separators, std::vector<std::size_t>* origin = nullptr);

// Number of runs of wordLength bytes in a cleaned text of cleanLength bytes:
// every start position, so cleanLength - wordLength + 1, or 0.
std::size_t CandidateCount(std::size_t cleanLength, int wordLength);

// The two ways of reading the passage: Reverse is the cleaned text's own
// order (the passage backwards), Forward the passage's own direction.
enum class TReading { Reverse, Forward };

// A run is the cleaned bytes [start, start + length). Read in reverse they
// stand as they are; read forward they are the same bytes the other way
// round. The i-th run of a reading: reverse runs from the cleaned text's
// start, forward runs from its end.
inline std::size_t RunStart(std::size_t cleanLength, std::size_t length, TReading reading, std::size_t i) {
  return reading == TReading::Reverse ? i : cleanLength - length - i;
}

// Calls visit(start) for each run of length bytes of a cleaned text of
// cleanLength bytes, in reading order; none when length is below 1 or above
// cleanLength.
template <typename Visit>
void ForEachRun(std::size_t cleanLength, int length, TReading reading, Visit&& visit) {
  const std::size_t count = CandidateCount(cleanLength, length);
  for (std::size_t i = 0; i < count; ++i) visit(RunStart(cleanLength, static_cast<std::size_t>(length), reading, i));
}

// The run's bytes in reading order, in out (whose room is reused).
void CopyRun(std::string_view clean, std::size_t start, std::size_t length, TReading reading, std::string& out);

// Where a byte of the cleaned text stood in the passage, found by stepping
// from the byte asked about last. Runs ask about positions that move steadily
// one way, so a whole pass costs one walk over the passage, and no table of
// positions is kept.
class TCleanOrigin {
 public:
  // passage holds at least one byte that is no separator of the rule that
  // cleaned it, and outlives the cursor.
  explicit TCleanOrigin(std::string_view passage, TSeparators separators = TSeparators::Usual);

  // The passage offset of the cleaned text's byte at index (below the
  // cleaned text's length).
  std::size_t At(std::size_t index);

 private:
  // The cleaned text is the passage reversed: its next byte stands before.
  void Back();
  void Ahead();

  std::string_view passage_;
  // For each byte value, whether the rule takes it out.
  const bool* separator_;
  std::size_t offset_;
  std::size_t index_ = 0;
};

// Every run of wordLength bytes of the cleaned, reversed passage, in order;
// empty when the word length is below 1 or longer than the cleaned text.
std::vector<std::string> ExtractCandidates(const std::string& passage, int wordLength,
                                           TSeparators separators = TSeparators::Usual);
