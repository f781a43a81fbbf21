// The lexicon's side of the command line: find --rank, --known and
// --define, the define subcommand, and the length that a passage names.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Output.h"
#include "cli/Passage.h"
#include "cli/Search.h"
#include "lexicon/Lexicon.h"
#include "lexicon/Sources.h"
#include "search/Ranking.h"

// The meaning sources beside WordNet: --dictd PATH (again for each) and
// --no-dicts.
struct TSourceArgs {
  std::vector<std::string> Dictd;
  bool NoDicts = false;
};

struct TLexiconOptions {
  // The valid words each once, best first, with score and matched words.
  bool Rank = false;
  // Only the words that the lexicon knows.
  bool Known = false;
  // Each line ends with a tab and the gloss of the word's sense that matched
  // best (the first without --rank).
  bool Define = false;
  // The reasons in words, not labels.
  bool Why = false;
  // Every reason, not the best three.
  bool AllReasons = false;
  // JSON Lines (list and find alike).
  bool Json = false;
  // The database's folder; empty for WNSEARCHDIR or /usr/share/wordnet.
  std::string Dir;
  TSourceArgs Sources;
  // The ranking's signals (all, but for measurements).
  TRankOptions RankOptions;

  bool NeedLexicon() const { return Rank || Known || Define; }
};

// find's --rank, --why, --all-reasons, --known, --define and --lexicon.
void AddLexiconOptions(CLI::App& find, TLexiconOptions& options);
// The define subcommand, its words, its --lexicon and its --json.
CLI::App* AddDefineCommand(CLI::App& app, std::vector<std::string>& words, std::string& dir, bool& json);
// --dictd and --no-dicts, on find and define.
void AddSourceOptions(CLI::App& command, TSourceArgs& args);
// The sources that args name: the installed ones (unless --no-dicts) and
// those of --dictd, which must exist.
std::unique_ptr<TMeaningSources> OpenSources(const TSourceArgs& args);

// The lexicon in dir (or the default folder when dir is empty). Throws
// std::runtime_error "no lexicon in DIR (...)" when the folder does not hold
// the database.
std::unique_ptr<TLexicon> OpenLexicon(const std::string& dir);

// The length that the passage names ("seven-letter", "7-letter", "7 letters",
// "seven letters", or a crossword clue's "(7)"), from 2 to 10; 0 when it
// names none. phrase, when given, is set to the words that name it, as the
// passage has them.
int NamedLength(std::string_view passage, std::string* phrase = nullptr);

// find with the lexicon (opened by the caller), or list and find in JSON
// (lexicon and sources then nullptr when the options need no lexicon): the
// search as RunSearch makes it with the probe (nullptr for list, or an empty
// passage), on its threads, with the runs then filtered by the lexicon (with
// Known), and ranked or defined as the options say, as lines or JSON Lines.
// The ranking has a header line when standard output is a terminal.
// sources: the meanings beside WordNet, for --rank and --define.
// ranking: the ranking over lexicon and sources for --rank (MakeRanking),
// its loads perhaps begun; nullptr for one made here.
void RunLexiconFind(TInput input, TSearchOptions options, const TRunProbe* probe, TLexicon* lexicon,
                    TMeaningSources* sources, const TLexiconOptions& lexiconOptions, TOutput& out,
                    TRanking* ranking = nullptr);

// The ranking of find --rank: the rarity table beside the program, else in
// the user's cache.
std::unique_ptr<TRanking> MakeRanking(TLexicon& lexicon, TMeaningSources* sources);

// define: for each word, "WORD: see BASE" when its senses are those of
// another form, then every sense of each base form, grouped by part of
// speech and numbered within it, "BASE<TAB>POS<TAB>N<TAB>GLOSS", and then
// each sense of the dictd databases' entries, "WORD<TAB>SOURCE<TAB>TEXT"; or
// with json one object a sense. A word that no source knows is reported on
// standard error, with up to five of the lexicon's words within two edits;
// returns false when any was.
bool WriteDefinitions(const std::vector<std::string>& words, const std::string& dir, const TSourceArgs& sources,
                      bool json, TOutput& out);
