// The search of list and find: the runs of the cleaned passage, for one or
// more word lengths, in one or both reading directions, each written as a
// line with what the options ask for.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/Output.h"
#include "cli/Passage.h"
#include "search/Candidates.h"
#include "search/Readings.h"

class TRunProbe;

// A run that passed the filter, as it would be written.
struct TFoundRun {
  bool Forward = false;
  std::size_t Length = 0;
  std::string Word;
  // Where the run begins in the cleaned, reversed passage.
  std::size_t Start = 0;
  // With Where: the first and last character in the input of the stretch
  // the run was read from; else lines 0.
  TTextPosition From, To;
  // With Where, for a reading of single letters: each letter's "L:C" (see
  // RunReadings); else empty.
  std::string Letters;
  // The reading that found the run, and (only from RunReadings) the offset
  // in the 8-bit passage of each of its letters, in reading order.
  TReadingKind Reading = TReadingKind::Hidden;
  std::vector<std::size_t> Places;
};

// Where the run stands as a line gives it: "L1:C1-L2:C2", or the letters'
// places; empty without Where.
std::string PlaceText(const TFoundRun& run);

struct TSearchOptions {
  int FirstLength = 7;
  int LastLength = 7;
  // The lengths were given as a range: each line begins with its length.
  bool LengthRange = false;
  // Also the runs in the passage's own reading direction, after the reverse
  // ones; each line begins with its direction.
  bool Forward = false;
  // The readings to search by (ReadingBit of each); 0 for the hidden one
  // and, with Forward, the forward one, written as above. Any other set is
  // searched by RunReadings.
  TReadingSet Readings = 0;
  // Each line ends with where its run stands in the input.
  bool Where = false;
  // Threads to search on; 0: the cores the process may use, or one for a
  // small passage.
  unsigned Threads = 0;
  // Bytes of passage a thread searches at a time; 0 chooses. For tests.
  std::size_t PieceBytes = 0;
  // What the cleaning takes out: the usual separators, or all punctuation.
  TSeparators Separators = TSeparators::Usual;
  // When set, each run that passes the filter (or the probe) goes here, on
  // the calling thread and in the output's order, instead of to the output.
  std::function<void(TFoundRun&& run)> Collect;
  // With Collect: only the first run of each word is wanted. A piece's
  // search then hands over only the first of each of its words (its later
  // runs come after that one in the output's order), so that a long passage
  // is not held run by run while it waits its turn.
  bool FirstOfEachWord = false;
};

// Searches the input's passage (a text file's bytes brought to 8-bit text as
// TextFileToAnsi brings them) on options.Threads threads and writes one line
// a run, or hands it to options.Collect, on the calling thread: every run,
// or with a probe only the runs that, lower-cased and their accented letters
// folded one for one, it takes for words, written so (the answers of find's
// filter, TValidWordFilter, asked of the same dictionary). The passage is held
// once: ASCII, and UTF-8 that is not, are searched where they lie in the
// input, and each thread converts and cleans only the piece it searches
// (text in UTF-16 is converted whole first). With options.Readings set,
// RunReadings searches instead. Text in UTF-16, and the readings' passage,
// are let go once converted; otherwise the input stays open, to be read
// again.
void RunSearch(TInput& input, const TSearchOptions& options, const TRunProbe* probe, TOutput& out);
inline void RunSearch(TInput&& input, const TSearchOptions& options, const TRunProbe* probe, TOutput& out) {
  RunSearch(input, options, probe, out);
}
