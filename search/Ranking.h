// The ranking of valid words by the clue: each word's meanings in the
// lexicon are set against the passage's content words, and the words whose
// meanings share the passage's rarer words come first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "search/Candidates.h"
#include "search/RarityTable.h"
#include "search/Readings.h"
#include "toolkit/SharedTable.h"
#include "toolkit/StringList.h"

class TLexicon;
class TThreadCrew;
class TMeaningSources;
class TDictdDatabase;
struct TSynsetRef;
enum class TPointerKind;

// How a passage word reached a valid word's meanings. Seen from the valid
// word: Synonym is a word of its own synset, Hypernym a word of a synset
// Level steps above it (what it is a kind of), Hyponym a word of one Level
// steps below it, SimilarTo, AlsoSee and Derived words of an adjective's
// neighbours and of the forms derived from it or it from; SharedKind a word
// that is a kind of the same thing, Level the hypernym steps from the two
// to it, summed. InGloss: the
// passage word stands in that synset's gloss (or in one of its names of more
// than one word) rather than being one of its names; Synonym with InGloss
// is the valid word's own gloss.
struct TRelation {
  enum TKind : unsigned char { Synonym, Hypernym, Hyponym, SimilarTo, AlsoSee, Derived, SharedKind };
  TKind Kind = Synonym;
  int Level = 0;
  bool InGloss = false;
  bool operator==(const TRelation&) const = default;
};

// "synonym", "hypernym 2", "hyponym 1", "similar", "also see", "derived";
// a gloss: "gloss", "hypernym 2 gloss", "similar gloss", ...
std::string RelationLabel(const TRelation& relation);
// The same for a person: "it is a kind of a kind of \u201cbird\u201d", ...
std::string RelationInWords(const TRelation& relation, std::string_view passageWord);

// The meaning source of the lexicon's own relations.
inline constexpr std::string_view kSourceWordNet = "wordnet";
// The meaning source of the thesaurus's links; a dictd database's is its
// name ("gcide").
inline constexpr std::string_view kSourceThesaurus = "thesaurus";

// One passage word (or two-word phrase that the lexicon knows) that scored
// for a valid word, with the relation that scored most and the meaning
// source that gave it.
struct TMatch {
  std::string Word;
  TRelation Relation;
  double Score = 0;
  std::string_view Source = kSourceWordNet;
};

// How a match is told: RelationLabel's words for WordNet's relations;
// "gcide gloss" for a word of a dictd database's definition; "thesaurus"
// for the thesaurus's link.
std::string MatchLabel(const TMatch& match);
// The same for a person, as RelationInWords.
std::string MatchInWords(const TMatch& match);

struct TRankedWord {
  std::string Word;
  // Some meaning source knows the word: WordNet holds a base form of it, a
  // dictd database has an entry of its own, or the thesaurus has it.
  bool Known = false;
  // WordNet holds a base form of the word.
  bool InWordNet = false;
  // The sum, over the passage words that reach the word's meanings, of each
  // one's rarity weighed by how it reached them (the best over the meaning
  // sources); 0 for a word that no source knows.
  double Score = 0;
  // Those passage words, lower-cased, in the passage's order: every one,
  // or the best TRankOptions::Reasons of them (as BestReasons picks them).
  std::vector<std::string> Matched;
  // The same words, each with the relation that scored most for it.
  std::vector<TMatch> Why;
  // How many passage words scored for the word: Why's size when every one
  // is kept.
  std::size_t ReasonCount = 0;
  // The lexicon's tagged-sense count of the word: how often it was met.
  long TaggedCount = 0;
  // Where the word stood in the list given to Rank.
  std::size_t FirstPlace = 0;
  // The run's shape among the passage's words (maximal runs of ASCII
  // letters): how many it overlaps, at most 3, and how many of its two ends
  // fall on the edge of a word (its lowest byte the first letter of the
  // first word it overlaps, its highest the last letter of the last); both
  // 0 when the run's place is not known.
  int Touched = 0, Aligned = 0;
  // The run lies wholly inside one framing or stop word of the passage.
  bool InFramingWord = false;
  // The reading that found it (TRankOptions::Reads).
  TReadingKind Reading = TReadingKind::Hidden;
};

// The signals of the ranking, each of which can be switched off (to measure
// what it decides).
enum TRankSignal : unsigned {
  // Hypernyms up to three levels, an adjective's similar and also-see
  // neighbours, derivationally related forms.
  kSignalFurtherOut = 1u << 0,
  // From the clue's words (and two-word phrases) to the valid word: a sense
  // with the word among its synonyms, hypernyms or hyponyms (two steps at
  // most) gives a bonus; words of many senses give none, very common words
  // no gloss overlap.
  kSignalClueWords = 1u << 1,
  // The words that hold the valid word's run do not vote for it.
  kSignalHidingWords = 1u << 2,
  // The words that signal a reversal are framing words.
  kSignalReversalWords = 1u << 3,
  // On equal scores a run that holds another at its start comes first.
  kSignalLongerRun = 1u << 4,
  // The meaning sources beside WordNet: a dictd database's definition of
  // the word is one more gloss, and the thesaurus's links are names.
  kSignalDictdGlosses = 1u << 5,
  kSignalThesaurus = 1u << 6,
  // On equal scores a word that WordNet knows before one that only the
  // other sources know.
  kSignalWordNetFirst = 1u << 7,
  // A run wholly inside one framing or stop word comes after every other.
  kSignalFramingRun = 1u << 8,
  // The clue's ends: a word among the passage's first three and last three
  // that shares a kind with the word, a few steps up, gives part of its
  // rarity.
  kSignalClueEnds = 1u << 9,
  // On equal scores a run with neither end on a word's edge first, then one
  // that touches more of the passage's words.
  kSignalRunShape = 1u << 10,
  // Measured and left out of kAllSignals: the run's shape as a small prior
  // on the score ((touched - 1) - 2 * aligned), and an unknown word ranked
  // at a score of -2 among the known, not after them all.
  kSignalShapePrior = 1u << 11,
  kSignalUnknownPenalty = 1u << 12,
  // With TRankOptions::Reads: a reading's indicator words never score for
  // its words, and one in the clue gives them a bonus; the shape of a
  // word's letters in the clue (ReadingShape) adds to its score.
  kSignalReadings = 1u << 13,
  // A word that is a word of the clue, one of its base forms or an
  // inflection of one, comes after every other.
  kSignalClueWordItself = 1u << 14,
  // The signals that the ranking uses unless told otherwise.
  kAllSignals = ((1u << 11) - 1) | kSignalReadings | kSignalClueWordItself,
};

// The reading that found a word, and the passage offsets of its letters.
struct TWordRead {
  TReadingKind Reading = TReadingKind::Hidden;
  std::vector<std::size_t> Places;
};

struct TRankOptions {
  unsigned Signals = kAllSignals;
  // What the cleaning that cut the runs took out of the passage.
  TSeparators Separators = TSeparators::Usual;
  // Threads that gather and score the words' meanings; 0: the cores the
  // process may use (UsableCores). The order is the same on any number.
  unsigned Threads = 0;
  // The reasons kept of each word (its Matched and Why): the best so many,
  // as BestReasons picks them, the rest only counted; 0: every one. A long
  // passage gives a word thousands of reasons, and a caller shows three.
  std::size_t Reasons = 0;
  // The passage's ASCII letters are lower-case already: the ranking reads
  // it lower-cased throughout, and then makes no lower-cased copy of it.
  bool LowerCased = false;
  // For each word given to Rank, how it was read; none: every word is a
  // hidden run (starts, or the first place it stands).
  const std::vector<TWordRead>* Reads = nullptr;
};

// Whether a lower-case word points at the reading in a clue: for hidden, a
// word that signals the reversal ("returned", "up"); for the others their
// own indicator words (IsIndicatorWordOf: "some", "within" ...; "oddly",
// "regularly" ...; "initially", "leaders" ...; "finally", "ends" ...).
bool IsReadingIndicator(TReadingKind reading, std::string_view word);
bool IsIndicatorWordOf(TReadingKind reading, std::string_view word);

// What the shape of a word's letters in the passage (their offsets, places)
// adds to its score: a forward run gains for each word it touches past the
// first (up to three) and loses for each end on a word's edge; an alternate
// stretch loses when it does not start at a word's first or second letter;
// 0 for the others.
double ReadingShape(std::string_view passage, TReadingKind reading, const std::vector<std::size_t>& places);
// The same, with the passage's words (PassageWords) found already.
double ReadingShape(const std::vector<TWordSpan>& words, TReadingKind reading, const std::vector<std::size_t>& places);

// Whether a lower-case word is left out of a passage's content words: a
// common stop word, a word that frames every puzzle of this kind ("letter",
// "reversed", "hidden", ...), a number word, or (with reversalWords) a word
// that signals the reversal in a crossword clue ("returned", "up", ...).
bool IsFramingOrStopWord(std::string_view word, bool reversalWords = true);

// The passage's words (runs of ASCII letters, lower-cased, two letters or
// more) that are not stop or framing words, each once, in the passage's order.
std::vector<std::string> PassageContentWords(std::string_view passage, bool reversalWords = true);

class TRanking {
 public:
  // rarityFile, when given, is a table made by MakeRarityTable: it is used
  // when it is whole and was made from a database of the lexicon's
  // signature; otherwise the table kept in rarityCacheDir (when given) for
  // that signature, or, failing that, the table is made on first need and
  // kept there (see TRarityTable::Load). sources, when given, are the
  // meaning sources beside the lexicon, which must outlive the ranking.
  explicit TRanking(TLexicon& lexicon, std::string rarityFile = {}, std::string rarityCacheDir = {},
                    TMeaningSources* sources = nullptr);
  ~TRanking();
  TRanking(const TRanking&) = delete;
  TRanking& operator=(const TRanking&) = delete;

  // Starts reading what Rank asks (every meaning source whole, the LoadAll
  // of each, and the rarity table when one is kept) on a thread of its own,
  // on threads threads side by side (0: the cores the process may use), so
  // that the caller may do meanwhile what asks none of them (load its word
  // list, search). Until Rank joins the loads, nothing else may ask the
  // lexicon or the sources; a failure is thrown by Rank, and dropped when
  // the ranking is destroyed first (it then waits for the loads).
  void LoadAhead(unsigned threads = 0);

  // Ranks words (each once, in the order of their first place in the
  // passage) against the passage (8-bit text): the known words first, by
  // score, then (on equal scores) a word whose run holds another's from its
  // first letter before that one, then a word WordNet knows, then by
  // tagged-sense count, then by first place; the unknown words after them,
  // by first place. starts, when given, holds for each word where its run
  // begins in the passage cleaned by options.Separators (see CleanReversed;
  // the run is the word's length); without it each word's first run is
  // looked for in that text, reversed reading first. The rarities are worked
  // out over the whole lexicon on the first call. Each word's meanings are
  // gathered twice on options.Threads threads, once for the passage words
  // they can reach and once to score, and held only while each is scored.
  std::vector<TRankedWord> Rank(std::string_view passage, const std::vector<std::string>& words,
                                const std::vector<std::size_t>& starts = {}, const TRankOptions& options = {});
  // The same, with the passage handed over: it is let go as soon as the
  // steps that read it are done, before the words are scored, since a long
  // passage is the largest thing the ranking holds.
  std::vector<TRankedWord> RankLettingGo(std::string&& passage, const std::vector<std::string>& words,
                                         const std::vector<std::size_t>& starts = {}, const TRankOptions& options = {});

  // A base form's rarity: log((G + 1) / (g + 1)), G the number of glosses
  // in the lexicon and g the number whose definition holds the form.
  double Rarity(const std::string& base);

 private:
  struct TMeaningsOf;
  struct TSynsetEntry;
  struct TSynsetCache;
  struct TPassageItems;
  // The synset at ref, read once and prepared.
  const TSynsetEntry& Synset(const TSynsetRef& ref);
  const TSynsetEntry& MakeSynset(const TSynsetRef& ref);
  // The token's base forms in every part of speech, or the token itself
  // when the lexicon has none.
  const std::vector<std::string>& Bases(const std::string& token);
  int SenseCount(const std::string& word);
  void LoadRarities();
  // Waits for the loads that LoadAhead started, then throws the failure
  // that reading the sources one by one would have met first; the rarity
  // table, when none was kept, is made after them.
  void JoinLoads();

  // The stages of Rank, in their order.
  struct TReached;
  struct TReach;
  struct TWorker;
  struct TEndWord;
  // Each word's known flag and tagged count, and the forms and phrases its
  // meanings reach; with kSignalClueWordItself, the base forms of each word
  // lower-cased (Bases) into bases, for RankedForms.
  using TBasesOf = std::vector<const std::vector<std::string>*>;
  void GatherEach(const std::vector<std::string>& words, const TRankOptions& options, TThreadCrew& crew,
                  std::vector<TRankedWord>& ranked, TReached& reached, TBasesOf& bases);
  void Gather(const std::string& word, const TRankOptions& options, TMeaningsOf& meanings);
  // The synsets of a word's meanings from its own (own), in the one order
  // that both the gathering and the scoring take: each told to visitor
  // (Visit, AddName, AddPhrase, AddGlossOf, AddAncestor, as TMeaningsOf
  // has them).
  template <typename Visitor>
  void Walk(const std::vector<std::pair<TSynsetRef, std::string>>& own, const TRankOptions& options,
            std::pmr::memory_resource* memory, Visitor& visitor);
  // The synsets that the pointers of the given kind lead to from those of
  // from, each once (seen holds those met), at most max.
  std::vector<TSynsetRef> Step(const std::vector<TSynsetRef>& from, TPointerKind kind, std::size_t max,
                               std::pmr::unordered_set<std::uint64_t>& seen);
  template <typename Visitor>
  void WalkNeighbours(const TSynsetRef& ref, const std::string& lemma, Visitor& visitor);
  // The meaning sources beside the lexicon: the forms of a dictd database's
  // gloss of the word, the thesaurus's links, but for the word and its base
  // forms, each told to add(form, is a phrase, source, as a gloss); whether
  // some source knows the word.
  template <typename Add>
  bool ForEachExtra(const std::string& word, const TRankOptions& options, Add&& add);
  struct TDictdGloss;
  // The base forms of the first words of the database's entries of word,
  // each once, read once; Has says whether it has any entry of its own.
  const TDictdGloss& DictdGloss(TDictdDatabase& db, const std::string& word);
  // The words the thesaurus links to word or to one of its base forms:
  // looked up afresh each time (the thesaurus is read whole), since a table
  // of them for every word met costs tens of MB on a long passage.
  std::vector<std::string_view> ThesaurusLinks(const std::string& word);
  // Each word's score: its meanings gathered again, set against the
  // passage's items (ScoreClueWords) and ends (ScoreClueEnds).
  void ScoreEach(const std::vector<std::string>& words, const TRankOptions& options, TThreadCrew& crew,
                 TPassageItems& items, const std::vector<TEndWord>& ends,
                 const std::vector<std::pair<std::size_t, std::size_t>>& spans, std::vector<TRankedWord>& ranked);
  // What the passage's words give a word through its meanings: its score,
  // its matches.
  void ScoreClueWords(TRankedWord& ranked, const TMeaningsOf& meanings, TPassageItems& items,
                      std::pair<std::size_t, std::size_t> span, const TRankOptions& options, TWorker& worker);
  // The passage's first three and last three words that may define a word.
  std::vector<TEndWord> ClueEnds(std::string_view lowered, bool reversal);
  // The largest gift of those words that share a kind with the word, but
  // for the words that scored for it already.
  void ScoreClueEnds(TRankedWord& ranked, const TMeaningsOf& meanings, const std::vector<TEndWord>& ends,
                     std::pair<std::size_t, std::size_t> span, const TPassageItems& items, TWorker& worker);
  // The word's reasons from what the worker gathered: the best
  // options.Reasons of them.
  void KeepReasons(TRankedWord& ranked, const TPassageItems& items, const TRankOptions& options, TWorker& worker);
  // The readings' signals (kSignalReadings), added to the scores
  // (RankReadings.cpp).
  void ScoreReadings(std::string_view passage, std::vector<TRankedWord>& ranked, const TRankOptions& options);
  // The ranked words, lower-cased, and their base forms: a passage word
  // makes a ranked word a clue word only when one of its possible base
  // forms is one of these.
  // Views of the words, of the table of base forms, and of lowered, which
  // holds those words that were not lower-case already; found on the crew.
  using TFormSet = TSharedSet<std::string_view>;
  void RankedForms(const std::vector<std::string>& words, const TBasesOf& bases, std::deque<std::string>& lowered,
                   TThreadCrew& crew, TFormSet& forms);
  // The clue's words that may be clue words of a ranked one, and their base
  // forms: views of Words, where those clue words stand one after another,
  // and of the table of base forms.
  struct TClueForms {
    std::string Words;
    TFormSet Forms;
  };
  // clueWords: the passage's words, each once, that may be one
  // (TPassageItems::MayBeClueWords); found on the crew.
  void ClueWordForms(const std::vector<std::string_view>& clueWords, TThreadCrew& crew, TClueForms& forms);
  // The passage's items read from lowered (its owner, when given, lets it
  // go as they are read), and with kSignalClueWordItself the clue's words
  // that may be clue words of a ranked one: bases, the ranked words' base
  // forms (GatherEach), are let go once they have done their part.
  void ReadItems(std::string_view lowered, std::string* owner, const std::vector<std::string>& words, TBasesOf& bases,
                 const TRankOptions& options, TThreadCrew& crew, TPassageItems& items, TClueForms& clueForms);
  // The clue's own words after every other word (kSignalClueWordItself);
  // clueForms: ClueWordForms of the passage.
  void PutClueWordsLast(const TClueForms& clueForms, std::vector<TRankedWord>& ranked, const TRankOptions& options,
                        TThreadCrew& crew);
  // Rank, with the passage's owner when it may be let go once read.
  std::vector<TRankedWord> RankPassage(std::string_view passage, std::string* owner,
                                       const std::vector<std::string>& words, const std::vector<std::size_t>& starts,
                                       const TRankOptions& options);

  // The threads of Rank share the meaning sources, which change nothing but
  // behind locks of their own once they are loaded whole (the LoadAll of
  // each), and the tables below, each of which makes an entry once and never
  // changes or moves it.
  TLexicon& lexicon_;
  std::string rarityFile_;
  std::string rarityCacheDir_;
  TMeaningSources* sources_;
  std::unique_ptr<TSharedTable<std::string, TDictdGloss, TStringViewHash>> dictdGlosses_;
  TSharedTable<std::string, std::vector<std::string>, TStringViewHash> bases_;
  TSharedTable<std::string, int, TStringViewHash> senseCounts_;
  std::unique_ptr<TSynsetCache> synsets_;
  // The ranking's own number, which no other has had: the threads' recent
  // answers of its tables are told apart from another's by it.
  const std::uint64_t id_;
  bool rarityLoaded_ = false;
  TRarityTable rarity_;
  // The loads started by LoadAhead, and what each threw, in their order.
  std::thread loads_;
  std::vector<std::exception_ptr> loadFailures_;
};
