// The dictionary module's hooks for its tests: each changes, while it lives,
// how a load cuts its work. Reached only through the module's private include
// root, which the module itself and the test targets name.
#pragma once

#include <cstddef>

// While it lives, a coded load cuts what it reads into pieces of about
// pieceBytes, each ending at a line feed, and checks them on threads side by
// side however small the file, so that the joins between pieces can be seen
// on short files.
class TCodedLoadPiecesForTesting {
 public:
  explicit TCodedLoadPiecesForTesting(std::size_t pieceBytes);
  ~TCodedLoadPiecesForTesting();
  TCodedLoadPiecesForTesting(const TCodedLoadPiecesForTesting&) = delete;
  TCodedLoadPiecesForTesting& operator=(const TCodedLoadPiecesForTesting&) = delete;

 private:
  std::size_t previous_;
};

// While it lives, a plain load of any size reads rounds of roundBytes and cuts
// each into pieces for threads threads; with threads 1 it reads on the
// calling thread alone, a piece of the usual size at a time.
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
