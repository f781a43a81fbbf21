// The search of list and find by the readings other than the default one:
// hidden forward, alternate letters, first and last letters, or several
// readings at once (see search/Readings.h).
#pragma once

#include <string_view>

#include "cli/Output.h"
#include "cli/Passage.h"
#include "cli/Search.h"

class TRunProbe;

// The reading's name and a tab, that begins each line when options ask for
// more than one reading; empty otherwise.
std::string_view ReadingPrefix(const TSearchOptions& options, TReadingKind reading);

// Searches the input's passage by each reading of options.Readings in turn
// (hidden, forward, alternate, initials, finals), each length in turn within
// a reading, its runs in the reading's order; writes one line a run, or
// hands it to options.Collect: every run as it stands, or with a probe only
// the runs that it takes for words, written lower-cased and folded. A line
// is the reading's prefix (see ReadingPrefix), with a range the length and a
// tab, the run, and with Where a tab and where it was read from: for hidden
// and forward runs L1:C1-L2:C2, the first and last character in the input;
// for the others L:C of every letter, in reading order, joined by commas.
void RunReadings(TInput input, const TSearchOptions& options, const TRunProbe* probe, TOutput& out);
