// The command line's usage errors that the parser leaves to us: a command
// word that names no command, and the write of --help or --version.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

// Checks the command words among args (the arguments after the program's
// name) against app's commands, level by level while a level has commands of
// its own: "unknown command 'dic wrods'; did you mean 'dic words'?". Empty
// when every command word names a command, or none is given.
std::string UnknownCommand(const CLI::App& app, const std::vector<std::string>& args);

// Of the names, the one nearest to word (letters added, dropped, changed or
// swapped with a neighbour), if it is near enough to be a slip; else empty.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);

// What the program does on a parse error or on --help and --version: the
// parser's text goes to standard output (help, version) or standard error;
// gives the exit status: 0 after help or version, 1 when writing them
// failed (the error reported), 2 on a usage error.
int ExitAfterParse(const CLI::App& app, const CLI::ParseError& e);
