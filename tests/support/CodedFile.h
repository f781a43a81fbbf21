// Coded dictionary files written for a test, through the module's own entry
// coding.
#pragma once

#include <string>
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
