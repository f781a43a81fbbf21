#include "cli/RankCommands.h"

#include <charconv>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "cli/CommandLineInterface.h"
#include "cli/Passage.h"
#include "cli/Readings.h"
#include "search/Ranking.h"
#include "toolkit/Paths.h"
#include "toolkit/Text.h"

void AddLexiconOptions(CLI::App& find, TLexiconOptions& options) {
  find.add_flag("--rank", options.Rank,
                "Each valid word once, best fit to the passage first: the word, a tab, its score, a tab, and the "
                "passage words that scored, each as WORD: RELATION, joined by commas (needs the lexicon)");
  find.add_flag("--known", options.Known,
                "Only the words that some meaning source knows: WordNet, a dictd database or the thesaurus");
  find.add_flag("--define", options.Define, "End each line with a tab and the word's first gloss");
  find.add_option("--lexicon", options.Dir,
                  "Folder of the WordNet database; without it WNSEARCHDIR, else /usr/share/wordnet")
      ->type_name("DIR");
  // The ranking's signals as a mask of TRankSignal, for measuring them.
  find.add_option("--rank-signals", options.RankOptions.Signals)->group("");
}

void AddSourceOptions(CLI::App& command, TSourceArgs& args) {
  command
      .add_option("--dictd", args.Dictd,
                  "A dictd database to take meanings from besides WordNet and the installed ones (NAME.index, "
                  "with NAME.dict.dz or NAME.dict beside it); again for each")
      ->allow_extra_args(false)
      ->type_name("PATH");
  command.add_flag("--no-dicts", args.NoDicts,
                   "WordNet alone: no dictd database (not even GCIDE's, when dict-gcide is installed) and no "
                   "thesaurus");
}

std::unique_ptr<TMeaningSources> OpenSources(const TSourceArgs& args) {
  return TMeaningSources::Open(args.NoDicts ? std::vector<std::string>() : args.Dictd, !args.NoDicts);
}

CLI::App* AddDefineCommand(CLI::App& app, std::vector<std::string>& words, std::string& dir) {
  CLI::App* define =
      app.add_subcommand("define", "Every sense of each WORD, one a line: the word, its part of speech, its gloss");
  define->add_option("WORD", words, "Words to define")->required()->type_name("");
  define->add_option("--lexicon", dir, "Folder of the WordNet database; without it WNSEARCHDIR, else /usr/share/wordnet")
      ->type_name("DIR");
  return define;
}

std::unique_ptr<TLexicon> OpenLexicon(const std::string& dir) {
  const std::string where = dir.empty() ? TLexicon::DefaultDir() : dir;
  if (!TLexicon::Present(where))
    throw std::runtime_error("no lexicon in " + where + " (install wordnet-base, or set WNSEARCHDIR)");
  return std::make_unique<TLexicon>(where);
}

int NamedLength(std::string_view passage) {
  static constexpr std::string_view kNumbers[] = {"two", "three", "four", "five", "six",
                                                  "seven", "eight", "nine", "ten"};
  const std::string text = AsciiLowerCase(std::string(passage));
  for (std::size_t at = text.find("letter"); at != std::string::npos; at = text.find("letter", at + 1)) {
    // "letter" (or "letters") after a hyphen or a space, after the number.
    if (at < 2 || (text[at - 1] != '-' && text[at - 1] != ' ')) continue;
    std::size_t end = at - 1, start = end;
    while (start > 0 && ((text[start - 1] >= 'a' && text[start - 1] <= 'z') ||
                         (text[start - 1] >= '0' && text[start - 1] <= '9')))
      --start;
    const std::string_view number = std::string_view(text).substr(start, end - start);
    int length = 0;
    const auto [ptr, error] = std::from_chars(number.data(), number.data() + number.size(), length);
    if (error == std::errc() && ptr == number.data() + number.size()) {
      if (length >= 2 && length <= 10) return length;
      continue;
    }
    for (int i = 0; i < 9; ++i)
      if (number == kNumbers[i]) return i + 2;
  }
  // A crossword clue's length in brackets: "(5)", the last one.
  for (std::size_t close = text.rfind(')'); close != std::string::npos && close > 1;
       close = text.rfind(')', close - 1)) {
    const std::size_t open = text.rfind('(', close);
    if (open == std::string::npos) break;
    int length = 0;
    const auto [ptr, error] = std::from_chars(text.data() + open + 1, text.data() + close, length);
    if (error == std::errc() && ptr == text.data() + close && length >= 2 && length <= 10) return length;
    if (open == 0) break;
    close = open;
  }
  return 0;
}

namespace {

void PutScore(TOutput& out, double score) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, score, std::chars_format::fixed, 2);
  out.Put(std::string_view(buffer, error == std::errc() ? end - buffer : 0));
}

}  // namespace

void RunLexiconFind(TInput input, TSearchOptions options, const TRunProbe* probe, TLexicon& lexicon,
                    TMeaningSources& sources, const TLexiconOptions& lexiconOptions, TOutput& out) {
  std::string passage;
  if (lexiconOptions.Rank) passage = TextFileToAnsi(input.Bytes());
  std::vector<TFoundRun> runs;
  // With --rank, each word once: its first run. The lexicon is asked here,
  // on this thread, of the words the threads found, in their order.
  std::unordered_set<std::string> seen;
  // --known: each distinct word asked once, WordNet first, the other
  // sources when it does not know the word.
  std::unordered_map<std::string, bool> known;
  const auto knows = [&](const std::string& word) {
    const auto [it, isNew] = known.try_emplace(word);
    if (isNew) it->second = lexicon.Knows(word) || sources.Knows(word, &lexicon);
    return it->second;
  };
  options.Collect = [&](TFoundRun&& run) {
    if (lexiconOptions.Known && !knows(run.Word)) return;
    if (lexiconOptions.Rank && !seen.insert(run.Word).second) return;
    runs.push_back(std::move(run));
  };
  RunSearch(std::move(input), options, probe, out);

  std::vector<TRankedWord> ranked;
  if (lexiconOptions.Rank) {
    std::vector<std::string> words;
    std::vector<std::size_t> starts;
    words.reserve(runs.size());
    starts.reserve(runs.size());
    for (const TFoundRun& run : runs) {
      words.push_back(run.Word);
      starts.push_back(run.Start);
    }
    TRanking ranking(lexicon, IncludeTrailingPathDelimiter(ExecutableDir()) + std::string(kRarityFileName),
                     RarityCacheDir(), &sources);
    TRankOptions rankOptions = lexiconOptions.RankOptions;
    rankOptions.Separators = options.Separators;
    rankOptions.Threads = options.Threads;
    // By the readings: how each word was read, for the readings' signals.
    std::vector<TWordRead> reads;
    if (options.Readings != 0) {
      reads.reserve(runs.size());
      for (const TFoundRun& run : runs) reads.push_back({run.Reading, run.Places});
      rankOptions.Reads = &reads;
    }
    ranked = ranking.Rank(passage, words, starts, rankOptions);
  }
  const std::size_t count = lexiconOptions.Rank ? ranked.size() : runs.size();
  std::unordered_map<std::string, std::string> glosses;
  for (std::size_t i = 0; i < count; ++i) {
    const TFoundRun& run = lexiconOptions.Rank ? runs[ranked[i].FirstPlace] : runs[i];
    if (options.Forward) out.Put(run.Forward ? "forward\t" : "reverse\t");
    out.Put(ReadingPrefix(options, run.Reading));
    if (options.LengthRange) out.Put(run.Length).Put('\t');
    out.PutAnsi(run.Word);
    if (lexiconOptions.Rank) {
      out.Put('\t');
      PutScore(out, ranked[i].Score);
      out.Put('\t');
      // Why: each passage word that scored, with the relation that scored
      // most for it.
      for (std::size_t k = 0; k < ranked[i].Why.size(); ++k) {
        if (k) out.Put(',');
        out.PutAnsi(ranked[i].Why[k].Word).Put(": ").Put(MatchLabel(ranked[i].Why[k]));
      }
    }
    if (options.Where) out.Put('\t').Put(run.Place);
    if (lexiconOptions.Define) {
      out.Put('\t');
      // Each distinct word looked up once: a long passage holds its runs
      // many times over. WordNet's first gloss, else the first sense of a
      // dictd database.
      const auto [gloss, isNew] = glosses.try_emplace(run.Word);
      if (isNew) {
        const std::vector<TSense> senses = lexicon.Lookup(run.Word);
        if (!senses.empty()) {
          gloss->second = senses.front().Gloss;
        } else if (const std::vector<TSourcedSense> sourced = sources.Senses(run.Word, &lexicon); !sourced.empty()) {
          gloss->second = sourced.front().Text;
        }
      }
      out.Put(gloss->second);
    }
    out.Put('\n');
  }
}

bool WriteDefinitions(const std::vector<std::string>& words, const std::string& dir, const TSourceArgs& sourceArgs,
                      TOutput& out) {
  std::unique_ptr<TLexicon> lexicon = OpenLexicon(dir);
  const std::unique_ptr<TMeaningSources> sources = OpenSources(sourceArgs);
  bool allKnown = true;
  for (const std::string& word : words) {
    const std::vector<TSense> senses = lexicon->Lookup(word);
    const std::vector<TSourcedSense> sourced = sources->Senses(word, lexicon.get());
    if (senses.empty() && sourced.empty()) {
      out.Flush();
      ReportError(word + ": not in the lexicon");
      allKnown = false;
      continue;
    }
    for (const TSense& sense : senses)
      out.Put(word).Put('\t').Put(PartOfSpeechLabel(sense.Pos)).Put('\t').Put(sense.Gloss).Put('\n');
    for (const TSourcedSense& sense : sourced)
      out.Put(word).Put('\t').Put(sense.Source).Put('\t').Put(sense.Text).Put('\n');
  }
  return allKnown;
}
