// Coded dictionary files written for a test, through the module's own entry
// coding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TCodedWord {
  std::string word;
  bool mark40 = false, mark20 = false, mark10 = false;
};

// A coded dictionary file's bytes: the words front-coded in the order given,
// each entry followed by CR LF; all marks clear, or, for MarkedCodedFile, as
// given.
std::string CodedFile(const std::vector<std::string>& words);
std::string MarkedCodedFile(const std::vector<TCodedWord>& words);

// Where a coded file's load must stop, worked out the plain way, a line at a
// time from the first: the number of the first line (from 1, empty ones
// counted) that is no entry, holds a byte other than a to z after its header,
// takes more than the word above has, or sorts before it; 0 when there is
// none.
int64_t FirstDamagedCodedLine(std::string_view bytes);
