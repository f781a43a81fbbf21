// The dictionary's side of the command line: loading as the window loads,
// and the dic subcommands.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/CommandLineInterface.h"
#include "cli/Output.h"
#include "UDict/UDict.h"

// The command failed and its message has already gone to standard error.
class EAlreadyReported : public std::runtime_error {
 public:
  EAlreadyReported() : std::runtime_error("already reported") {}
};

// LoadDicFile of the path; throws EAlreadyReported when nothing was loaded
// (the module has reported the missing file).
void LoadDictionary(TDic& dic, const std::string& path);
// LoadLargeDic: the large dictionary named in "Dic.ini" beside the program,
// or its default. Nobody is asked for a missing file: it is an error.
void LoadLargeDictionary(TDic& dic);

// Every word, in the order of the plain save.
void WriteWords(TDic& dic, TOutput& out);
// The entry count, the longest word, the mark counts and the letter index.
void WriteStats(const TDic& dic, TOutput& out);
// "WORD yes MMM" or "WORD no" for each word, as the valid-word filter asks.
void WriteLookups(TDic& dic, const std::vector<std::string>& words, TOutput& out);
// Loads input and saves it as output: plain text for a name ending in
// ".txt", coded otherwise. An existing output is replaced only with force.
void ConvertDictionary(const std::string& input, const std::string& output, bool force, TCommandLineInterface& ui);
