// The load of a plain word list: its words found, lowered, folded to a to z,
// made distinct, sorted and coded into entries. Only the dictionary's own
// load calls it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "toolkit/StringList.h"

class TFileReader;

// The entries of the plain file that file reads, after the first got bytes
// that buffer holds (the format test's piece, of the file's usual read size).
// With textFirst, the first line must be text, or the file is refused as
// damaged at line 1. Throws EDicFileDamaged, EDicFileTooLarge or EInOutError.
TStringList LoadPlainEntries(const std::string& name, TFileReader& file, std::vector<char>& buffer, std::size_t got,
                             bool textFirst);

// For tests: while it lives, a plain load of any size reads rounds of
// roundBytes and cuts each into pieces for threads threads; with threads 1
// it reads on the calling thread alone, a piece of the usual size at a time.
class TPlainLoadSplitForTesting {
 public:
  TPlainLoadSplitForTesting(std::size_t roundBytes, unsigned threads);
  ~TPlainLoadSplitForTesting();
  TPlainLoadSplitForTesting(const TPlainLoadSplitForTesting&) = delete;
  TPlainLoadSplitForTesting& operator=(const TPlainLoadSplitForTesting&) = delete;

 private:
  std::size_t previousRound_;
  unsigned previousThreads_;
};
