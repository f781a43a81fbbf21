// The search of list and find over a passage cut into pieces, each piece
// searched on its own thread and written out in the passage's order.
//
// A piece is a stretch of the passage's bytes. Its runs are the runs that
// begin at one of its bytes that is no separator; a run reads on into the
// bytes before the piece (the cleaned text is the passage reversed), so the
// pieces overlap by the run length less one letter. A piece's lines are the
// lines a single pass writes for those runs, in the same order, so writing
// the pieces' lines in order gives the single pass's output byte for byte.
#pragma once

#include <cstddef>
#include <string_view>

#include "cli/Output.h"
#include "cli/Passage.h"
#include "cli/Search.h"

class TRunProbe;

struct TPieceSearch {
  // The 8-bit passage; with Decode, the bytes of a text file that
  // TextFileToAnsi reads as UTF-8 (a byte-order mark of UTF-16 the one
  // thing it may not begin with), which each piece brings to 8-bit text for
  // itself.
  std::string_view Text;
  bool Decode = false;
  TSearchOptions Options;
  // For find: the runs that are words, written lower-cased. Without it
  // every run is written as it stands.
  const TRunProbe* Probe = nullptr;
  // For --where, a passage converted whole: its lines and columns. Without
  // it each piece finds its own (the passage is then its input, UTF-8 with
  // Decode, its own 8-bit text byte for byte without), from how many lines
  // and characters the pieces before it hold, counted first.
  const TLineMap* Map = nullptr;
  // Threads to search on; 1 searches on the calling thread alone.
  unsigned Threads = 1;
  // Bytes a piece; 0 chooses from the passage's size and the threads.
  std::size_t PieceBytes = 0;
};

// Writes every line of the search to out, in the single pass's order; or,
// with Options.Collect, hands it each run instead, in the same order, on the
// calling thread. Throws what a piece's search, a write or Collect throws,
// after stopping the threads.
void SearchPieces(const TPieceSearch& search, TOutput& out);
