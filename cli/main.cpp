// tarnwise-cli: the window's search and its dictionary module from the
// command line. It never asks: where the module would ask a question, the
// command line has given the answer.
//
// Exit status: 0 on success, 1 on an error (reported on standard error), 2 on
// a usage error.

#include <CLI/CLI.hpp>

#include <charconv>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/CommandLineInterface.h"
#include "cli/DicCommands.h"
#include "cli/Output.h"
#include "cli/Passage.h"
#include "UDict/UDict.h"
#include "cli/Search.h"
#include "toolkit/Text.h"

namespace {

constexpr int kMinLength = 2;
constexpr int kMaxLength = 10;

// A length of digits alone, within the bounds.
bool ParseLength(std::string_view text, int& length) {
  if (text.empty() || text.size() > 2) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  return error == std::errc() && end == text.data() + text.size() && length >= kMinLength && length <= kMaxLength;
}

// "N", or "A-B" with A not above B. Empty on success, else what is wrong.
std::string ParseLengths(const std::string& text, TSearchOptions& options) {
  const auto dash = text.find('-');
  int first = 0, last = 0;
  if (dash == std::string::npos) {
    if (!ParseLength(text, first)) return "a length is a number from 2 to 10, not \"" + text + "\"";
    last = first;
  } else if (!ParseLength(std::string_view(text).substr(0, dash), first) ||
             !ParseLength(std::string_view(text).substr(dash + 1), last)) {
    return "a range is two lengths from 2 to 10 joined by \"-\", not \"" + text + "\"";
  } else if (first > last) {
    return "the range " + text + " runs backwards";
  }
  options.FirstLength = first;
  options.LastLength = last;
  options.LengthRange = dash != std::string::npos;
  return {};
}

struct TSearchArgs {
  std::string Lengths = "7";
  std::string File;
  std::string Dict;
  bool Forward = false;
  bool Where = false;
  unsigned Threads = 0;
  std::size_t PieceBytes = 0;
};

void AddSearchOptions(CLI::App& command, TSearchArgs& args) {
  command
      .add_option("-n,--length", args.Lengths,
                  "Word length, 2 to 10 (7 when absent), or a range such as 4-10: each length in turn, "
                  "shortest first, every line prefixed by its length and a tab")
      ->check(CLI::Validator(
          [](std::string& text) {
            TSearchOptions unused;
            return ParseLengths(text, unused);
          },
          "", "length"))
      ->type_name("LEN|MIN-MAX");
  command.add_flag("--forward", args.Forward,
                   "Search the passage in its own reading direction too; every line is prefixed by reverse "
                   "or forward and a tab, all reverse results first");
  command.add_flag("--where", args.Where,
                   "End each line with a tab and L1:C1-L2:C2, the line and column of the run's first and "
                   "last character in the input");
  command.add_option("--threads", args.Threads,
                     "Threads to search on (the cores the program may use when absent); a passage under a "
                     "megabyte is searched on one")
      ->check(CLI::Range(1u, 1024u))
      ->type_name("N");
  // Cuts the passage into pieces of this many bytes, for the tests of the
  // cuts; not shown in the help.
  command.add_option("--piece-bytes", args.PieceBytes)->check(CLI::PositiveNumber)->group("");
  command.add_option("FILE", args.File, "The passage; standard input when absent or -")->type_name("");
}

TSearchOptions SearchOptions(const TSearchArgs& args) {
  TSearchOptions options;
  ParseLengths(args.Lengths, options);  // checked while parsing
  options.Forward = args.Forward;
  options.Where = args.Where;
  options.Threads = args.Threads;
  options.PieceBytes = args.PieceBytes;
  return options;
}

std::string UsageFailure(const CLI::App*, const CLI::Error& e) {
  return std::string(kProgramPrefix) + e.what() + "\nRun with --help for more information.\n";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Finds words hidden in reverse in a passage, and works with dictionary files.", "tarnwise-cli"};
  app.failure_message(UsageFailure);  // before the subcommands, which copy it
  app.require_subcommand(1);
  app.footer("Exit status: 0 on success, 1 on an error, 2 on a usage error.\n");

  TSearchArgs listArgs;
  CLI::App* list = app.add_subcommand("list", "Every run of the passage's reversed letters, one a line, in order");
  AddSearchOptions(*list, listArgs);

  TSearchArgs findArgs;
  CLI::App* find = app.add_subcommand("find", "The runs that are words of the dictionary, lower-cased, in order");
  AddSearchOptions(*find, findArgs);
  CLI::Option* dictOption = find->add_option("-d,--dict", findArgs.Dict,
                   "Dictionary file, plain or coded; without it, the large dictionary named in Dic.ini "
                   "beside the program, or Full.Dic there")
      ->type_name("DICT");

  CLI::App* dic = app.add_subcommand("dic", "Work with dictionary files");
  dic->require_subcommand(1);
  std::string dictPath;
  CLI::App* words = dic->add_subcommand("words", "Every word of the dictionary, one a line, in dictionary order");
  words->add_option("DICT", dictPath, "Dictionary file")->required()->type_name("");
  CLI::App* stats = dic->add_subcommand("stats", "Entry count, longest word, mark counts and letter index");
  stats->add_option("DICT", dictPath, "Dictionary file")->required()->type_name("");
  std::vector<std::string> lookupWords;
  CLI::App* lookup =
      dic->add_subcommand("lookup", "For each WORD: yes and its marks 40, 20, 10 as digits, or no");
  lookup->add_option("DICT", dictPath, "Dictionary file")->required()->type_name("");
  lookup->add_option("WORD", lookupWords, "Words to look up")->required()->type_name("");
  std::string convertOut;
  bool force = false;
  CLI::App* convert = dic->add_subcommand(
      "convert", "Load IN, plain or coded, and write OUT: plain text when OUT ends in .txt, coded otherwise");
  convert->add_option("IN", dictPath, "Dictionary file to read")->required()->type_name("");
  convert->add_option("OUT", convertOut, "Dictionary file to write")->required()->type_name("");
  convert->add_flag("--force", force, "Replace OUT when it exists");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  TCommandLineInterface ui;
  InstallUserInterface(&ui);
  try {
    TOutput out;
    if (list->parsed()) {
      RunSearch(TInput::Open(listArgs.File), SearchOptions(listArgs), nullptr, out);
    } else if (find->parsed()) {
      TInput passage = TInput::Open(findArgs.File);
      TDic dictionary(false);
      if (dictOption->count() == 0)
        LoadLargeDictionary(dictionary);
      else
        LoadDictionary(dictionary, findArgs.Dict);
      // The valid-word filter's question, IsWord of the run lower-cased (the
      // lookup asks the word check itself), answered for every thread by one
      // probe; nothing reads the walk after.
      const TSearchOptions options = SearchOptions(findArgs);
      const TRunProbe probe(dictionary, static_cast<std::size_t>(options.FirstLength),
                            static_cast<std::size_t>(options.LastLength));
      RunSearch(std::move(passage), options, &probe, out);
    } else if (convert->parsed()) {
      ConvertDictionary(dictPath, convertOut, force, ui);
    } else {
      TDic dictionary(false);
      LoadDictionary(dictionary, dictPath);
      if (words->parsed())
        WriteWords(dictionary, out);
      else if (stats->parsed())
        WriteStats(dictionary, out);
      else
        WriteLookups(dictionary, lookupWords, out);
    }
    out.Flush();
  } catch (const EAlreadyReported&) {
    InstallUserInterface(nullptr);
    return 1;
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory");
    InstallUserInterface(nullptr);
    return 1;
  } catch (const std::exception& e) {
    ReportError(e.what());
    InstallUserInterface(nullptr);
    return 1;
  }
  InstallUserInterface(nullptr);
  return 0;
}
