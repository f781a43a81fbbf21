// Runs tarnwise-cli as a user would: arguments, bytes on standard input, and
// what comes back on standard output and standard error with the exit status.
#pragma once

#include <string>
#include <vector>

struct TCliRun {
  std::string Out;
  std::string Err;
  // The exit status, or 128 plus the signal that ended the program.
  int Status = -1;
};

struct TCliCall {
  std::vector<std::string> Args{};
  std::string Input{};
  // The program to run; the built tarnwise-cli unless told.
  std::string Program{};
  // When set, standard output goes to this file and Out stays empty.
  std::string OutputPath{};
  // When set, the program runs in this folder.
  std::string WorkingDir{};
  // NAME=value entries that replace or join the environment.
  std::vector<std::string> Env{};
};

TCliRun RunCli(const TCliCall& call);
TCliRun RunCli(std::vector<std::string> args, std::string input = {});

// A run that succeeded: status 0, this on standard output, nothing on
// standard error.
void ExpectSuccess(const TCliRun& run, const std::string& out);

// One run of a table: the arguments after the table's leading ones, what
// goes to standard input, and what must come out.
struct TCliCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string expected;
};
// Runs every case, the leading arguments first, and expects each to succeed.
void ExpectCases(const std::vector<std::string>& leading, const std::vector<TCliCase>& cases);

// The call as the user "nobody" would make it when the tests run as root,
// who may read and write any file; as it stands otherwise. Files that the
// program is to reach must be open to others.
TCliCall AsOrdinaryUser(TCliCall call);
// Whether the built program runs as AsOrdinaryUser makes it run: it may
// stand in a folder that only root may enter.
bool CanRunAsOrdinaryUser();

// The built program, and a file of tests/data.
std::string CliPath();
std::string TestDataPath(const std::string& name);

// The lines of a text whose every line ends in LF.
std::vector<std::string> Lines(const std::string& text);
