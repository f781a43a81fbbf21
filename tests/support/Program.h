// Runs a built program as a user would: arguments, and standard input, output
// and error on files.
#pragma once

#include <string>
#include <vector>

struct TProgramCall {
  // The program's path first, then its arguments.
  std::vector<std::string> Argv{};
  // Files for standard input and output; empty: /dev/null.
  std::string StdinPath{}, StdoutPath{};
  // A file for standard error; empty: the caller's own.
  std::string StderrPath{};
  // When set, the program runs in this folder.
  std::string WorkingDir{};
  // NAME=VALUE settings that replace or join the caller's environment.
  std::vector<std::string> Env{};
};

struct ProgramResult {
  // The exit status, or -1 when a signal ended the program.
  int exitStatus = -1;
  // The signal that ended it, or 0.
  int signal = 0;
  // Its peak resident memory.
  long maxRssKiB = 0;
};

// Throws std::runtime_error when the program cannot be started.
ProgramResult RunProgram(const TProgramCall& call);
