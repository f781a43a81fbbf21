// tarnwise-cli: the window's search and its dictionary module from the
// command line. It never asks: where the module would ask a question, the
// command line has given the answer.
//
// Exit status: 0 on success, 1 on an error (reported on standard error), 2 on
// a usage error.

#include <signal.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "UDict/UDict.h"
#include "cli/CommandLineInterface.h"
#include "cli/DicCommands.h"
#include "cli/Output.h"
#include "cli/Passage.h"
#include "cli/RankCommands.h"
#include "cli/Search.h"
#include "cli/Usage.h"
#include "toolkit/AtomicFile.h"
#include "toolkit/Memory.h"
#include "toolkit/Text.h"

namespace {

// Where the help says "Dic.ini" is kept.
#ifdef TARNWISE_USER_SETTINGS
#define TARNWISE_SETTINGS_PLACE \
  "$XDG_CONFIG_HOME/tarnwise/Dic.ini (~/.config/tarnwise/Dic.ini), or Full.Dic beside the program"
#else
#define TARNWISE_SETTINGS_PLACE "Dic.ini beside the program, or Full.Dic there"
#endif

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
  if (text == "auto") return {};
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
  // Standard input unless a FILE is given; an empty FILE is no name at all.
  std::string File = "-";
  std::string Dict;
  bool Forward = false;
  // --reading: names of readings, or any.
  std::vector<std::string> Readings;
  bool Where = false;
  unsigned Threads = 0;
  std::size_t PieceBytes = 0;
  bool AllPunctuation = false;
  // JSON Lines.
  bool Json = false;
  // Nothing on standard error of the length that -n auto took.
  bool Quiet = false;
};

void AddSearchOptions(CLI::App& command, TSearchArgs& args) {
  command
      .add_option("-n,--length", args.Lengths,
                  "Word length, 2 to 10 (7 when absent), or a range such as 4-10: each length in turn, "
                  "shortest first, every line prefixed by its length and a tab; auto: the length that the "
                  "passage names (\"seven-letter\", \"7 letters\", a clue's \"(7)\"), else 4-10")
      ->check(CLI::Validator(
          [](std::string& text) {
            TSearchOptions unused;
            return ParseLengths(text, unused);
          },
          "", "length"))
      ->type_name("LEN|MIN-MAX|auto");
  CLI::Option* forward =
      command.add_flag("--forward", args.Forward,
                       "Search the passage in its own reading direction too; every line is prefixed by reverse "
                       "or forward and a tab, all reverse results first");
  command
      .add_option("--reading", args.Readings,
                  "How the passage hands over the word's letters: hidden (backwards, the default), forward, "
                  "alternate (every second letter, either way), initials or finals (the first or last letters of "
                  "consecutive words, either way), or any; repeat it or join names with commas. With more than "
                  "one, every line is prefixed by its reading and a tab, the readings in that order")
      ->delimiter(',')
      // One word a --reading: the word after it is the passage's FILE.
      ->allow_extra_args(false)
      ->check(CLI::IsMember({"hidden", "forward", "alternate", "initials", "finals", "any"}))
      ->type_name("READING")
      ->excludes(forward);
  command.add_flag("--where", args.Where,
                   "End each line with a tab and L1:C1-L2:C2, the line and column of the run's first and "
                   "last character in the input; for alternate, initials and finals L:C of every letter, in "
                   "reading order, joined by commas");
  command
      .add_option("--threads", args.Threads,
                  "Threads to search on; without it, the cores the program may use, or one for a passage "
                  "under 256 KiB")
      ->check(CLI::Validator(
          [](std::string& text) {
            unsigned n = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
            const bool number = !text.empty() && error == std::errc() && end == text.data() + text.size();
            return number && n >= 1 && n <= 1024 ? std::string() : text + " is not a number from 1 to 1024";
          },
          "", "threads"))
      ->type_name("N");
  // Cuts the passage into pieces of this many bytes, for the tests of the
  // cuts; not shown in the help.
  command.add_option("--piece-bytes", args.PieceBytes)->check(CLI::PositiveNumber)->group("");
  command.add_flag("-p,--all-punctuation", args.AllPunctuation,
                   "Skip all punctuation: only letters and digits stay, and every other character (TAB "
                   "included) is taken out as spaces and line breaks are");
  command.add_flag("--json", args.Json,
                   "JSON Lines: one object a result, its fields named (word, length, reading, and as the options "
                   "ask where, score, known, why, gloss)");
  command.add_flag("-q,--quiet", args.Quiet, "Say nothing on standard error of the length that -n auto took");
  command.add_option("FILE", args.File, "The passage; standard input when absent or -")->type_name("");
}

TSearchOptions SearchOptions(const TSearchArgs& args, std::string_view passage) {
  TSearchOptions options;
  if (args.Lengths == "auto") {
    // The passage's words as text, whatever its encoding.
    std::string phrase;
    const int named = NamedLength(TextFileToAnsi(passage), &phrase);
    ParseLengths(named ? std::to_string(named) : "4-10", options);
    if (!args.Quiet)
      ReportError(named ? "length " + std::to_string(named) + ", from \"" + AnsiToUtf8(phrase) + "\""
                        : std::string("lengths 4-10, as the passage names no length"));
  } else {
    ParseLengths(args.Lengths, options);  // checked while parsing
  }
  options.Forward = args.Forward;
  for (const std::string& name : args.Readings)
    options.Readings |= name == "any" ? kAllReadings : ReadingBit(*ReadingNamed(name));
  // The hidden reading alone is the default search.
  if (options.Readings == ReadingBit(TReadingKind::Hidden)) options.Readings = 0;
  options.Where = args.Where;
  options.Threads = args.Threads;
  options.PieceBytes = args.PieceBytes;
  options.Separators = args.AllPunctuation ? TSeparators::AllPunctuation : TSeparators::Usual;
  return options;
}

// Ended by SIGINT, SIGTERM or SIGHUP, the program removes the new file of a
// save in progress and then ends by the signal as it would have without the
// handler. The handler was reset to the default on entry, and the signal,
// held back while the handler runs, takes effect when it returns.
void EndBySignal(int signal) {
  RemovePendingAtomicFile();
  ::raise(signal);
}

void InstallSignalCleanup() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    // A signal ignored when the program started (nohup, a background job)
    // stays ignored.
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    action = {};
    action.sa_handler = EndBySignal;
    sigemptyset(&action.sa_mask);
    for (const int other : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
}

std::string UsageFailure(const CLI::App* app, const CLI::Error& e) {
  return std::string(kProgramPrefix) + UsageMessage(*app, e) + "\nRun with --help for more information.\n";
}

// The subcommands and what they were given.
struct TCommands {
  TSearchArgs ListArgs;
  TSearchArgs FindArgs;
  std::string DictPath;
  std::vector<std::string> LookupWords;
  std::string ConvertOut;
  bool Force = false;
  TLexiconOptions Lexicon;
  std::vector<std::string> DefineWords;
  std::string DefineDir;
  bool DefineJson = false;
  TSourceArgs DefineSources;

  CLI::App* List = nullptr;
  CLI::App* Find = nullptr;
  CLI::Option* DictOption = nullptr;
  CLI::App* Words = nullptr;
  CLI::App* Stats = nullptr;
  CLI::App* Convert = nullptr;
  CLI::App* Define = nullptr;
};

void AddSearchCommands(CLI::App& app, TCommands& c) {
  c.List = app.add_subcommand("list", "Every run of the passage's reversed letters, one a line, in order");
  AddSearchOptions(*c.List, c.ListArgs);

  c.Find = app.add_subcommand("find", "The runs that are words of the dictionary, lower-cased, in order");
  AddSearchOptions(*c.Find, c.FindArgs);
  c.DictOption =
      c.Find
          ->add_option(
              "-d,--dict", c.FindArgs.Dict,
              "Dictionary file, plain or coded; without it, the large dictionary named in " TARNWISE_SETTINGS_PLACE)
          ->type_name("DICT");
  AddLexiconOptions(*c.Find, c.Lexicon);
  AddSourceOptions(*c.Find, c.Lexicon.Sources);
  c.Define = AddDefineCommand(app, c.DefineWords, c.DefineDir, c.DefineJson);
  AddSourceOptions(*c.Define, c.DefineSources);
}

void AddDicCommands(CLI::App& app, TCommands& c) {
  CLI::App* dic = app.add_subcommand("dic", "Work with dictionary files");
  dic->require_subcommand(1);
  c.Words = dic->add_subcommand("words", "Every word of the dictionary, one a line, in dictionary order");
  c.Words->add_option("DICT", c.DictPath, "Dictionary file")->required()->type_name("");
  c.Stats = dic->add_subcommand("stats", "Entry count, longest word, mark counts and letter index");
  c.Stats->add_option("DICT", c.DictPath, "Dictionary file")->required()->type_name("");
  CLI::App* lookup = dic->add_subcommand("lookup", "For each WORD: yes and its marks 40, 20, 10 as digits, or no");
  lookup->add_option("DICT", c.DictPath, "Dictionary file")->required()->type_name("");
  lookup->add_option("WORD", c.LookupWords, "Words to look up")->required()->type_name("");
  c.Convert = dic->add_subcommand(
      "convert",
      "Load IN, plain or coded, and write OUT: plain text when OUT ends in .txt or is - (standard output), "
      "coded otherwise");
  c.Convert->add_option("IN", c.DictPath, "Dictionary file to read")->required()->type_name("");
  c.Convert->add_option("OUT", c.ConvertOut, "Dictionary file to write, or - for standard output")
      ->required()
      ->type_name("");
  c.Convert->add_flag("-f,--force", c.Force, "Replace OUT when it exists");
}

void RunFind(const TCommands& c, TOutput& out) {
  // The lexicon and the dictionary first: a missing or damaged one is
  // reported at once, not after all of standard input has been read; the
  // lexicon before the dictionary, which takes longer to load.
  std::unique_ptr<TLexicon> lexicon;
  std::unique_ptr<TMeaningSources> sources;
  std::unique_ptr<TRanking> ranking;
  if (c.Lexicon.NeedLexicon()) {
    lexicon = OpenLexicon(c.Lexicon.Dir);
    sources = OpenSources(c.Lexicon.Sources);
  }
  // The ranking's sources read while the word list loads and the search
  // runs, which ask none of them; --known asks the lexicon as it searches.
  if (c.Lexicon.Rank) {
    ranking = MakeRanking(*lexicon, sources.get());
    if (!c.Lexicon.Known) ranking->LoadAhead(c.FindArgs.Threads);
  }
  TDic dictionary(false);
  if (c.DictOption->count() == 0) LoadLargeDictionary(dictionary);
  else LoadDictionary(dictionary, c.FindArgs.Dict);
  TInput passage = TInput::Open(c.FindArgs.File);
  const TSearchOptions options = SearchOptions(c.FindArgs, passage.Bytes());
  // The valid-word filter's question, IsWord of the run lower-cased and its
  // accented letters folded one for one (the word check is the lookup's
  // own), answered for every thread by one probe; the search folds the runs
  // as it cleans them, and writes them so. No runs, no lookups: the probe's
  // tables are made for the first.
  std::optional<TRunProbe> probe;
  if (!passage.Bytes().empty())
    probe.emplace(dictionary, static_cast<std::size_t>(options.FirstLength),
                  static_cast<std::size_t>(options.LastLength));
  const TRunProbe* const asked = probe ? &*probe : nullptr;
  if (lexicon || c.FindArgs.Json) {
    TLexiconOptions lexiconOptions = c.Lexicon;
    lexiconOptions.Json = c.FindArgs.Json;
    if (asked) {
      RunLexiconFind(std::move(passage), options, asked, lexicon.get(), sources.get(), lexiconOptions, out,
                     ranking.get());
      // The ranking's loads are joined; its caches and the sources' tables
      // are hundreds of thousands of blocks, which the process's end takes
      // back faster than their destructors.
      LeaveToExit(std::move(ranking));
      LeaveToExit(std::move(sources));
      LeaveToExit(std::move(lexicon));
    }
  } else if (asked) {
    RunSearch(passage, options, asked, out);
  }
}

void RunDic(const TCommands& c, TOutput& out) {
  TDic dictionary(false);
  LoadDictionary(dictionary, c.DictPath);
  if (c.Words->parsed()) WriteWords(dictionary, out);
  else if (c.Stats->parsed()) WriteStats(dictionary, out);
  else WriteLookups(dictionary, c.LookupWords, out);
}

void RunCommand(const TCommands& c, TCommandLineInterface& ui) {
  TOutput out;
  if (c.List->parsed()) {
    TInput passage = TInput::Open(c.ListArgs.File);
    const TSearchOptions options = SearchOptions(c.ListArgs, passage.Bytes());
    if (c.ListArgs.Json) {
      TLexiconOptions json;
      json.Json = true;
      RunLexiconFind(std::move(passage), options, nullptr, nullptr, nullptr, json, out);
    } else {
      RunSearch(passage, options, nullptr, out);
    }
  } else if (c.Find->parsed()) {
    RunFind(c, out);
  } else if (c.Define->parsed()) {
    if (!WriteDefinitions(c.DefineWords, c.DefineDir, c.DefineSources, c.DefineJson, out)) {
      out.Flush();
      throw EAlreadyReported();
    }
  } else if (c.Convert->parsed()) {
    ConvertDictionary(c.DictPath, c.ConvertOut, c.Force, ui, out);
  } else {
    RunDic(c, out);
  }
  out.Flush();
}

// The command line's user interface, installed while a command runs.
class TInstalledInterface {
 public:
  TInstalledInterface() { InstallUserInterface(&ui_); }
  ~TInstalledInterface() { InstallUserInterface(nullptr); }
  TInstalledInterface(const TInstalledInterface&) = delete;
  TInstalledInterface& operator=(const TInstalledInterface&) = delete;
  TCommandLineInterface& Ui() { return ui_; }

 private:
  TCommandLineInterface ui_;
};

// Runs the parsed command; its failure is reported on standard error.
int Execute(const TCommands& c) {
  TInstalledInterface installed;
  try {
    RunCommand(c, installed.Ui());
    return 0;
  } catch (const EAlreadyReported&) {
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory");
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  GrowHeapsInLargeSteps();
  CLI::App app{"Finds words hidden in reverse in a passage, and works with dictionary files.", "tarnwise-cli"};
  app.failure_message(UsageFailure);  // before the subcommands, which copy it
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("tarnwise-cli ") + TARNWISE_VERSION, "Print the version and exit");
  app.footer("Exit status: 0 on success, 1 on an error, 2 on a usage error.\n");
  TCommands commands;
  AddSearchCommands(app, commands);
  AddDicCommands(app, commands);
  if (const std::string unknown = UsageSlip(app, std::vector<std::string>(argv + 1, argv + argc)); !unknown.empty()) {
    std::cerr << kProgramPrefix << unknown << "\nRun with --help for more information.\n";
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return ExitAfterParse(app, e);
  }
  InstallSignalCleanup();
  return Execute(commands);
}
