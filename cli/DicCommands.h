// The dictionary's side of the command line: loading as the window loads,
// and the dic subcommands.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "UDict/UDict.h"
#include "cli/CommandLineInterface.h"
#include "cli/Output.h"

// The command failed and its message has already gone to standard error.
class EAlreadyReported : public std::runtime_error {
 public:
  EAlreadyReported() : std::runtime_error("already reported") {}
};

// LoadDicFile of the path; throws EAlreadyReported when nothing was loaded
// (the module has reported the missing file). A failure whose message does
// not name the file gets its name in front: "PATH: File access denied".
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
// The plain file's bytes, as a save to a ".txt" name writes them: every word
// in dictionary order, each followed by CR LF, 8-bit text as it stands.
void WritePlainFile(TDic& dic, TOutput& out);
// Loads input and saves it as output: plain text for a name ending in
// ".txt", coded otherwise. An existing output is replaced only with force.
// An output of "-" is standard output, and always plain text: what a ".txt"
// output would hold, to read or to redirect. Failures name the file, as the
// load's do.
void ConvertDictionary(const std::string& input, const std::string& output, bool force, TCommandLineInterface& ui,
                       TOutput& out);
