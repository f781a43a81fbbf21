// The readings: the ways a passage can hand over a word's letters in order.
// Each reading turns the 8-bit passage into lines of letters, each letter
// with its place in the passage, and reads runs of a line's letters one way
// or both:
//
//   hidden     the passage without its separators, read backwards (the runs
//              of CleanReversed, in the same order)
//   forward    the same line read in the passage's own direction
//   alternate  every second letter of a stretch of the letters: two lines,
//              the first, third, fifth ... letter and the second, fourth ...,
//              read both ways
//   initials   the first letter of each word, read both ways
//   finals     the last letter of each word, read both ways
//
// A letter is a letter of Windows-1252 (A to Z, a to z, the accented letters
// and the others that "Skip all punctuation" keeps, but no digit); a word is
// a maximal run of letters, an apostrophe between two letters ("don't",
// "Britain's") standing inside it. The separators decide only what hidden
// and forward take out; the other readings read letters alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/Candidates.h"

class TDic;

enum class TReadingKind : unsigned char { Hidden, Forward, Alternate, Initials, Finals };
inline constexpr int kReadingKinds = 5;

// A set of readings, a bit each (ReadingBit).
using TReadingSet = unsigned;
constexpr TReadingSet ReadingBit(TReadingKind kind) { return 1u << static_cast<unsigned>(kind); }
inline constexpr TReadingSet kAllReadings = (1u << kReadingKinds) - 1;

// "hidden", "forward", "alternate", "initials", "finals".
std::string_view ReadingName(TReadingKind kind);
// The reading of that name; none for another text.
std::optional<TReadingKind> ReadingNamed(std::string_view name);

// Whether a byte of 8-bit text is a letter of the words.
bool IsWordLetter(char c);

// The words of a passage: for each, where it begins and ends (one past its
// last byte) in the passage.
struct TWordSpan {
  std::size_t Begin = 0;
  std::size_t End = 0;
};
std::vector<TWordSpan> PassageWords(std::string_view passage);

// A line of letters that a reading reads runs from: its bytes and, for each,
// its offset in the passage.
struct TReadingLine {
  std::string Letters;
  std::vector<std::size_t> Places;
};

// The lines of a reading of the passage: one for hidden and forward (the
// passage with what separators takes out gone, in the passage's order),
// initials and finals; two for alternate (the letters at even places of the
// passage's letters, from the first, and those at odd places). Without
// withPlaces, the lines' Places stay empty: for a caller that needs only the
// letters.
std::vector<TReadingLine> ReadingLines(std::string_view passage, TReadingKind kind,
                                       TSeparators separators = TSeparators::Usual, bool withPlaces = true);

// A run of a reading: length letters of line Line from Start, read from its
// last letter to its first when Backward.
struct TReadRun {
  unsigned Line = 0;
  std::size_t Start = 0;
  bool Backward = false;
};

// How many steps ForEachReadRun takes over the lines: a run at each step for
// hidden and forward, a run each way of each line's stretch for the others.
std::size_t ReadRunSteps(const std::vector<TReadingLine>& lines, TReadingKind kind, std::size_t length);

// Calls visit(run) for each run of length letters of the reading's lines, in
// the reading's order: hidden from the passage's end (the order of
// ForEachRun over the cleaned, reversed text), forward from its start; the
// others by where the run's letters begin in the passage, each stretch
// forwards and then backwards. With steps [from, to) given, only the runs of
// those steps (ReadRunSteps), so that the steps can be cut into parts.
template <typename Visit>
void ForEachReadRun(const std::vector<TReadingLine>& lines, TReadingKind kind, std::size_t length, Visit&& visit,
                    std::size_t from = 0, std::size_t to = static_cast<std::size_t>(-1)) {
  if (length == 0 || lines.empty()) return;
  to = std::min(to, ReadRunSteps(lines, kind, length));
  const auto count = [&](unsigned line) {
    const std::size_t size = lines[line].Letters.size();
    return size < length ? 0 : size - length + 1;
  };
  if (kind == TReadingKind::Hidden) {
    const std::size_t last = count(0);
    for (std::size_t i = from; i < to; ++i) visit(TReadRun{0, last - 1 - i, true});
    return;
  }
  if (kind == TReadingKind::Forward) {
    for (std::size_t i = from; i < to; ++i) visit(TReadRun{0, i, false});
    return;
  }
  const auto lineCount = static_cast<unsigned>(lines.size());
  for (std::size_t i = from; i < to; ++i)
    for (unsigned line = 0; line < lineCount; ++line) {
      if (i >= count(line)) continue;
      visit(TReadRun{line, i, false});
      visit(TReadRun{line, i, true});
    }
}

// The run's letters in reading order, in out (whose room is reused).
void CopyReadRun(const std::vector<TReadingLine>& lines, const TReadRun& run, std::size_t length, std::string& out);
// The passage offsets of the run's letters, in reading order.
std::vector<std::size_t> ReadRunPlaces(const std::vector<TReadingLine>& lines, const TReadRun& run, std::size_t length);

// A run of a reading as a caller keeps it.
struct TReadWord {
  TReadingKind Reading = TReadingKind::Hidden;
  bool Backward = false;
  // The letters as they stand in the passage (ReadCandidates), or as the
  // valid-word filter looked them up (FindReadWords).
  std::string Word;
  // The passage offset of each letter, in reading order.
  std::vector<std::size_t> Places;
};

// Every run of length letters of the reading, in its order; none when the
// length is below 1.
std::vector<TReadWord> ReadCandidates(std::string_view passage, TReadingKind kind, int length,
                                      TSeparators separators = TSeparators::Usual);

// The runs that the valid-word filter (TValidWordFilter) accepts, each as it
// was looked up, in the reading's order; the dictionary's walk is left as
// asking each run in turn would leave it.
std::vector<TReadWord> FindReadWords(std::string_view passage, TReadingKind kind, int length, TDic& dic,
                                     TSeparators separators = TSeparators::Usual);
