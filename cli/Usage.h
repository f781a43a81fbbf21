// The command line's usage errors that the parser leaves to us: slips with a
// hint, the parser's own messages in the program's words, and the write of
// --help or --version.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

// The slips among args (the arguments after the program's name) that the
// parser would report without a hint, checked level by level while a level
// has commands of its own: a command word that names no command ("unknown
// command 'dic wrods'; did you mean 'dic words'?"), an option that the
// command (or the program) does not have ("unknown option '--rnak'; did you
// mean '--rank'?"), an option of a command given before the command ("'5' is
// no command; did you mean 'find -n 5'?"). Empty when there is none.
std::string UsageSlip(const CLI::App& app, const std::vector<std::string>& args);

// Edits that turn a into b: a letter added, dropped or changed, or two
// neighbours swapped.
std::size_t EditDistance(const std::string& a, const std::string& b);

// Of the names, the one nearest to word (letters added, dropped, changed or
// swapped with a neighbour), if it is near enough to be a slip; else empty.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);

// The parser's message for e, in the program's words where it has its own:
// "expected a command: list, find, define or dic", "--lexicon: expected DIR".
std::string UsageMessage(const CLI::App& app, const CLI::Error& e);

// What the program does on a parse error or on --help and --version: the
// parser's text goes to standard output (help, version) or standard error;
// gives the exit status: 0 after help or version, 1 when writing them
// failed (the error reported), 2 on a usage error.
int ExitAfterParse(const CLI::App& app, const CLI::ParseError& e);
