#include "cli/RankCommands.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cli/CommandLineInterface.h"
#include "cli/Json.h"
#include "cli/Passage.h"
#include "cli/Readings.h"
#include "cli/Usage.h"
#include "search/Ranking.h"
#include "search/Reasons.h"
#include "toolkit/Paths.h"
#include "toolkit/Text.h"

void AddLexiconOptions(CLI::App& find, TLexiconOptions& options) {
  find.add_flag("--rank", options.Rank,
                "Each valid word once, best fit to the passage first: the word, a tab, its score (unknown for a "
                "word the lexicon does not know), a tab, and the best three passage words that scored, each as "
                "WORD: RELATION, joined by commas (- for none) (needs the lexicon)");
  find.add_flag("--why", options.Why,
                "With --rank, each reason in words, as the window gives it, the reasons joined by \"; \"");
  find.add_flag("--all-reasons", options.AllReasons, "With --rank, every passage word that scored, not the best three");
  find.add_flag("--known", options.Known,
                "Only the words that some meaning source knows: WordNet, a dictd database or the thesaurus");
  find.add_flag("--define", options.Define,
                "End each line with a tab and the gloss of the word's sense that matched best (with --rank), or of "
                "its first");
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

CLI::App* AddDefineCommand(CLI::App& app, std::vector<std::string>& words, std::string& dir, bool& json) {
  CLI::App* define = app.add_subcommand(
      "define",
      "Every sense of each WORD, by part of speech, one a line: the base form, its part of speech, the sense's "
      "number, its gloss; then the senses of the dictd databases, each as the word, the database, the text");
  define->add_option("WORD", words, "Words to define")->required()->type_name("");
  define
      ->add_option("--lexicon", dir, "Folder of the WordNet database; without it WNSEARCHDIR, else /usr/share/wordnet")
      ->type_name("DIR");
  define->add_flag("--json", json, "JSON Lines: one object a sense");
  return define;
}

std::unique_ptr<TLexicon> OpenLexicon(const std::string& dir) {
  const std::string where = dir.empty() ? TLexicon::DefaultDir() : dir;
  if (!TLexicon::Present(where))
    throw std::runtime_error("no lexicon in " + where + " (install wordnet-base, or set WNSEARCHDIR)");
  return std::make_unique<TLexicon>(where);
}

int NamedLength(std::string_view passage, std::string* phrase) {
  static constexpr std::string_view kNumbers[] = {"two",   "three", "four", "five", "six",
                                                  "seven", "eight", "nine", "ten"};
  const std::string text = AsciiLowerCase(std::string(passage));
  for (std::size_t at = text.find("letter"); at != std::string::npos; at = text.find("letter", at + 1)) {
    // "letter" (or "letters") after a hyphen or a space, after the number.
    if (at < 2 || (text[at - 1] != '-' && text[at - 1] != ' ')) continue;
    std::size_t end = at - 1, start = end;
    while (start > 0 &&
           ((text[start - 1] >= 'a' && text[start - 1] <= 'z') || (text[start - 1] >= '0' && text[start - 1] <= '9')))
      --start;
    const std::string_view number = std::string_view(text).substr(start, end - start);
    int length = 0;
    const auto [ptr, error] = std::from_chars(number.data(), number.data() + number.size(), length);
    // The words as the passage has them: "letter" or "letters".
    const auto named = [&](int found) {
      const std::size_t stop = at + (text.compare(at, 7, "letters") == 0 ? 7 : 6);
      if (phrase) phrase->assign(passage.substr(start, stop - start));
      return found;
    };
    if (error == std::errc() && ptr == number.data() + number.size()) {
      if (length >= 2 && length <= 10) return named(length);
      continue;
    }
    for (int i = 0; i < 9; ++i)
      if (number == kNumbers[i]) return named(i + 2);
  }
  // A crossword clue's length in brackets: "(5)", the last one.
  for (std::size_t close = text.rfind(')'); close != std::string::npos && close > 1;
       close = text.rfind(')', close - 1)) {
    const std::size_t open = text.rfind('(', close);
    if (open == std::string::npos) break;
    int length = 0;
    const auto [ptr, error] = std::from_chars(text.data() + open + 1, text.data() + close, length);
    if (error == std::errc() && ptr == text.data() + close && length >= 2 && length <= 10) {
      if (phrase) phrase->assign(passage.substr(open, close + 1 - open));
      return length;
    }
    if (open == 0) break;
    close = open;
  }
  return 0;
}

namespace {

void PutScore(TOutput& out, const TRankedWord& ranked) {
  if (!ranked.Known) {
    out.Put("unknown");
    return;
  }
  if (ranked.Score <= 0) {
    out.Put('0');
    return;
  }
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, ranked.Score, std::chars_format::fixed, 2);
  out.Put(std::string_view(buffer, error == std::errc() ? end - buffer : 0));
}

// The names of the columns, as the options make them.
std::string HeaderLine(const TSearchOptions& options, const TLexiconOptions& lexiconOptions) {
  std::string line = "#";
  if (options.Forward || std::popcount(options.Readings) >= 2) line += " reading";
  if (options.LengthRange) line += " length";
  line += " word";
  if (lexiconOptions.Rank) line += " score why";
  if (options.Where) line += " where";
  if (lexiconOptions.Define) line += " gloss";
  return line + '\n';
}

// A reason's relation for a script, apart from its source: WordNet's
// relations by RelationLabel's words; a word of a dictd database's
// definition "gloss", the thesaurus's link "link".
std::string JsonRelation(const TMatch& m) {
  if (m.Source == kSourceWordNet) return RelationLabel(m.Relation);
  return m.Relation.InGloss ? "gloss" : "link";
}

// The first run of each distinct word that the search hands over, in the
// order they come: the words and where their runs begin, for the ranking,
// and what a line shows of each run. A word is found again through an open
// table of indices, four bytes a slot, and a run's place is kept as its
// numbers: a long passage hands over tens of thousands of words.
class TFirstRuns {
 public:
  explicit TFirstRuns(bool keepReads) : keepReads_(keepReads) {}

  // Keeps run when its word is new.
  void Add(TFoundRun&& run) {
    if (2 * (words_.size() + 1) > slots_.size()) Grow();
    std::size_t slot = Slot(run.Word);
    for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1))
      if (words_[slots_[slot] - 1] == run.Word) return;
    words_.push_back(std::move(run.Word));
    slots_[slot] = static_cast<std::uint32_t>(words_.size());
    starts_.push_back(run.Start);
    rest_.push_back({run.From, run.To, run.Forward, run.Reading});
    if (!run.Letters.empty()) letters_.emplace(words_.size() - 1, std::move(run.Letters));
    if (keepReads_) Reads.push_back({run.Reading, std::move(run.Places)});
  }

  const std::vector<std::string>& Words() const { return words_; }
  const std::vector<std::size_t>& Starts() const { return starts_; }

  // The place-th word's run, as it was handed over (its letters' offsets
  // apart).
  TFoundRun Run(std::size_t place) const {
    TFoundRun run;
    run.Word = words_[place];
    run.Length = run.Word.size();
    run.Start = starts_[place];
    run.From = rest_[place].From;
    run.To = rest_[place].To;
    run.Forward = rest_[place].Forward;
    run.Reading = rest_[place].Reading;
    if (const auto letters = letters_.find(place); letters != letters_.end()) run.Letters = letters->second;
    return run;
  }

  // With keepReads: how each word was read, in the words' order.
  std::vector<TWordRead> Reads;

 private:
  std::size_t Slot(std::string_view word) const { return std::hash<std::string_view>()(word) & (slots_.size() - 1); }

  void Grow() {
    slots_.assign(std::max<std::size_t>(1024, 2 * slots_.size()), 0);
    for (std::size_t i = 0; i < words_.size(); ++i) {
      std::size_t slot = Slot(words_[i]);
      while (slots_[slot] != 0) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = static_cast<std::uint32_t>(i + 1);
    }
  }

  struct TRest {
    TTextPosition From, To;
    bool Forward = false;
    TReadingKind Reading = TReadingKind::Hidden;
  };
  const bool keepReads_;
  std::vector<std::string> words_;
  std::vector<std::size_t> starts_;
  std::vector<TRest> rest_;
  // The places of the runs read letter by letter, by the word's index.
  std::unordered_map<std::size_t, std::string> letters_;
  // 0, or the index of a word plus one.
  std::vector<std::uint32_t> slots_;
};

// The input as the ranking reads it: brought to 8-bit text and its ASCII
// letters lowered, a stretch at a time, each stretch's pages of a mapped
// file let go once read, so that the file's bytes and their copy are not
// both held whole.
std::string LoweredPassage(const TInput& input) {
  constexpr std::size_t kStretch = 4 << 20;
  const std::string_view bytes = input.Bytes();
  std::string passage;
  passage.reserve(bytes.size());
  // What the decoder appended from at on, lowered.
  const auto lower = [&](std::size_t at) { AsciiLowerCaseInPlace(passage.data() + at, passage.size() - at); };
  TTextFileDecoder decoder;
  for (std::size_t from = 0; from < bytes.size(); from += kStretch) {
    const std::size_t to = std::min(bytes.size(), from + kStretch), at = passage.size();
    decoder.Feed(bytes.substr(from, to - from), passage);
    input.Release(from, to);
    lower(at);
  }
  const std::size_t at = passage.size();
  decoder.Finish(passage);
  lower(at);
  return passage;
}

}  // namespace

std::unique_ptr<TRanking> MakeRanking(TLexicon& lexicon, TMeaningSources* sources) {
  return std::make_unique<TRanking>(
      lexicon, IncludeTrailingPathDelimiter(ExecutableDir()) + std::string(kRarityFileName), RarityCacheDir(), sources);
}

void RunLexiconFind(TInput input, TSearchOptions options, const TRunProbe* probe, TLexicon* lexicon,
                    TMeaningSources* sources, const TLexiconOptions& lexiconOptions, TOutput& out, TRanking* ranking) {
  const TLexiconOptions& lo = lexiconOptions;
  // The ranking's passage. The readings' search, and that of text in
  // UTF-16, convert the input whole and let it go before they search; for
  // them it is made first. Otherwise after the search, from the input again.
  std::string passage;
  const bool early = lo.Rank && (options.Readings != 0 || input.Bytes().starts_with("\xFF\xFE") ||
                                 input.Bytes().starts_with("\xFE\xFF"));
  if (early) passage = AsciiLowerCase(TextFileToAnsi(input.Bytes()));
  std::optional<TSenseChooser> chooser;
  if (lo.Define && lo.Rank) chooser.emplace(*lexicon);

  // The gloss of WordNet's sense that the reasons point to, or of its first,
  // else the first sense of a dictd database. Without reasons each distinct
  // word is looked up once: a long passage holds its runs many times over.
  std::unordered_map<std::string, std::optional<std::string>> glosses;
  const auto gloss = [&](const TFoundRun& run, const TRankedWord* ranked) -> std::optional<std::string> {
    const bool reasons = chooser && ranked && !ranked->Why.empty();
    if (!reasons)
      if (const auto held = glosses.find(run.Word); held != glosses.end()) return held->second;
    std::optional<std::string> text;
    const std::vector<TSense> senses = lexicon->Lookup(run.Word);
    if (!senses.empty()) {
      text = senses[reasons ? chooser->Best(senses, ranked->Why) : 0].Gloss;
    } else if (sources) {
      if (const std::vector<TSourcedSense> sourced = sources->Senses(run.Word, lexicon); !sourced.empty())
        text = sourced.front().Text;
    }
    if (!reasons) glosses.emplace(run.Word, text);
    return text;
  };
  // One result: a line, or an object of JSON Lines.
  const auto put = [&](const TFoundRun& run, const TRankedWord* ranked) {
    std::vector<TMatch> reasons;
    if (ranked) reasons = lo.AllReasons ? ranked->Why : BestReasons(ranked->Why);
    if (lo.Json) {
      TJson object = RunJson(run);
      if (ranked) {
        object["score"] = ranked->Known ? TJson(std::round(ranked->Score * 100) / 100) : TJson(nullptr);
        object["known"] = ranked->Known;
        TJson why = TJson::array();
        for (const TMatch& m : reasons)
          why.push_back({{"word", m.Word}, {"relation", JsonRelation(m)}, {"source", m.Source}});
        object["why"] = std::move(why);
      } else if (lo.Known) {
        object["known"] = true;
      }
      if (options.Where) object["where"] = PlaceJson(run);
      if (lo.Define) {
        const std::optional<std::string> text = gloss(run, ranked);
        object["gloss"] = text ? TJson(*text) : TJson(nullptr);
      }
      PutJsonLine(out, object);
      return;
    }
    if (options.Forward) out.Put(run.Forward ? "forward\t" : "reverse\t");
    out.Put(ReadingPrefix(options, run.Reading));
    if (options.LengthRange) out.Put(run.Length).Put('\t');
    out.PutAnsi(run.Word);
    if (ranked) {
      out.Put('\t');
      PutScore(out, *ranked);
      out.Put('\t');
      // Why: each passage word that scored, with the relation that scored
      // most for it.
      if (reasons.empty()) out.Put('-');
      for (std::size_t k = 0; k < reasons.size(); ++k) {
        if (lo.Why) {
          if (k) out.Put("; ");
          // UTF-8: a passage word is of ASCII letters.
          out.Put(ReasonInWords(reasons[k]));
        } else {
          if (k) out.Put(',');
          out.PutAnsi(reasons[k].Word).Put(": ").Put(MatchLabel(reasons[k]));
        }
      }
    }
    if (options.Where) out.Put('\t').Put(PlaceText(run));
    if (lo.Define) {
      out.Put('\t');
      if (const std::optional<std::string> text = gloss(run, ranked)) out.Put(*text);
    }
    out.Put('\n');
  };

  // Without --rank each run goes out as it comes, on this thread, in the
  // search's order; with it, each word once: its first run. The lexicon is
  // asked here of the words the threads found, in their order.
  TFirstRuns firsts(options.Readings != 0);
  // --known: each distinct word asked once, WordNet first, the other
  // sources when it does not know the word.
  std::unordered_map<std::string, bool> known;
  const auto knows = [&](const std::string& word) {
    const auto [it, isNew] = known.try_emplace(word);
    if (isNew) it->second = lexicon->Knows(word) || (sources && sources->Knows(word, lexicon));
    return it->second;
  };
  options.Collect = [&](TFoundRun&& run) {
    if (lo.Known && !knows(run.Word)) return;
    if (!lo.Rank) {
      put(run, nullptr);
      return;
    }
    firsts.Add(std::move(run));
  };
  options.FirstOfEachWord = lo.Rank;
  RunSearch(input, options, probe, out);
  if (!lo.Rank) return;
  if (!early) passage = LoweredPassage(input);
  input.CheckUnchanged();
  input.Close();
  std::unique_ptr<TRanking> own;
  if (!ranking) ranking = (own = MakeRanking(*lexicon, sources)).get();
  TRankOptions rankOptions = lo.RankOptions;
  rankOptions.Separators = options.Separators;
  rankOptions.Threads = options.Threads;
  // By the readings: how each word was read, for the readings' signals.
  if (options.Readings != 0) rankOptions.Reads = &firsts.Reads;
  // The reasons that are shown; --define chooses the sense by every one.
  rankOptions.Reasons = lo.AllReasons || lo.Define ? 0 : kShownReasons;
  rankOptions.LowerCased = true;
  const std::vector<TRankedWord> ranked =
      ranking->RankLettingGo(std::move(passage), firsts.Words(), firsts.Starts(), rankOptions);
  // The header for a person reading at a terminal, never in a pipe.
  if (!lo.Json && ::isatty(STDOUT_FILENO)) out.Put(HeaderLine(options, lo));
  for (const TRankedWord& r : ranked) put(firsts.Run(r.FirstPlace), &r);
}

namespace {

// Up to five of the lexicon's words within two edits of word, the nearest
// first, then the most often met.
std::vector<std::string> NearWords(TLexicon& lexicon, const std::string& word) {
  std::string key = AsciiLowerCase(word);
  std::replace(key.begin(), key.end(), ' ', '_');
  struct TNear {
    std::size_t Distance;
    long Tagged;
    std::string Lemma;
  };
  std::vector<TNear> near;
  std::unordered_set<std::string> seen;
  lexicon.ForEachLemma([&](std::string_view lemma, TPartOfSpeech) {
    if (lemma.size() + 2 < key.size() || lemma.size() > key.size() + 2) return;
    const std::size_t distance = EditDistance(key, std::string(lemma));
    if (distance == 0 || distance > 2 || !seen.insert(std::string(lemma)).second) return;
    near.push_back({distance, 0, std::string(lemma)});
  });
  for (TNear& n : near) n.Tagged = lexicon.TaggedSenseCount(n.Lemma);
  std::sort(near.begin(), near.end(), [](const TNear& a, const TNear& b) {
    if (a.Distance != b.Distance) return a.Distance < b.Distance;
    if (a.Tagged != b.Tagged) return a.Tagged > b.Tagged;
    return a.Lemma < b.Lemma;
  });
  std::vector<std::string> words;
  for (std::size_t i = 0; i < near.size() && i < 5; ++i) {
    std::string shown = near[i].Lemma;
    std::replace(shown.begin(), shown.end(), '_', ' ');
    words.push_back(std::move(shown));
  }
  return words;
}

}  // namespace

bool WriteDefinitions(const std::vector<std::string>& words, const std::string& dir, const TSourceArgs& sourceArgs,
                      bool json, TOutput& out) {
  std::unique_ptr<TLexicon> lexicon = OpenLexicon(dir);
  const std::unique_ptr<TMeaningSources> sources = OpenSources(sourceArgs);
  bool allKnown = true;
  for (const std::string& word : words) {
    const std::vector<TSense> senses = lexicon->Lookup(word);
    const std::vector<TSourcedSense> sourced = sources->Senses(word, lexicon.get());
    if (senses.empty() && sourced.empty()) {
      out.Flush();
      std::string message = word + ": not in the lexicon";
      const std::vector<std::string> near = NearWords(*lexicon, word);
      for (std::size_t i = 0; i < near.size(); ++i) message += (i ? ", " : "; did you mean ") + near[i];
      ReportError(near.empty() ? message : message + "?");
      allKnown = false;
      continue;
    }
    // Lookup gives the senses by part of speech; they are numbered within
    // each, for each base form.
    const std::string asked = AsciiLowerCase(word);
    std::unordered_set<std::string> named;
    std::string lemma;
    TPartOfSpeech pos{};
    int number = 0;
    for (const TSense& sense : senses) {
      std::string base = sense.Lemma;
      std::replace(base.begin(), base.end(), '_', ' ');
      if (number == 0 || base != lemma || sense.Pos != pos) number = 0;
      lemma = base;
      pos = sense.Pos;
      ++number;
      if (json) {
        TJson object;
        object["word"] = word;
        object["lemma"] = base;
        object["pos"] = PartOfSpeechLabel(sense.Pos);
        object["sense"] = number;
        object["gloss"] = sense.Gloss;
        object["source"] = kSourceWordNet;
        PutJsonLine(out, object);
        continue;
      }
      if (base != asked && named.insert(base).second) out.Put(word).Put(": see ").Put(base).Put('\n');
      out.Put(base).Put('\t').Put(PartOfSpeechLabel(sense.Pos)).Put('\t').Put(static_cast<std::size_t>(number));
      out.Put('\t').Put(sense.Gloss).Put('\n');
    }
    for (const TSourcedSense& sense : sourced) {
      if (json) {
        TJson object;
        object["word"] = word;
        object["gloss"] = sense.Text;
        object["source"] = sense.Source;
        PutJsonLine(out, object);
        continue;
      }
      out.Put(word).Put('\t').Put(sense.Source).Put('\t').Put(sense.Text).Put('\n');
    }
  }
  return allKnown;
}
