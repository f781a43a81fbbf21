#include "search/Ranking.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <memory_resource>
#include <span>
#include <stdexcept>
#include <thread>

#include "lexicon/Dictd.h"
#include "lexicon/DictdText.h"
#include "lexicon/Lexicon.h"
#include "lexicon/Sources.h"
#include "search/Candidates.h"
#include "search/Tokens.h"
#include "toolkit/Memory.h"
#include "toolkit/Paths.h"
#include "toolkit/Text.h"
#include "toolkit/Threads.h"

namespace {

constexpr std::string_view kLeftOut[] = {
    // Stop words.
    "a", "about", "above", "after", "again", "against", "all", "also", "am", "an", "and", "any", "are", "as", "at",
    "be", "because", "been", "before", "being", "below", "between", "both", "but", "by", "can", "could", "did", "do",
    "does", "doing", "down", "during", "each", "either", "else", "even", "ever", "every", "few", "for", "from",
    "further", "had", "has", "have", "having", "he", "her", "here", "hers", "herself", "him", "himself", "his", "how",
    "if", "in", "into", "is", "it", "its", "itself", "just", "may", "me", "might", "more", "most", "must", "my",
    "myself", "neither", "no", "nor", "not", "of", "off", "on", "once", "one's", "only", "or", "other", "our", "ours",
    "ourselves", "out", "over", "own", "same", "shall", "she", "should", "so", "some", "such", "than", "that", "the",
    "their", "theirs", "them", "themselves", "then", "there", "these", "they", "this", "those", "through", "to", "too",
    "under", "until", "up", "upon", "us", "very", "was", "we", "were", "what", "when", "where", "which", "while", "who",
    "whom", "whose", "why", "will", "with", "within", "without", "would", "yet", "you", "your", "yours", "yourself",
    "yourselves", "don", "doesn", "isn", "aren", "ll", "ve", "re", "able", "need", "needn", "get", "got", "let", "make",
    "made", "use", "used", "using", "thing", "things", "way", "much", "many", "well", "like",
    // Words that frame every puzzle of this kind.
    "word", "words", "letter", "letters", "lettered", "reverse", "reversed", "reversing", "backward", "backwards",
    "order", "sequential", "sequence", "sentence", "sentences", "passage", "text", "hidden", "hide", "hides", "hiding",
    "find", "finding", "found", "uncover", "spot", "spell", "spelled", "spelt", "spelling", "define", "defined",
    "defines", "definition", "clue", "puzzle", "answer", "read", "reading", "written", "inside", "somewhere", "look",
    "search", "seek", "discover", "length", "long",
    // Number words.
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve",
    "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty", "first", "second",
    "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth", "single", "double", "triple"};

// The words that signal the reversal in a crossword clue of this kind
// ("Bird has iron ore here, returned"). "up", "over" and "about" are stop
// words already.
constexpr std::string_view kReversal[] = {
    "back",       "backs",    "backed",    "backing",    "backwards",  "backward",   "returned", "returning",
    "returns",    "return",   "rising",    "risen",      "rises",      "reviewed",   "retiring", "retired",
    "retirement", "recalled", "reflected", "reflecting", "reflection", "turned",     "turns",    "turning",
    "upset",      "westward", "westwards", "flipped",    "flipping",   "overturned", "round",    "around",
    "reversal",   "reverted", "reverting", "retreating", "receding",   "upturned",   "upended",  "upward",
    "upwards",    "raised",   "ascending", "retrograde", "rewound",    "sent",       "taken"};

const std::unordered_set<std::string_view>& LeftOut() {
  static const std::unordered_set<std::string_view> set(std::begin(kLeftOut), std::end(kLeftOut));
  return set;
}

const std::unordered_set<std::string_view>& Reversal() {
  static const std::unordered_set<std::string_view> set(std::begin(kReversal), std::end(kReversal));
  return set;
}

}  // namespace

bool IsFramingOrStopWord(std::string_view word, bool reversalWords) {
  return LeftOut().count(word) != 0 || (reversalWords && Reversal().count(word) != 0);
}

std::vector<std::string> PassageContentWords(std::string_view passage, bool reversalWords) {
  std::vector<std::string> words;
  std::unordered_set<std::string> seen;
  ForEachToken(passage, [&](const std::string& token, std::size_t, std::size_t) {
    if (token.size() >= 2 && seen.insert(token).second && !IsFramingOrStopWord(token, reversalWords))
      words.push_back(token);
  });
  return words;
}

const std::vector<std::string>& TRanking::Bases(const std::string& token) {
  thread_local TRecentAnswers<std::string, std::vector<std::string>, 1024> recent;
  return recent.Get(id_, token, TStringViewHash{}(token), [&]() -> const std::vector<std::string>& {
    return bases_.Get(token, [&] {
      std::vector<std::string> forms = lexicon_.BaseForms(token);
      if (forms.empty()) forms.push_back(token);
      return forms;
    });
  });
}

void TRanking::LoadRarities() {
  JoinLoads();
  if (rarityLoaded_) return;
  rarity_.Load(lexicon_, rarityFile_, rarityCacheDir_);
  rarityLoaded_ = true;
}

double TRanking::Rarity(const std::string& base) {
  LoadRarities();
  return rarity_.Rarity(base);
}

// ---------------------------------------------------------------------------
// The ranking proper.
//
// Each valid word's meanings are gathered lazily, for that word alone: the
// names and glosses of its own synsets, of its hypernyms up to three levels,
// of an adjective's similar and also-see neighbours, of its derivationally
// related forms, and the names of its hyponyms two levels down. Each form met
// there keeps the closest relation that brought it. A passage word then
// scores for the valid word by the best relation among its forms, times its
// rarity: a name near the valid word (a synonym, a hypernym or a hyponym two
// steps away at most) is a bonus, worth more than any gloss, as long as the
// passage word has few senses; a gloss is worth less the further out it
// stands, and nothing for a very common word.

namespace {

// A passage word with more senses than this gives no bonus: it names too
// many things to point at one.
constexpr int kMaxBonusSenses = 12;
// A form in more glosses than one in forty-five (rarity below log 45) is too
// common to vote by gloss overlap; only in a lexicon of some size, where
// that is a hundred glosses or more.
constexpr double kCommonShare = 45;
constexpr double kCommonFrom = kCommonShare * 100;
// The synsets taken at each level above, and below: enough for every real
// word's hypernyms, and a bound on a broad word's hyponyms.
constexpr std::size_t kMaxUp = 64;
constexpr std::size_t kMaxDown = 100;
// A second level of hyponyms only below a word with no more than these.
constexpr std::size_t kMaxDownForSecond = 12;
// The words of a dictd database's definition that make the word's gloss
// there, and what a passage word in it, or linked to the word by the
// thesaurus, is worth times its rarity.
constexpr std::size_t kDictdGlossWords = 120;
constexpr double kDictdGlossWeight = 1.0;
constexpr double kThesaurusWeight = 1.0;
// The memory that each thread keeps for a word's meanings while they are
// gathered; a word of many senses takes more, from the heap.
constexpr std::size_t kArenaBytes = 64 * 1024;
// The words that a thread of the gathering takes at a time, neighbours in
// the alphabet: the threads then read a dictd database's text in places
// apart, not all waiting on the one chunk that one of them inflates. At
// most; fewer words take fewer at a time, at least four stretches a
// thread, lest one thread gather the last stretch alone.
constexpr std::size_t kGatherStretch = 16;

bool IsBonus(const TRelation& r) {
  if (r.InGloss) return false;
  switch (r.Kind) {
    case TRelation::Synonym: return true;
    case TRelation::Hypernym: return r.Level <= 3;
    case TRelation::Hyponym: return r.Level <= 2;
    default: return false;
  }
}

// What a relation is worth, times the passage word's rarity.
double Weight(const TRelation& r, bool bonus) {
  if (r.InGloss) {
    switch (r.Kind) {
      case TRelation::Synonym: return 1.0;
      case TRelation::Hypernym: return r.Level == 1 ? 0.8 : r.Level == 2 ? 0.6 : 0.45;
      case TRelation::Hyponym: return 0.5;
      default: return 0.7;
    }
  }
  switch (r.Kind) {
    case TRelation::Synonym: return bonus ? 3.0 : 1.0;
    case TRelation::Hypernym:
      return r.Level == 1 ? (bonus ? 3.0 : 1.0) : r.Level == 2 ? (bonus ? 2.0 : 0.7) : (bonus ? 1.5 : 0.5);
    case TRelation::Hyponym: return r.Level == 1 ? (bonus ? 3.0 : 1.0) : (bonus ? 2.0 : 0.5);
    default: return 1.0;
  }
}

std::string Lower(std::string_view text) { return AsciiLowerCase(std::string(text)); }

std::uint64_t KeyOf(const TSynsetRef& ref) { return (static_cast<std::uint64_t>(ref.Pos) << 32) | ref.Offset; }

}  // namespace

std::string RelationLabel(const TRelation& r) {
  std::string label;
  switch (r.Kind) {
    case TRelation::Synonym: label = r.InGloss ? "" : "synonym"; break;
    case TRelation::Hypernym: label = "hypernym " + std::to_string(r.Level); break;
    case TRelation::Hyponym: label = "hyponym " + std::to_string(r.Level); break;
    case TRelation::SimilarTo: label = "similar"; break;
    case TRelation::AlsoSee: label = "also see"; break;
    case TRelation::Derived: label = "derived"; break;
    case TRelation::SharedKind: label = "shared kind " + std::to_string(r.Level); break;
  }
  if (r.InGloss) label += label.empty() ? "gloss" : " gloss";
  return label;
}

std::string MatchLabel(const TMatch& m) {
  if (m.Source == kSourceWordNet) return RelationLabel(m.Relation);
  return m.Relation.InGloss ? std::string(m.Source) + " gloss" : std::string(m.Source);
}

std::string MatchInWords(const TMatch& m) {
  if (m.Source == kSourceWordNet) return RelationInWords(m.Relation, m.Word);
  const std::string word = "\u201c" + m.Word + "\u201d";
  if (m.Relation.InGloss) return word + " is in its definition in " + std::string(m.Source);
  return word + " is linked to it in the " + std::string(m.Source);
}

std::string RelationInWords(const TRelation& r, std::string_view passageWord) {
  const std::string word = "\u201c" + std::string(passageWord) + "\u201d";
  auto levels = [](int level) { return level == 1 ? std::string("one level") : std::to_string(level) + " levels"; };
  if (r.InGloss) {
    switch (r.Kind) {
      case TRelation::Synonym: return word + " is in its definition";
      case TRelation::Hypernym:
        return word + " is in the definition of what it is a kind of, " + levels(r.Level) + " up";
      case TRelation::Hyponym: return word + " is in the name of a kind of it";
      case TRelation::SimilarTo: return word + " is in the definition of a word similar to it";
      case TRelation::AlsoSee: return word + " is in the definition of a word it is seen with";
      case TRelation::Derived: return word + " is in the definition of a word of the same root";
      case TRelation::SharedKind: break;
    }
  }
  switch (r.Kind) {
    case TRelation::Synonym: return word + " means the same";
    case TRelation::Hypernym: return "it is a kind of " + word + ", " + levels(r.Level) + " up";
    case TRelation::Hyponym: return word + " is a kind of it, " + levels(r.Level) + " down";
    case TRelation::SimilarTo: return "it is similar to " + word;
    case TRelation::AlsoSee: return "it goes with " + word;
    case TRelation::Derived: return "it has the same root as " + word;
    case TRelation::SharedKind:
      return "it and " + word + " are kinds of one thing, " + std::to_string(r.Level) + " steps apart";
  }
  return word;
}

namespace {

// How far one part of a shared synset's forms has been given to a ranking's
// table of the forms that meanings reach: the first thread to reach it for
// a ranking gives it, and the others wait until it is given; then they
// give it again only when the giver left some out as its word's own.
struct TGiven {
  static constexpr std::uint32_t kGiving = 1, kWhole = 2, kLeftOut = 3;
  // The ranking's number (below 2^30) in the high bits, how far in the low
  // two; 4 bytes, as tens of thousands of synsets hold two.
  mutable std::atomic<std::uint32_t> State{0};
  TGiven() = default;
  TGiven(TGiven&& other) noexcept : State(other.State.load(std::memory_order_relaxed)) {}
  // give() gives the part but for the word's own forms, and says whether
  // it left one out.
  template <typename Give>
  void To(std::uint32_t ranking, Give&& give) const {
    const std::uint32_t mine = ranking << 2;
    std::uint32_t state = State.load(std::memory_order_acquire);
    if ((state >> 2) != ranking && State.compare_exchange_strong(state, mine | kGiving, std::memory_order_acq_rel)) {
      bool leftOut = true;
      try {
        leftOut = give();
      } catch (...) {
        State.store(mine | kLeftOut, std::memory_order_release);
        throw;
      }
      State.store(mine | (leftOut ? kLeftOut : kWhole), std::memory_order_release);
      return;
    }
    while ((state & 3) == kGiving) {
      std::this_thread::yield();
      state = State.load(std::memory_order_acquire);
    }
    if ((state & 3) == kLeftOut) give();
  }
};

}  // namespace

// The synsets read, each with its names lower-cased and the base forms of
// the words of its gloss (and of its names of more than one word), worked
// out once however many valid words reach it; the gloss itself is not kept.
struct TRanking::TSynsetEntry {
  // The synset's pointers in 8 bytes each: tens of thousands of synsets are
  // kept, some with hundreds of pointers.
  struct TLink {
    std::uint32_t Offset = 0;
    std::uint8_t Pos = 0, Kind = 0, SourceWord = 0, TargetWord = 0;
    TSynsetRef Target() const { return {static_cast<TPartOfSpeech>(Pos), Offset}; }
    bool Is(TPointerKind kind) const { return Kind == static_cast<std::uint8_t>(kind); }
  };
  std::vector<TLink> Pointers;
  // The names lower-cased, in the synset's order; then views of them: the
  // names of one word, and of more (words apart by one space).
  std::vector<std::string> Lowered;
  std::vector<std::string_view> Names, Phrases;
  // Each once; they point into the ranking's table of base forms, whose
  // lists stay put.
  std::vector<const std::string*> GlossForms;
  // How far its names (and phrases), and its gloss forms, have been given
  // to the ranking's table of the forms that meanings reach (TReached).
  TGiven NamesGiven, GlossGiven;
};

struct TRanking::TSynsetCache {
  TSharedTable<std::uint64_t, TSynsetEntry> Synsets;
};

const TRanking::TSynsetEntry& TRanking::Synset(const TSynsetRef& ref) {
  thread_local TRecentAnswers<std::uint64_t, TSynsetEntry, 1024> recent;
  const std::uint64_t key = KeyOf(ref);
  return recent.Get(id_, key, key ^ key >> 29, [&]() -> const TSynsetEntry& { return MakeSynset(ref); });
}

const TRanking::TSynsetEntry& TRanking::MakeSynset(const TSynsetRef& ref) {
  return synsets_->Synsets.Get(KeyOf(ref), [&] {
    TSynsetEntry e;
    TLinkedSynset synset = lexicon_.ReadLinked(ref);
    e.Pointers.reserve(synset.Pointers.size());
    // A pointer's word places are two hex digits each, and the kinds few.
    for (const TPointer& p : synset.Pointers)
      e.Pointers.push_back({p.Target.Offset, static_cast<std::uint8_t>(p.Target.Pos), static_cast<std::uint8_t>(p.Kind),
                            static_cast<std::uint8_t>(p.SourceWord), static_cast<std::uint8_t>(p.TargetWord)});
    auto addForms = [&](std::string_view text) {
      ForEachToken(text, [&](const std::string& token, std::size_t, std::size_t) {
        for (const std::string& base : Bases(token)) e.GlossForms.push_back(&base);
      });
    };
    e.Lowered.reserve(synset.Words.size());
    for (const std::string& name : synset.Words) e.Lowered.push_back(Lower(name));
    for (const std::string& lower : e.Lowered) {
      if (lower.find(' ') == std::string::npos) {
        e.Names.push_back(lower);
      } else {
        addForms(lower);
        e.Phrases.push_back(lower);
      }
    }
    addForms(synset.Gloss);
    // In the forms' own order, not their addresses', which change from run
    // to run: the order decides between relations of equal weight, and so
    // what a line of the ranking says.
    const auto less = [](const std::string* a, const std::string* b) { return *a < *b; };
    const auto same = [](const std::string* a, const std::string* b) { return *a == *b; };
    std::sort(e.GlossForms.begin(), e.GlossForms.end(), less);
    e.GlossForms.erase(std::unique(e.GlossForms.begin(), e.GlossForms.end(), same), e.GlossForms.end());
    // Kept as long as the ranking: no room to spare.
    e.GlossForms.shrink_to_fit();
    e.Names.shrink_to_fit();
    e.Phrases.shrink_to_fit();
    return e;
  });
}

// What one valid word's meanings hold: each form with the closest relation
// that brought it, as a name and as a word of a gloss.
struct TRanking::TMeaningsOf {
  struct TSlot {
    bool HasName = false, HasGloss = false;
    TRelation Name, Gloss;
  };
  // Views of the synsets' names and of the table of base forms, which stay
  // put.
  std::pmr::unordered_map<std::string_view, TSlot> Forms;
  // Names of two words or more, lower-cased, words apart by one space.
  std::pmr::unordered_map<std::string_view, TRelation> Phrases;
  // The forms and the names of two words that the other sources give: each
  // with the sources that give it, and whether as a gloss (a dictd
  // database's) or as a link (the thesaurus's). Views of the ranking's
  // tables, which stay put.
  struct TExtra {
    std::string_view Source;
    bool Gloss = false;
    bool operator==(const TExtra&) const = default;
  };
  using TExtras = std::pmr::unordered_map<std::string_view, std::pmr::vector<TExtra>>;
  TExtras ExtraForms, ExtraPhrases;
  // Some source knows the word; WordNet does.
  bool Known = false;
  bool InWordNet = false;
  // Its own synsets (0) and their hypernyms, each with its steps up.
  std::pmr::vector<std::pair<std::uint64_t, int>> Ancestors;

  // Everything held comes from memory, let go of at once.
  explicit TMeaningsOf(std::pmr::memory_resource* memory)
      : Forms(memory), Phrases(memory), ExtraForms(memory), ExtraPhrases(memory), Ancestors(memory) {}

  void AddExtra(TExtras& to, std::string_view form, const TExtra& extra) {
    std::pmr::vector<TExtra>& held = to[form];
    if (std::find(held.begin(), held.end(), extra) == held.end()) held.push_back(extra);
  }

  static bool Better(const TRelation& a, const TRelation& b) { return Weight(a, true) > Weight(b, true); }
  void AddName(std::string_view form, const TRelation& r) {
    TSlot& slot = Forms[form];
    if (!slot.HasName || Better(r, slot.Name)) slot.Name = r, slot.HasName = true;
  }
  void AddGloss(std::string_view form, const TRelation& r) {
    TSlot& slot = Forms[form];
    if (!slot.HasGloss || Better(r, slot.Gloss)) slot.Gloss = r, slot.HasGloss = true;
  }
  void AddPhrase(std::string_view phrase, const TRelation& r) {
    const auto [it, added] = Phrases.emplace(phrase, r);
    if (!added && Better(r, it->second)) it->second = r;
  }
  // A synset's names and the words of its gloss. withGloss false: its
  // names alone, and those of two words or more only whole.
  void Visit(const TSynsetEntry& s, const TRelation& r, bool withGloss) {
    for (const std::string_view name : s.Names) AddName(name, r);
    for (const std::string_view phrase : s.Phrases) AddPhrase(phrase, r);
    if (!withGloss) return;
    TRelation inGloss = r;
    inGloss.InGloss = true;
    AddGlossOf(s, inGloss);
  }
  void AddGlossOf(const TSynsetEntry& s, const TRelation& inGloss) {
    for (const std::string* form : s.GlossForms) AddGloss(*form, inGloss);
  }
  void AddAncestor(std::uint64_t key, int level) { Ancestors.emplace_back(key, level); }
};

TRanking::TRanking(TLexicon& lexicon, std::string rarityFile, std::string rarityCacheDir, TMeaningSources* sources)
    : lexicon_(lexicon),
      rarityFile_(std::move(rarityFile)),
      rarityCacheDir_(std::move(rarityCacheDir)),
      sources_(sources),
      dictdGlosses_(std::make_unique<TSharedTable<std::string, TDictdGloss, TStringViewHash>>()),
      synsets_(std::make_unique<TSynsetCache>()),
      id_([] {
        static std::atomic<std::uint64_t> last{0};
        return ++last;
      }()) {}

TRanking::~TRanking() {
  // Loads under way read into the lexicon and the sources: they end first.
  if (loads_.joinable()) loads_.join();
}

int TRanking::SenseCount(const std::string& word) {
  thread_local TRecentAnswers<std::string, int, 256> recent;
  return recent.Get(id_, word, TStringViewHash{}(word),
                    [&]() -> const int& { return senseCounts_.Get(word, [&] { return lexicon_.SenseCount(word); }); });
}

// ---------------------------------------------------------------------------
// The stages of the ranking, in their order:
//   GatherEach     each valid word's meanings (Gather), whether the lexicon
//                  knows it, its tagged-sense count;
//   RunSpans       where each word's run lies in the passage;
//   ReadItems      the passage's words and phrases of two that some word's
//                  meanings reach (TPassageItems), each with its forms and
//                  their rarity;
//   ScoreClueWords each word's score from those items;
//   ScoreClueEnds  a gift from a word at the clue's ends (ClueEnds) that is
//                  a kind of the same thing;
//   ShapesOf       each run's shape among the passage's words;
//   Order          the order: runs inside a framing word last, known first,
//                  by score, then the tie-breaks.

std::vector<TSynsetRef> TRanking::Step(const std::vector<TSynsetRef>& from, TPointerKind kind, std::size_t max,
                                       std::pmr::unordered_set<std::uint64_t>& seen) {
  std::vector<TSynsetRef> next;
  for (const TSynsetRef& ref : from) {
    // The cache's entries stay put as it grows.
    for (const TSynsetEntry::TLink& p : Synset(ref).Pointers) {
      if (!p.Is(kind) || next.size() >= max || !seen.insert(KeyOf(p.Target())).second) continue;
      next.push_back(p.Target());
    }
  }
  return next;
}

// An adjective's similar and also-see neighbours and the forms derived from
// the word or it from, through the pointers of one of its own synsets.
template <typename Visitor>
void TRanking::WalkNeighbours(const TSynsetRef& ref, const std::string& lemma, Visitor& v) {
  const TSynsetEntry& self = Synset(ref);
  std::string readable = Lower(lemma);
  std::replace(readable.begin(), readable.end(), '_', ' ');
  for (const TSynsetEntry::TLink& p : self.Pointers) {
    // A pointer between words counts only from this word.
    if (p.SourceWord > 0 && self.Lowered[static_cast<std::size_t>(p.SourceWord - 1)] != readable) continue;
    if (p.Is(TPointerKind::SimilarTo) || p.Is(TPointerKind::AlsoSee)) {
      const TRelation::TKind kind = p.Is(TPointerKind::SimilarTo) ? TRelation::SimilarTo : TRelation::AlsoSee;
      v.Visit(Synset(p.Target()), {kind, 1, false}, true);
      continue;
    }
    if (!p.Is(TPointerKind::DerivationallyRelated)) continue;
    const TSynsetEntry& target = Synset(p.Target());
    const TRelation derived{TRelation::Derived, 1, false};
    if (p.TargetWord <= 0 || static_cast<std::size_t>(p.TargetWord) > target.Lowered.size()) {
      v.Visit(target, derived, true);
      continue;
    }
    // The one word the pointer names, and the synset's gloss.
    const std::string_view name = target.Lowered[static_cast<std::size_t>(p.TargetWord - 1)];
    if (name.find(' ') == std::string::npos) v.AddName(name, derived);
    else v.AddPhrase(name, derived);
    TRelation inGloss = derived;
    inGloss.InGloss = true;
    v.AddGlossOf(target, inGloss);
  }
}

template <typename Visitor>
void TRanking::Walk(const std::vector<std::pair<TSynsetRef, std::string>>& own, const TRankOptions& options,
                    std::pmr::memory_resource* memory, Visitor& v) {
  const bool further = options.Signals & kSignalFurtherOut;
  const bool clue = options.Signals & kSignalClueWords;
  std::vector<TSynsetRef> frontier;
  std::pmr::unordered_set<std::uint64_t> seen(memory);
  for (const auto& [ref, lemma] : own) {
    v.Visit(Synset(ref), {TRelation::Synonym, 0, false}, true);
    frontier.push_back(ref);
    if (seen.insert(KeyOf(ref)).second) v.AddAncestor(KeyOf(ref), 0);
  }
  std::vector<TSynsetRef> up = frontier;
  for (int level = 1; level <= (further ? 3 : 1); ++level) {
    up = Step(up, TPointerKind::Hypernym, kMaxUp, seen);
    for (const TSynsetRef& ref : up) {
      v.Visit(Synset(ref), {TRelation::Hypernym, level, false}, true);
      v.AddAncestor(KeyOf(ref), level);
    }
  }
  if (clue) {
    const std::vector<TSynsetRef> down = Step(frontier, TPointerKind::Hyponym, kMaxDown, seen);
    for (const TSynsetRef& ref : down) v.Visit(Synset(ref), {TRelation::Hyponym, 1, false}, false);
    if (down.size() <= kMaxDownForSecond)
      for (const TSynsetRef& ref : Step(down, TPointerKind::Hyponym, kMaxDown, seen))
        v.Visit(Synset(ref), {TRelation::Hyponym, 2, false}, false);
  }
  if (further)
    for (const auto& [ref, lemma] : own) WalkNeighbours(ref, lemma, v);
}

void TRanking::Gather(const std::string& word, const TRankOptions& options, TMeaningsOf& m) {
  const std::vector<std::pair<TSynsetRef, std::string>> own = lexicon_.SenseSynsets(word);
  Walk(own, options, m.Forms.get_allocator().resource(), m);
  // The word does not match itself: its base forms are the lemmas that
  // gave its senses.
  for (const auto& [ref, lemma] : own) {
    m.Forms.erase(lemma);
    std::string readable = lemma;
    std::replace(readable.begin(), readable.end(), '_', ' ');
    m.Phrases.erase(readable);
  }
  m.Forms.erase(word);
  m.InWordNet = !own.empty();
  m.Known = m.InWordNet;
  if (sources_)
    m.Known = ForEachExtra(word, options,
                           [&](std::string_view form, bool phrase, std::string_view source, bool gloss) {
                             m.AddExtra(phrase ? m.ExtraPhrases : m.ExtraForms, form, {source, gloss});
                           }) ||
              m.Known;
}

// A dictd database's gloss of a word: the base forms of the first words of
// its entries (those of the word's own, else of its first base form that
// has some).
struct TRanking::TDictdGloss {
  bool Has = false;
  std::vector<const std::string*> Forms;
};

const TRanking::TDictdGloss& TRanking::DictdGloss(TDictdDatabase& db, const std::string& word) {
  return dictdGlosses_->Get(db.Name() + '\n' + word, [&] {
    TDictdGloss gloss;
    const std::vector<TDictdEntry> entries = TMeaningSources::OwnEntries(db, word, &lexicon_);
    gloss.Has = !entries.empty();
    std::size_t words = 0;
    for (const TDictdEntry& entry : entries) {
      if (words >= kDictdGlossWords) break;
      const std::string text = ::DictdGloss(entry.Text, kDictdGlossWords - words);
      ForEachToken(text, [&](const std::string& token, std::size_t, std::size_t) {
        for (const std::string& base : Bases(token)) gloss.Forms.push_back(&base);
      });
      words += static_cast<std::size_t>(std::count(text.begin(), text.end(), ' ')) + !text.empty();
    }
    const auto less = [](const std::string* a, const std::string* b) { return *a < *b; };
    const auto same = [](const std::string* a, const std::string* b) { return *a == *b; };
    std::sort(gloss.Forms.begin(), gloss.Forms.end(), less);
    gloss.Forms.erase(std::unique(gloss.Forms.begin(), gloss.Forms.end(), same), gloss.Forms.end());
    gloss.Forms.shrink_to_fit();
    return gloss;
  });
}

std::vector<std::string_view> TRanking::ThesaurusLinks(const std::string& word) {
  TThesaurus& thesaurus = *sources_->Thesaurus();
  std::vector<std::string_view> links = thesaurus.SynonymViews(word);
  for (std::string form : Bases(word)) {
    std::replace(form.begin(), form.end(), '_', ' ');
    if (form == word) continue;
    for (const std::string_view link : thesaurus.SynonymViews(form))
      if (std::find(links.begin(), links.end(), link) == links.end()) links.push_back(link);
  }
  return links;
}

template <typename Add>
bool TRanking::ForEachExtra(const std::string& word, const TRankOptions& options, Add&& add) {
  bool known = false;
  // The word and its base forms do not match themselves.
  std::vector<std::string> self = {word};
  for (std::string form : Bases(word)) {
    std::replace(form.begin(), form.end(), '_', ' ');
    self.push_back(std::move(form));
  }
  const auto isSelf = [&](std::string_view form) { return std::find(self.begin(), self.end(), form) != self.end(); };
  if (options.Signals & kSignalDictdGlosses)
    for (const std::unique_ptr<TDictdDatabase>& db : sources_->Dictionaries()) {
      const TDictdGloss& gloss = DictdGloss(*db, word);
      known = known || gloss.Has;
      for (const std::string* form : gloss.Forms)
        if (!isSelf(*form)) add(*form, false, db->Name(), true);
    }
  if ((options.Signals & kSignalThesaurus) && sources_->Thesaurus()) {
    const std::vector<std::string_view> links = ThesaurusLinks(word);
    known = known || !links.empty();
    for (const std::string_view link : links)
      if (!isSelf(link)) add(link, link.find(' ') != std::string::npos, kSourceThesaurus, false);
  }
  return known;
}

namespace {

// A word's hash: FNV-1a over its bytes, its high half mixed with its low.
std::uint64_t HashOf(std::string_view word) {
  std::uint64_t h = 0xcbf29ce484222325;
  for (const char c : word) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  return h ^ (h << 32) * 0x9e3779b97f4a7c15;
}

// Two bits a word in a table of 2^21, set by many threads at once: a word
// whose bits are not both set was never added, so that most of a long
// passage's words are told apart from the forms without a look-up of the
// set itself.
class TWordSketch {
 public:
  TWordSketch() : bits_(new std::atomic<std::uint64_t>[kWords]()) {}
  void Add(std::string_view word) { AddHash(HashOf(word)); }
  bool MayHold(std::string_view word) const { return MayHoldHash(HashOf(word)); }
  // The same by the word's HashOf, for a word asked of more than one.
  void AddHash(std::uint64_t h) {
    for (const std::size_t b : {h & kMask, (h >> 32) & kMask})
      if ((bits_[b / 64].load(std::memory_order_relaxed) >> (b % 64) & 1) == 0)
        bits_[b / 64].fetch_or(std::uint64_t{1} << (b % 64), std::memory_order_relaxed);
  }
  bool MayHoldHash(std::uint64_t h) const {
    for (const std::size_t b : {h & kMask, (h >> 32) & kMask})
      if ((bits_[b / 64].load(std::memory_order_relaxed) >> (b % 64) & 1) == 0) return false;
    return true;
  }

 private:
  static constexpr std::size_t kBits = std::size_t{1} << 21, kMask = kBits - 1, kWords = kBits / 64;
  std::unique_ptr<std::atomic<std::uint64_t>[]> bits_;
};

}  // namespace

// The forms and the names of two words that some word's meanings hold;
// views of the synsets' names and of the table of base forms, which stay
// put. The threads of GatherEach add to one of each.
struct TRanking::TReached {
  TSharedSet<std::string_view> Forms, Phrases, PhraseHeads;
  // Every form and phrase head added, for a first test.
  TWordSketch Sketch;
  // The ranking's own number, for which the synsets' forms are given
  // (TSynsetEntry's NamesGiven, GlossGiven).
  const std::uint32_t Id = NextId();

  // Below 2^30 (TGiven keeps it in 30 bits), never 0.
  static std::uint32_t NextId() {
    static std::atomic<std::uint32_t> last{0};
    return ++last % ((std::uint32_t{1} << 30) - 1) + 1;
  }
  void AddPhrase(std::string_view phrase) {
    // Two words only: the passage's phrases are of two.
    const std::size_t space = phrase.find(' ');
    if (phrase.find(' ', space + 1) != std::string::npos) return;
    if (AddedLately(phrase, 1)) return;
    Phrases.Insert(phrase);
    PhraseHeads.Insert(phrase.substr(0, space));
    Sketch.Add(phrase.substr(0, space));
  }
  // A form, into Forms by the thread's batch.
  void AddForm(std::string_view form, TSharedSet<std::string_view>::TBatch& batch) {
    if (AddedLately(form, 0)) return;
    batch.Insert(form);
    Sketch.Add(form);
  }

 private:
  // Whether this thread added the form (kind 0) or phrase (1) to this
  // ranking lately; it is noted as added now. The same common forms come
  // from many glosses, and each would otherwise take its shard's lock.
  bool AddedLately(std::string_view text, int kind) {
    constexpr std::size_t kSlots = 512;
    thread_local std::uint32_t owner = 0;
    thread_local std::array<std::string_view, 2 * kSlots> slots;
    if (owner != Id) {
      slots.fill({});
      owner = Id;
    }
    std::string_view& slot = slots[kind * kSlots + std::hash<std::string_view>{}(text) % kSlots];
    if (slot == text && slot.data()) return true;
    slot = text;
    return false;
  }
};

namespace {

// Threads for so many words: one for every eight at most, and the cores
// the process may use unless told. A word's meanings take a quarter of a
// millisecond or so to gather the first time: eight are worth a thread.
unsigned ThreadsFor(const TRankOptions& options, std::size_t words) {
  constexpr std::size_t kWordsEach = 8;
  const std::size_t wanted = options.Threads ? options.Threads : UsableCores();
  return static_cast<unsigned>(std::max<std::size_t>(1, std::min(wanted, words / kWordsEach)));
}

}  // namespace

// What one word's walk adds to the forms and phrases that the meanings
// reach (TReached): each synset's names and gloss forms the first time some
// word reaches it, but for the word's own lemmas and itself.
struct TRanking::TReach {
  using TOwn = std::vector<std::pair<TSynsetRef, std::string>>;

  TReached& Reached;
  TSharedSet<std::string_view>::TBatch& Batch;
  const bool Clue;
  const TOwn& Own;
  const std::string& Word;
  // The lemmas of two words or more, spaces for underscores.
  std::vector<std::string> OwnPhrases;

  TReach(TReached& reached, TSharedSet<std::string_view>::TBatch& batch, bool clue, const TOwn& own,
         const std::string& word)
      : Reached(reached), Batch(batch), Clue(clue), Own(own), Word(word) {
    for (const auto& [ref, lemma] : own) {
      if (lemma.find('_') == std::string::npos) continue;
      std::string readable = lemma;
      std::replace(readable.begin(), readable.end(), '_', ' ');
      OwnPhrases.push_back(std::move(readable));
    }
  }
  // The word's meanings leave out its own lemmas and itself.
  bool IsOwn(std::string_view form) const {
    if (form == Word) return true;
    for (const auto& [ref, lemma] : Own)
      if (form == lemma) return true;
    return false;
  }
  bool IsOwnPhrase(std::string_view phrase) const {
    return std::find(OwnPhrases.begin(), OwnPhrases.end(), phrase) != OwnPhrases.end();
  }
  void Visit(const TSynsetEntry& s, const TRelation&, bool withGloss) {
    s.NamesGiven.To(Reached.Id, [&] {
      bool leftOut = false;
      for (const std::string_view name : s.Names) {
        if (IsOwn(name)) leftOut = true;
        else Reached.AddForm(name, Batch);
      }
      if (Clue)
        for (const std::string_view phrase : s.Phrases) {
          if (IsOwnPhrase(phrase)) leftOut = true;
          else Reached.AddPhrase(phrase);
        }
      return leftOut;
    });
    if (withGloss) AddGlossOf(s, {});
  }
  void AddGlossOf(const TSynsetEntry& s, const TRelation&) {
    s.GlossGiven.To(Reached.Id, [&] {
      bool leftOut = false;
      for (const std::string* form : s.GlossForms) {
        if (IsOwn(*form)) leftOut = true;
        else Reached.AddForm(*form, Batch);
      }
      return leftOut;
    });
  }
  void AddName(std::string_view name, const TRelation&) {
    if (!IsOwn(name)) Reached.AddForm(name, Batch);
  }
  void AddPhrase(std::string_view phrase, const TRelation&) {
    if (Clue && !IsOwnPhrase(phrase)) Reached.AddPhrase(phrase);
  }
  void AddAncestor(std::uint64_t, int) {}
};

// Each word's meanings are held only while they are read: a long passage
// has tens of thousands of valid words. Nor are they held here: what the
// passage's items need is only the forms that some word's meanings reach,
// and each synset's forms are given the first time a word reaches it. A
// word's own lemmas are no forms of its meanings: those are left out, and
// a synset that lost some so is given again by each word that reaches it
// later, so that a form is added exactly when some word reaches it that it
// is not the own of (a framing word among them frames the passage words of
// which it is a form, TPassageItems::Prepare).
void TRanking::GatherEach(const std::vector<std::string>& words, const TRankOptions& options, TThreadCrew& crew,
                          std::vector<TRankedWord>& ranked, TReached& reached, TBasesOf& bases) {
  const bool clue = options.Signals & kSignalClueWords;
  using TOwn = TReach::TOwn;
  // In the words' alphabetical order, a stretch a thread at a time: a dictd
  // database's entries stand in that order, so that each chunk of its text
  // is inflated once or so.
  std::vector<std::size_t> order(words.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return words[a] < words[b]; });
  // Each thread's forms go to the set a batch at a time.
  std::vector<TSharedSet<std::string_view>::TBatch> batches(crew.Size(),
                                                            TSharedSet<std::string_view>::TBatch(reached.Forms));
  const auto gatherOne = [&](std::size_t i, unsigned t) {
    const std::size_t place = order[i];
    TRankedWord& r = ranked[place];
    r.Word = words[place];
    r.FirstPlace = place;
    const TOwn own = lexicon_.SenseSynsets(r.Word);
    TReach reach{reached, batches[t], clue, own, r.Word};
    Walk(own, options, std::pmr::get_default_resource(), reach);
    r.InWordNet = !own.empty();
    r.Known = r.InWordNet;
    if (sources_)
      r.Known = ForEachExtra(r.Word, options,
                             [&](std::string_view form, bool phrase, std::string_view, bool) {
                               if (!phrase) reached.AddForm(form, batches[t]);
                               else if (clue) reached.AddPhrase(form);
                             }) ||
                r.Known;
    // The word's base forms, for RankedForms, found here on the crew.
    if (options.Signals & kSignalClueWordItself) bases[place] = &Bases(Lower(r.Word));
    if (r.InWordNet) r.TaggedCount = lexicon_.TaggedSenseCount(r.Word);
  };
  crew.ForEachInStretches(words.size(), std::clamp<std::size_t>(words.size() / (4 * crew.Size()), 1, kGatherStretch),
                          gatherOne);
  crew.ForEach(batches.size(), [&](std::size_t t) { batches[t].Flush(); });
}

namespace {

// A passage word, or two words that stand together and together name
// something of the meanings.
struct TItem {
  std::string Text;
  // Its first and last occurrence: bytes [first, end) of the passage.
  std::size_t First = 0, FirstEnd = 0, Last = 0, LastEnd = 0;
};

// Each form that a meaning holds: the items that hold it, each with its
// rarity, in the order they were added. Added to one at a time, then
// settled once before it is asked: one open table of the forms, each with
// its stretch of one array of entries, not a node and a vector for each.
class TItemsByForm {
 public:
  using TEntry = std::pair<std::size_t, double>;

  void Add(std::string_view form, std::size_t item, double rarity) { added_.push_back({form, {item, rarity}}); }

  void Settle() {
    std::size_t room = 16;
    while (room < 2 * added_.size()) room *= 2;
    slots_.assign(room, TSlot{});
    // Each entry's form's slot, then how many entries each form has.
    std::vector<std::uint32_t> slotOf(added_.size());
    for (std::size_t i = 0; i < added_.size(); ++i) {
      const std::size_t at = SlotOf(added_[i].first);
      if (slots_[at].Form.data() == nullptr) slots_[at].Form = added_[i].first;
      ++slots_[at].End;
      slotOf[i] = static_cast<std::uint32_t>(at);
    }
    std::uint32_t at = 0;
    for (TSlot& slot : slots_) {
      slot.Begin = at;
      at += slot.End;
      slot.End = slot.Begin;
    }
    entries_.resize(added_.size());
    for (std::size_t i = 0; i < added_.size(); ++i) entries_[slots_[slotOf[i]].End++] = added_[i].second;
    std::vector<std::pair<std::string_view, TEntry>>().swap(added_);
  }

  // The entries of form, once settled; none when no item holds it.
  std::span<const TEntry> Find(std::string_view form) const {
    if (slots_.empty()) return {};
    const TSlot& slot = slots_[SlotOf(form)];
    return std::span<const TEntry>(entries_).subspan(slot.Begin, slot.End - slot.Begin);
  }

 private:
  struct TSlot {
    std::string_view Form;
    std::uint32_t Begin = 0, End = 0;
  };
  // The slot that holds form, or the free one where it would stand.
  std::size_t SlotOf(std::string_view form) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(HashOf(form)) & mask;
    while (slots_[at].Form.data() != nullptr && slots_[at].Form != form) at = (at + 1) & mask;
    return at;
  }

  std::vector<std::pair<std::string_view, TEntry>> added_;
  std::vector<TSlot> slots_;
  std::vector<TEntry> entries_;
};

bool Overlaps(std::size_t low, std::size_t high, std::size_t first, std::size_t end) {
  return first <= high && low < end;
}

// A word's run: its lowest and highest byte in the passage; {1, 0} when
// not known.
using TSpan = std::pair<std::size_t, std::size_t>;

// Where each word's run starts in the cleaned, reversed text: starts when
// given for each, else the first place the word stands there, reversed
// reading first.
std::vector<std::size_t> RunStarts(std::string_view passage, const std::vector<std::string>& words,
                                   const std::vector<std::size_t>& starts, TSeparators separators) {
  if (starts.size() == words.size()) return starts;
  std::vector<std::size_t> runStart(words.size(), std::string::npos);
  const std::string lower = Lower(CleanReversed(passage, separators));
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string w = Lower(words[i]);
    std::size_t at = lower.find(w);
    if (at == std::string::npos) at = lower.find(std::string(w.rbegin(), w.rend()));
    runStart[i] = at;
  }
  return runStart;
}

// Each word's run in the passage's bytes.
std::vector<TSpan> RunSpans(std::string_view passage, const std::vector<std::string>& words,
                            const std::vector<std::size_t>& starts, TSeparators separators) {
  std::vector<TSpan> spans(words.size(), {1, 0});
  if (words.empty()) return spans;
  std::size_t cleanLength = 0;
  for (const char c : passage) cleanLength += !IsSeparatorIn(separators, c);
  const std::vector<std::size_t> runStart = RunStarts(passage, words, starts, separators);
  // The places asked of the cleaned text, in order: one walk.
  std::vector<std::pair<std::size_t, std::size_t>> asks;  // (clean index, 2 * word + end)
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::size_t n = words[i].size();
    if (runStart[i] == std::string::npos || n == 0 || runStart[i] > cleanLength || n > cleanLength - runStart[i])
      continue;
    asks.emplace_back(runStart[i], 2 * i);
    asks.emplace_back(runStart[i] + n - 1, 2 * i + 1);
  }
  std::sort(asks.begin(), asks.end());
  if (!asks.empty()) {
    TCleanOrigin origin(passage, separators);
    for (const auto& [index, which] : asks) {
      const std::size_t byte = origin.At(index);
      // The cleaned text is reversed: the run's start is its highest byte.
      if (which % 2 == 0) spans[which / 2].second = byte;
      else spans[which / 2].first = byte;
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i)
    if (runStart[i] == std::string::npos || spans[i].first > spans[i].second) spans[i] = {1, 0};
  return spans;
}

}  // namespace

// The passage's content words, and the phrases of two, each with those of
// its forms that some word's meanings hold. Every form there is one the
// index holds (or a word it lacks), so a passage word's possible base forms
// by the exception lists and the detachment rules, looked up once for each
// word met, find exactly the base forms that count for it. A word framed by
// its base form ("letters") is left out.
struct TRanking::TPassageItems {
  std::vector<TItem> Items;
  // Each form that a meaning holds: the items that hold it, with their
  // rarity.
  TItemsByForm ByForm;

  // The passage's words, each once, that may be a clue word of a ranked
  // word (PutClueWordsLast): one of their possible base forms is one of
  // ranked (lower-cased words and their base forms), when given.
  std::vector<std::string_view> MayBeClueWords;

  TPassageItems(TRanking& ranking, const TReached& reached, bool clue, bool reversal)
      : ranking_(ranking),
        clue_(clue),
        reversal_(reversal),
        sketch_(reached.Sketch),
        phraseHeads_(reached.PhraseHeads),
        everyPhrase_(reached.Phrases),
        everyForm_(reached.Forms) {}

  // The words of text (the passage lower-cased), each once: the first step
  // of Read, which needs no meaning. A piece a thread at a time, each
  // piece's tokens are found and sorted by shard side by side, then each
  // shard takes its tokens, in the passage's order, side by side; on at
  // most kReadThreads of threads.
  void ReadWords(std::string_view text, unsigned threads) {
    struct TToken {
      std::uint64_t First, Size, Hash;
    };
    const std::vector<std::size_t> cuts = CutPieces(text);
    const std::size_t pieces = cuts.size() - 1;
    TThreadCrew crew(static_cast<unsigned>(std::clamp<std::size_t>(pieces, 1, std::min(threads, kReadThreads))));
    const std::size_t batch = crew.Size();
    std::vector<std::array<std::vector<TToken>, kShards>> found(std::min(batch, pieces));
    for (std::size_t from = 0; from < pieces; from += batch) {
      const std::size_t to = std::min(pieces, from + batch);
      crew.ForEach(to - from, [&](std::size_t k) {
        for (std::vector<TToken>& tokens : found[k]) tokens.clear();
        const std::size_t at = cuts[from + k];
        ForEachTokenPlace(text.substr(at, cuts[from + k + 1] - at), [&](std::size_t first, std::size_t end) {
          const std::uint64_t hash = HashOf(text.substr(at + first, end - first));
          found[k][ShardOf(hash)].push_back({at + first, end - first, hash});
        });
      });
      crew.ForEach(kShards, [&](std::size_t shard) {
        for (std::size_t k = 0; k < to - from; ++k)
          for (const TToken& t : found[k][shard])
            AddWordOf(static_cast<unsigned>(shard), text.substr(t.First, t.Size), t.Hash);
      });
    }
    wordsRead_ = true;
  }

  // The passage's words and what each stands for, once Read has made the
  // items of them: the scoring reads the items alone.
  void LetGoOfWords() {
    for (TShard& shard : shards_) shard = TShard();
    std::vector<std::vector<TForm>>().swap(pools_);
    std::vector<std::string_view>().swap(MayBeClueWords);
  }

  // Each word of text (the passage lower-cased), in order: its words found
  // once each, what each stands for worked out on the crew, then the items
  // made in the passage's order. owner, when given, holds text, and its
  // pages are let go as they are read: nothing reads text after Read.
  void Read(std::string_view text, TThreadCrew& crew, const TFormSet* ranked, std::string* owner) {
    if (!wordsRead_) ReadWords(text, crew.Size());
    ranking_.LoadRarities();
    pools_.resize(crew.Size());
    TWordSketch rankedSketch;
    if (ranked) ranked->ForEach([&](std::string_view form) { rankedSketch.Add(form); });
    // The shards' words one after another: where each shard's begin.
    std::array<std::size_t, kShards + 1> begins{};
    for (unsigned shard = 0; shard < kShards; ++shard) begins[shard + 1] = begins[shard] + shards_[shard].Words.size();
    crew.ForEachInStretches(begins[kShards], 256, [&](std::size_t i, unsigned t) {
      const auto shard = static_cast<unsigned>(std::upper_bound(begins.begin(), begins.end(), i) - begins.begin() - 1);
      TWord& w = shards_[shard].Words[i - begins[shard]];
      Prepare(w, shards_[shard].TextOf(w), ranked, rankedSketch, t);
    });
    // Each word with forms makes one item: room for them at once, since a
    // long passage's items are many and a vector grown step by step holds
    // its old room beside the new while it moves.
    std::size_t withForms = 0;
    for (const TShard& shard : shards_)
      for (const TWord& w : shard.Words) {
        if (w.MayBeClueWord) MayBeClueWords.push_back(shard.TextOf(w));
        withForms += w.Count != 0;
      }
    Items.reserve(Items.size() + withForms);
    // The tokens that make or meet an item, found piece by piece on the
    // crew (which only reads the table), then taken in the passage's order;
    // a piece a thread at a time, so that what is met is held for those
    // pieces only, not for the whole passage.
    const std::vector<std::size_t> cuts = CutPieces(text, crew.Size());
    const std::size_t pieces = cuts.size() - 1, batch = crew.Size();
    std::size_t letGo = 0;
    for (std::size_t from = 0; from < pieces; from += batch) {
      const std::size_t to = std::min(pieces, from + batch);
      for (const std::vector<TMet>& piece : FindMet(text, cuts, from, to, crew))
        for (const TMet& m : piece) {
          // A phrase: two tokens apart by spaces or a hyphen alone.
          bool together = m.PreviousEnd != kNone && m.First > m.PreviousEnd;
          for (std::size_t k = m.PreviousEnd; together && k < m.First; ++k) together = text[k] == ' ' || text[k] == '-';
          if (clue_ && together && m.PreviousIsHead) {
            previous_ = text.substr(m.PreviousFirst, m.PreviousEnd - m.PreviousFirst);
            previousFirst_ = m.PreviousFirst;
            AddPhrases(text.substr(m.First, m.End - m.First), m.End);
          }
          AddWord(Word(m.Word), text.substr(m.First, m.End - m.First), m.First, m.End);
        }
      if (!owner) continue;
      // The next pieces read back to the token before them, at most.
      std::size_t keep = cuts[to];
      while (keep > letGo && !IsAsciiLetter(text[keep - 1])) --keep;
      while (keep > letGo && IsAsciiLetter(text[keep - 1])) --keep;
      LetGoOfPages(owner->data() + letGo, keep - letGo);
      letGo = keep;
    }
    ByForm.Settle();
  }

 private:
  static constexpr std::size_t kNone = std::string::npos;

  static constexpr std::uint32_t kNoItem = ~std::uint32_t{0}, kNoWord = ~std::uint32_t{0};
  static constexpr std::uint64_t kNoSlot = ~std::uint64_t{0}, kHashHalf = ~std::uint64_t{kNoWord};
  // The shards of the passage's words, and the threads that read them.
  static constexpr unsigned kShardBits = 5, kShards = 1u << kShardBits, kReadThreads = 8;

  // A possible base form of a passage word that some meaning holds, and
  // its rarity.
  struct TForm {
    std::string_view Text;
    double Rarity;
  };

  // A word of the passage, and what it stands for; a long passage has
  // hundreds of thousands.
  // 24 bytes: the shards of a passage of 100 MB hold most of a million.
  struct TWord {
    // Its letters: TextSize bytes of texts_ from TextAt.
    std::uint64_t TextAt = 0;
    std::uint32_t TextSize = 0;
    // Its possible base forms that some meaning holds, when none of them is
    // a framing or stop word: Count views of those from Begin in the pool of
    // the thread that prepared it (a word has a few dozen forms at most).
    std::uint32_t Begin = 0;
    // Its item once met, or kNoItem when it scores for no word.
    std::uint32_t Item = kNoItem;
    std::uint16_t Pool = 0;
    std::uint16_t Count : 13 = 0;
    // The first word of a phrase that some meaning holds.
    bool IsHead : 1 = false;
    bool MayBeClueWord : 1 = false;
    bool Met : 1 = false;
  };

  // The words whose hashes fall to one shard, and an open table of where
  // each stands among them: its slots each a word's hash in its high half
  // and its place in the low (kNoSlot for none), at most half of them full.
  // A long passage has hundreds of thousands of words, and a node of a hash
  // map for each costs more than the word; the hash kept tells most other
  // words apart without reading them. Its words' letters are copied once
  // each, one after another, so that the passage read may be let go while
  // they are still told apart.
  struct TShard {
    std::vector<TWord> Words;
    std::vector<std::uint64_t> Slots;
    std::string Texts;

    std::string_view TextOf(const TWord& w) const { return std::string_view(Texts).substr(w.TextAt, w.TextSize); }

    // Where token, of the given hash's high half, stands; it is there.
    std::size_t Find(std::string_view token, std::uint64_t hash) const {
      const std::size_t mask = Slots.size() - 1;
      for (std::size_t at = static_cast<std::size_t>(hash >> 32) & mask;; at = (at + 1) & mask)
        if ((Slots[at] & kHashHalf) == hash) {
          const std::uint32_t place = static_cast<std::uint32_t>(Slots[at]);
          if (TextOf(Words[place]) == token) return place;
        }
    }

    // Token added when it is not there.
    void Add(std::string_view token, std::uint64_t hash) {
      // Its letters' count is kept in 32 bits.
      if (token.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("A word of the passage is too long to rank");
      if (2 * (Words.size() + 1) > Slots.size()) Grow();
      const std::size_t mask = Slots.size() - 1;
      std::size_t at = static_cast<std::size_t>(hash >> 32) & mask;
      for (; Slots[at] != kNoSlot; at = (at + 1) & mask)
        if ((Slots[at] & kHashHalf) == hash && TextOf(Words[static_cast<std::uint32_t>(Slots[at])]) == token) return;
      Slots[at] = hash | Words.size();
      Words.emplace_back();
      Words.back().TextAt = Texts.size();
      Words.back().TextSize = static_cast<std::uint32_t>(token.size());
      Texts.append(token);
    }

    // The table twice as large, each word's slot found again from its hash.
    void Grow() {
      std::vector<std::uint64_t> slots(std::max<std::size_t>(64, 2 * Slots.size()), kNoSlot);
      const std::size_t mask = slots.size() - 1;
      for (const std::uint64_t slot : Slots) {
        if (slot == kNoSlot) continue;
        std::size_t at = static_cast<std::size_t>(slot >> 32) & mask;
        while (slots[at] != kNoSlot) at = (at + 1) & mask;
        slots[at] = slot;
      }
      Slots = std::move(slots);
    }
  };

  // A token that may make or meet an item: its word holds a form that some
  // meaning holds, or the token before it (kNone for none) heads a phrase.
  struct TMet {
    std::uint32_t Word;
    bool PreviousIsHead;
    std::size_t First, End, PreviousFirst, PreviousEnd;
  };

  // Where text is cut into pieces of about 64 KiB, each cut where no letter
  // stands: the first piece's start, then each piece's end. More than one
  // piece come in a multiple of threads, so that no thread of a crew of so
  // many reads the last of them alone.
  static std::vector<std::size_t> CutPieces(std::string_view text, std::size_t threads = 1) {
    constexpr std::size_t kPieceBytes = 64 * 1024;
    std::size_t pieces = std::max<std::size_t>(1, text.size() / kPieceBytes);
    if (pieces > 1) pieces = (pieces + threads - 1) / threads * threads;
    std::vector<std::size_t> cuts(pieces + 1, text.size());
    cuts[0] = 0;
    for (std::size_t c = 1; c < pieces; ++c) {
      std::size_t at = std::max(cuts[c - 1], c * text.size() / pieces);
      while (at < text.size() && IsAsciiLetter(text[at])) ++at;
      cuts[c] = at;
    }
    return cuts;
  }

  // The tokens of the pieces [from, to) of text that may make or meet an
  // item, in the passage's order: a list for each piece, read on the crew.
  std::vector<std::vector<TMet>> FindMet(std::string_view text, const std::vector<std::size_t>& cuts, std::size_t from,
                                         std::size_t to, TThreadCrew& crew) const {
    std::vector<std::vector<TMet>> met(to - from);
    crew.ForEachInStretches(to - from, 1, [&](std::size_t k, unsigned) {
      const std::size_t c = from + k;
      // The token before the piece: back over what is no letter, then over
      // the letters.
      std::size_t previousFirst = cuts[c], previousEnd = kNone;
      bool previousIsHead = false;
      std::size_t back = cuts[c];
      while (back > 0 && !IsAsciiLetter(text[back - 1])) --back;
      if (back > 0) {
        previousEnd = back;
        while (back > 0 && IsAsciiLetter(text[back - 1])) --back;
        previousFirst = back;
        previousIsHead = Word(WordOf(text.substr(back, previousEnd - back))).IsHead;
      }
      ForEachTokenPlace(text.substr(cuts[c], cuts[c + 1] - cuts[c]), [&](std::size_t first, std::size_t end) {
        first += cuts[c];
        end += cuts[c];
        const std::string_view token = text.substr(first, end - first);
        // Most tokens neither make an item nor head a phrase, and are told
        // so by the sketch of those that do, without a look-up of the table.
        bool isHead = false;
        if ((clue_ && previousIsHead) || metSketch_.MayHold(token)) {
          const std::uint32_t word = WordOf(token);
          const TWord& w = Word(word);
          if (w.Count != 0 || (clue_ && previousIsHead))
            met[k].push_back({word, previousIsHead, first, end, previousFirst, previousEnd});
          isHead = w.IsHead;
        }
        previousFirst = first;
        previousEnd = end;
        previousIsHead = isHead;
      });
    });
    return met;
  }

  // A word's number: its place in its shard, then the shard's.
  static unsigned ShardOf(std::uint64_t hash) {
    return static_cast<unsigned>(hash >> (32 - kShardBits)) & (kShards - 1);
  }
  TWord& Word(std::uint32_t word) { return shards_[word & (kShards - 1)].Words[word >> kShardBits]; }
  const TWord& Word(std::uint32_t word) const { return shards_[word & (kShards - 1)].Words[word >> kShardBits]; }

  // The number of token, which some shard holds.
  std::uint32_t WordOf(std::string_view token) const {
    const std::uint64_t hash = HashOf(token);
    const unsigned shard = ShardOf(hash);
    return static_cast<std::uint32_t>(shards_[shard].Find(token, hash & kHashHalf) << kShardBits) | shard;
  }

  // A shard's words are added by one thread at a time.
  void AddWordOf(unsigned shard, std::string_view token, std::uint64_t hash) {
    shards_[shard].Add(token, hash & kHashHalf);
  }
  // Most forms tried are none of a meaning's, and fail the sketches; the
  // token is asked whether it is a framing word only once a form passes.
  void Prepare(TWord& w, std::string_view token, const TFormSet* ranked, const TWordSketch& rankedSketch, unsigned t) {
    const std::uint64_t tokenHash = HashOf(token);
    w.IsHead = sketch_.MayHoldHash(tokenHash) && phraseHeads_.Find(token) != nullptr;
    enum { kNotAsked, kAnItem, kNotAnItem } item = kNotAsked;
    // The token's possible base forms that some meaning holds: every form
    // of which it is an inflection. Most words of a long passage have none.
    std::vector<TForm>& pool = pools_[t];
    const std::size_t begin = pool.size();
    bool framed = false;
    ranking_.lexicon_.ForEachPossibleBaseForm(token, [&](std::string_view form) {
      const std::uint64_t hash = HashOf(form);
      if (ranked && !w.MayBeClueWord && rankedSketch.MayHoldHash(hash) && ranked->Find(form)) w.MayBeClueWord = true;
      if (item == kNotAnItem || !sketch_.MayHoldHash(hash)) return;
      if (item == kNotAsked) item = token.size() >= 2 && !IsFramingOrStopWord(token, reversal_) ? kAnItem : kNotAnItem;
      if (item == kNotAnItem) return;
      const std::string_view* held = everyForm_.Find(form);
      if (!held) return;
      framed = framed || IsFramingOrStopWord(form, reversal_);
      if (std::none_of(pool.begin() + static_cast<std::ptrdiff_t>(begin), pool.end(),
                       [&](const TForm& f) { return f.Text == *held; }))
        pool.push_back({*held, 0});
    });
    if (framed) pool.resize(begin);
    // Their rarities here, on the crew, not as the items are made in the
    // passage's order: each is a search of the rarity table.
    for (std::size_t i = begin; i < pool.size(); ++i) pool[i].Rarity = ranking_.rarity_.Rarity(pool[i].Text);
    w.Begin = static_cast<std::uint32_t>(begin);
    w.Count = static_cast<std::uint16_t>(pool.size() - begin) & 0x1fff;
    w.Pool = static_cast<std::uint16_t>(t);
    if (w.Count != 0 || w.IsHead) metSketch_.AddHash(tokenHash);
  }

  // The phrases of the previous token and this one that a meaning holds.
  void AddPhrases(std::string_view token, std::size_t end) {
    ranking_.lexicon_.ForEachPossibleBaseForm(token, [&](std::string_view form) {
      phrase_.assign(previous_);
      phrase_ += ' ';
      phrase_.append(form);
      const std::string_view* held = everyPhrase_.Find(phrase_);
      if (!held) return;
      std::string whole(previous_);
      whole += ' ';
      whole.append(token);
      const auto [at, isNew] = phraseOf_.emplace(whole, Items.size());
      if (!isNew) {
        Items[at->second].Last = previousFirst_;
        Items[at->second].LastEnd = end;
        return;
      }
      Items.push_back({whole, previousFirst_, end, previousFirst_, end});
      double rarity = 0;
      for (const std::string& base : ranking_.Bases(std::string(previous_)))
        rarity = std::max(rarity, ranking_.Rarity(base));
      rarity = std::max(rarity, ranking_.Rarity(std::string(form)));
      ByForm.Add(*held, at->second, rarity);
    });
  }

  // The word as an item, when some meaning holds one of its forms.
  void AddWord(TWord& w, std::string_view text, std::size_t first, std::size_t end) {
    if (w.Met) {
      if (w.Item != kNoItem) {
        Items[w.Item].Last = first;
        Items[w.Item].LastEnd = end;
      }
      return;
    }
    w.Met = true;
    if (w.Count == 0) return;
    w.Item = static_cast<std::uint32_t>(Items.size());
    Items.push_back({std::string(text), first, end, first, end});
    const std::vector<TForm>& pool = pools_[w.Pool];
    for (std::size_t i = w.Begin; i < w.Begin + w.Count; ++i) ByForm.Add(pool[i].Text, w.Item, pool[i].Rarity);
  }

  TRanking& ranking_;
  const bool clue_, reversal_;
  // The names of two words that some word's meanings hold, and their first
  // words.
  const TWordSketch& sketch_;
  const TSharedSet<std::string_view>& phraseHeads_;
  const TSharedSet<std::string_view>& everyPhrase_;
  const TSharedSet<std::string_view>& everyForm_;
  // The words of the text read, each once, spread over shards by their
  // hash, so that each shard takes its own side by side with the others.
  std::array<TShard, kShards> shards_;
  bool wordsRead_ = false;
  // The words that make an item or head a phrase, once prepared.
  TWordSketch metSketch_;
  // Each thread's forms of the words it prepared, each with its rarity.
  std::vector<std::vector<TForm>> pools_;
  std::unordered_map<std::string, std::size_t> phraseOf_;
  std::string phrase_;
  std::string_view previous_;
  std::size_t previousFirst_ = 0;
};

namespace {

// A passage item that scored for a word, and how.
struct THit {
  std::size_t Item;
  double Score;
  TRelation Relation;
  std::string_view Source = kSourceWordNet;
};

// The hits of one word, each item once at the best of its forms, in the
// passage's order, into best; their scores summed into the word's.
void AddBestHits(std::vector<THit>& hits, const std::vector<TItem>& items, TRankedWord& r, std::vector<THit>& best) {
  std::sort(hits.begin(), hits.end(), [&](const THit& a, const THit& b) {
    if (a.Item != b.Item)
      return items[a.Item].First != items[b.Item].First ? items[a.Item].First < items[b.Item].First : a.Item < b.Item;
    if (a.Score != b.Score) return a.Score > b.Score;
    // On equal scores WordNet's relation is told, then the sources' in the
    // order of their names.
    if ((a.Source == kSourceWordNet) != (b.Source == kSourceWordNet)) return a.Source == kSourceWordNet;
    return a.Source < b.Source;
  });
  best.clear();
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (i > 0 && hits[i].Item == hits[i - 1].Item) continue;
    r.Score += hits[i].Score;
    best.push_back(hits[i]);
  }
}

// The hits of the other sources: a word of a dictd database's gloss, with
// the common words cut as from WordNet's glosses; a thesaurus link. For
// each passage word the best over the sources counts (AddBestHits).
template <typename TExtras, typename TItems>
void AddSourceHits(std::vector<THit>& hits, const TExtras& extras, const TItems& p, TSpan span, bool hiding,
                   bool common) {
  const std::size_t low = span.first, high = span.second;
  for (const auto& [form, held] : extras) {
    for (const auto& [k, rarity] : p.ByForm.Find(form)) {
      const auto& item = p.Items[k];
      if (hiding && Overlaps(low, high, item.First, item.FirstEnd) && Overlaps(low, high, item.Last, item.LastEnd))
        continue;
      for (const auto& extra : held) {
        if (extra.Gloss && common && rarity < std::log(kCommonShare)) continue;
        const double weight = extra.Gloss ? kDictdGlossWeight : kThesaurusWeight;
        if (weight * rarity > 0)
          hits.push_back({k, weight * rarity, {TRelation::Synonym, 0, extra.Gloss}, extra.Source});
      }
    }
  }
}

}  // namespace

// What a thread keeps from word to word: the word's hits, then each item's
// best of them, and the gift of the clue's ends.
struct TRanking::TWorker {
  std::vector<THit> Hits;
  std::vector<THit> Best;
  const TEndWord* Giver = nullptr;
  int GiverSteps = 0;
  double Gift = 0;
  // The places of the reasons kept.
  std::vector<std::size_t> Kept;
  // The memory that a word's meanings take first (kArenaBytes).
  std::unique_ptr<std::byte[]> Arena{new std::byte[kArenaBytes]};
};

void TRanking::ScoreClueWords(TRankedWord& r, const TMeaningsOf& meanings, TPassageItems& p, TSpan span,
                              const TRankOptions& options, TWorker& worker) {
  if (!r.Known) return;
  const bool clue = options.Signals & kSignalClueWords;
  const bool common = clue && rarity_.Glosses() >= kCommonFrom;
  // Not a structured binding: the lambda below uses them, which Clang refuses.
  const std::size_t low = span.first, high = span.second;
  const bool hiding = (options.Signals & kSignalHidingWords) && low <= high;
  std::vector<THit>& hits = worker.Hits;
  hits.clear();
  worker.Best.clear();
  auto take = [&](std::size_t k, double rarity, const TRelation* name, const TRelation* gloss) {
    TItem& it = p.Items[k];
    if (hiding && Overlaps(low, high, it.First, it.FirstEnd) && Overlaps(low, high, it.Last, it.LastEnd)) return;
    // A reading's indicators frame the clue for its words.
    if ((options.Signals & kSignalReadings) && IsIndicatorWordOf(r.Reading, it.Text)) return;
    double best = 0;
    TRelation relation;
    if (name) {
      bool bonus = false;
      if (clue && IsBonus(*name)) bonus = SenseCount(it.Text) <= kMaxBonusSenses;
      best = Weight(*name, bonus);
      relation = *name;
    }
    if (gloss && !(common && rarity < std::log(kCommonShare)) && Weight(*gloss, false) > best) {
      best = Weight(*gloss, false);
      relation = *gloss;
    }
    if (best > 0) hits.push_back({k, best * rarity, relation});
  };
  for (const auto& [form, slot] : meanings.Forms)
    for (const auto& [k, rarity] : p.ByForm.Find(form))
      take(k, rarity, slot.HasName ? &slot.Name : nullptr, slot.HasGloss ? &slot.Gloss : nullptr);
  for (const auto& [text, relation] : meanings.Phrases)
    for (const auto& [k, rarity] : p.ByForm.Find(text)) take(k, rarity, &relation, nullptr);
  AddSourceHits(hits, meanings.ExtraForms, p, span, hiding, common);
  AddSourceHits(hits, meanings.ExtraPhrases, p, span, hiding, common);
  AddBestHits(hits, p.Items, r, worker.Best);
}

// A word among the passage's first three and last three that may define a
// valid word: no framing or stop word, not of many senses.
struct TRanking::TEndWord {
  std::string Text;
  std::size_t First = 0, End = 0;
  double Rarity = 0;
  // Its own synsets (0) and their hypernyms up to three steps, each with
  // its fewest steps up.
  std::unordered_map<std::uint64_t, int> Ancestors;
};

std::vector<TRanking::TEndWord> TRanking::ClueEnds(std::string_view lowered, bool reversal) {
  constexpr std::size_t kEach = 3;
  // The first three words, then the last three of those after them, of the
  // part of the passage at offset.
  auto endsOf = [&](std::string_view part, std::size_t offset, std::vector<TEndWord>& first,
                    std::vector<TEndWord>& last) {
    ForEachToken(part, [&](const std::string& token, std::size_t from, std::size_t end) {
      std::vector<TEndWord>& into = first.size() < kEach ? first : last;
      if (&into == &last && last.size() == kEach) last.erase(last.begin());
      into.push_back({token, offset + from, offset + end, 0, {}});
    });
  };
  // A long passage's ends are read from its head and its tail alone: a part
  // that begins and ends beside a byte that is no letter holds the words
  // that the whole holds there.
  constexpr std::size_t kPart = 4096;
  std::size_t headEnd = std::min(lowered.size(), kPart), tailStart = lowered.size() - headEnd;
  while (headEnd < lowered.size() && IsAsciiLetter(lowered[headEnd])) ++headEnd;
  while (tailStart > 0 && IsAsciiLetter(lowered[tailStart - 1])) --tailStart;
  std::vector<TEndWord> first, last, tailFirst, tailLast;
  endsOf(lowered.substr(0, headEnd), 0, first, last);
  if (first.size() == kEach && tailStart >= first.back().End)
    endsOf(lowered.substr(tailStart), tailStart, tailFirst, tailLast);
  if (tailFirst.size() == kEach) {
    // Every word of the tail comes after the first three.
    tailFirst.insert(tailFirst.end(), std::make_move_iterator(tailLast.begin()),
                     std::make_move_iterator(tailLast.end()));
    last.assign(std::make_move_iterator(tailFirst.end() - kEach), std::make_move_iterator(tailFirst.end()));
  } else {
    first.clear();
    last.clear();
    endsOf(lowered, 0, first, last);
  }
  first.insert(first.end(), std::make_move_iterator(last.begin()), std::make_move_iterator(last.end()));
  std::vector<TEndWord> ends;
  for (TEndWord& w : first) {
    if (w.Text.size() < 2 || IsFramingOrStopWord(w.Text, reversal) || SenseCount(w.Text) > kMaxBonusSenses) continue;
    const std::vector<std::pair<TSynsetRef, std::string>> own = lexicon_.SenseSynsets(w.Text);
    if (own.empty()) continue;
    for (const std::string& base : Bases(w.Text)) w.Rarity = std::max(w.Rarity, Rarity(base));
    std::vector<TSynsetRef> up;
    std::pmr::unordered_set<std::uint64_t> seen;
    for (const auto& [ref, lemma] : own)
      if (seen.insert(KeyOf(ref)).second) up.push_back(ref), w.Ancestors.emplace(KeyOf(ref), 0);
    for (int level = 1; level <= 3; ++level) {
      up = Step(up, TPointerKind::Hypernym, kMaxUp, seen);
      for (const TSynsetRef& ref : up) w.Ancestors.emplace(KeyOf(ref), level);
    }
    ends.push_back(std::move(w));
  }
  return ends;
}

void TRanking::ScoreClueEnds(TRankedWord& r, const TMeaningsOf& m, const std::vector<TEndWord>& ends, TSpan span,
                             const TPassageItems& p, TWorker& worker) {
  if (!r.Known) return;
  double best = 0;
  const TEndWord* giver = nullptr;
  int steps = 0;
  for (const TEndWord& w : ends) {
    if (span.first <= span.second && Overlaps(span.first, span.second, w.First, w.End)) continue;
    // A passage word counts once: one that scored already gives no more.
    if (std::any_of(worker.Best.begin(), worker.Best.end(),
                    [&](const THit& hit) { return p.Items[hit.Item].Text == w.Text; }))
      continue;
    int d = 7;
    for (const auto& [key, level] : m.Ancestors) {
      const auto it = w.Ancestors.find(key);
      if (it != w.Ancestors.end()) d = std::min(d, level + it->second);
    }
    const double gift = d <= 2 ? 0.5 * w.Rarity : d == 3 ? 0.25 * w.Rarity : 0;
    if (gift > best) best = gift, giver = &w, steps = d;
  }
  if (!giver) return;
  r.Score += best;
  worker.Giver = giver;
  worker.GiverSteps = steps;
  worker.Gift = best;
}

void TRanking::KeepReasons(TRankedWord& r, const TPassageItems& p, const TRankOptions& options, TWorker& worker) {
  // The reasons in the passage's order, the clue end's last.
  const std::size_t count = worker.Best.size() + (worker.Giver ? 1 : 0);
  const auto score = [&](std::size_t i) { return i < worker.Best.size() ? worker.Best[i].Score : worker.Gift; };
  std::vector<std::size_t>& kept = worker.Kept;
  kept.resize(count);
  for (std::size_t i = 0; i < count; ++i) kept[i] = i;
  if (options.Reasons != 0 && count > options.Reasons) {
    // The best so many, the earlier on equal scores, back in their order.
    const auto most = kept.begin() + static_cast<std::ptrdiff_t>(options.Reasons);
    std::partial_sort(kept.begin(), most, kept.end(),
                      [&](std::size_t a, std::size_t b) { return score(a) != score(b) ? score(a) > score(b) : a < b; });
    kept.erase(most, kept.end());
    std::sort(kept.begin(), kept.end());
  }
  r.ReasonCount = count;
  r.Matched.reserve(kept.size());
  r.Why.reserve(kept.size());
  for (const std::size_t i : kept) {
    if (i < worker.Best.size()) {
      const THit& hit = worker.Best[i];
      r.Matched.push_back(p.Items[hit.Item].Text);
      r.Why.push_back({p.Items[hit.Item].Text, hit.Relation, hit.Score, hit.Source});
    } else {
      r.Matched.push_back(worker.Giver->Text);
      r.Why.push_back({worker.Giver->Text, {TRelation::SharedKind, worker.GiverSteps, false}, worker.Gift});
    }
  }
}

void TRanking::ScoreEach(const std::vector<std::string>& words, const TRankOptions& options, TThreadCrew& crew,
                         TPassageItems& items, const std::vector<TEndWord>& ends, const std::vector<TSpan>& spans,
                         std::vector<TRankedWord>& ranked) {
  std::vector<TWorker> workers(crew.Size());
  crew.ForEachInStretches(words.size(), 1, [&](std::size_t place, unsigned t) {
    TRankedWord& r = ranked[place];
    if (!r.Known) return;
    TWorker& worker = workers[t];
    std::pmr::monotonic_buffer_resource memory(worker.Arena.get(), kArenaBytes);
    TMeaningsOf m(&memory);
    Gather(r.Word, options, m);
    worker.Giver = nullptr;
    ScoreClueWords(r, m, items, spans[place], options, worker);
    if (!ends.empty()) ScoreClueEnds(r, m, ends, spans[place], items, worker);
    KeepReasons(r, items, options, worker);
  });
}

namespace {

bool IsLetterAt(std::string_view text, std::size_t i) { return i < text.size() && IsAsciiLetter(text[i]); }

// The run's shape among the passage's words, and whether it lies inside one
// framing or stop word.
void ShapeOf(std::string_view passage, TSpan span, bool reversal, TRankedWord& r) {
  const auto [low, high] = span;
  if (low > high || high >= passage.size()) return;
  int touched = 0;
  for (std::size_t i = low; i <= high; ++i)
    touched += IsLetterAt(passage, i) && (i == low || !IsLetterAt(passage, i - 1));
  r.Touched = std::min(touched, 3);
  r.Aligned = (IsLetterAt(passage, low) && (low == 0 || !IsLetterAt(passage, low - 1))) +
              (IsLetterAt(passage, high) && !IsLetterAt(passage, high + 1));
  if (touched != 1 || !IsLetterAt(passage, low) || !IsLetterAt(passage, high)) return;
  std::size_t first = low, end = high + 1;
  while (first > 0 && IsLetterAt(passage, first - 1)) --first;
  while (IsLetterAt(passage, end)) ++end;
  r.InFramingWord = IsFramingOrStopWord(Lower(passage.substr(first, end - first)), reversal);
}

bool SameScore(double a, double b) {
  // Sums of the same rarities in another order differ in the last bits.
  return std::abs(a - b) <= 1e-9;
}

// On equal scores, a word whose run holds another's and begins with it (a
// past tense and its verb, cut from the same letters) before that one.
void PutLongerRunsFirst(std::vector<TRankedWord>& ranked, const std::vector<TSpan>& spans) {
  auto holds = [&](const TRankedWord& a, const TRankedWord& b) {
    const auto [aLow, aHigh] = spans[a.FirstPlace];
    const auto [bLow, bHigh] = spans[b.FirstPlace];
    return aLow <= aHigh && bLow <= bHigh && a.Word.size() > b.Word.size() &&
           a.Word.compare(0, b.Word.size(), b.Word) == 0 && aLow <= bLow && bHigh <= aHigh &&
           (aLow == bLow || aHigh == bHigh);
  };
  for (std::size_t i = 0; i < ranked.size() && ranked[i].Known; ++i) {
    for (std::size_t j = i + 1; j < ranked.size() && ranked[j].Known && SameScore(ranked[j].Score, ranked[i].Score);
         ++j) {
      if (holds(ranked[j], ranked[i])) {
        std::rotate(ranked.begin() + static_cast<std::ptrdiff_t>(i), ranked.begin() + static_cast<std::ptrdiff_t>(j),
                    ranked.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        j = i;  // the new word at i is looked at afresh
      }
    }
  }
}

// What an unknown word's score stands at among the known ones with
// kSignalUnknownPenalty.
constexpr double kUnknownPenalty = 2;

// With kSignalShapePrior: a run that touches more words gains, one whose
// ends fall on a word's edge loses.
void AddShapePrior(std::vector<TRankedWord>& ranked, bool unknownToo) {
  for (TRankedWord& r : ranked)
    if (r.Touched > 0 && (r.Known || unknownToo)) r.Score += (r.Touched - 1) - 2 * r.Aligned;
}

// Runs inside a framing word last; the known words before the unknown (or
// the unknown at a penalty); by score, the run's shape, WordNet's words
// before the others', then tagged-sense count and first place.
void Order(std::vector<TRankedWord>& ranked, const std::vector<TSpan>& spans, const TRankOptions& options) {
  const bool framing = options.Signals & kSignalFramingRun;
  const bool wordNetFirst = options.Signals & kSignalWordNetFirst;
  const bool shape = options.Signals & kSignalRunShape;
  const bool penalty = options.Signals & kSignalUnknownPenalty;
  const auto standing = [&](const TRankedWord& w) { return w.Known || !penalty ? w.Score : w.Score - kUnknownPenalty; };
  const auto before = [&](const TRankedWord& a, const TRankedWord& b) {
    if (framing && a.InFramingWord != b.InFramingWord) return b.InFramingWord;
    if (!penalty && a.Known != b.Known) return a.Known;
    if (!SameScore(standing(a), standing(b))) return standing(a) > standing(b);
    if (shape && (penalty || a.Known)) {
      // A run whose place is not known stands as one on a word's edge.
      const bool aInside = a.Touched > 0 && a.Aligned == 0, bInside = b.Touched > 0 && b.Aligned == 0;
      if (aInside != bInside) return aInside;
      if (a.Touched != b.Touched) return a.Touched > b.Touched;
    }
    if (a.Known != b.Known) return a.Known;
    if (wordNetFirst && a.InWordNet != b.InWordNet) return a.InWordNet;
    if (a.TaggedCount != b.TaggedCount) return a.TaggedCount > b.TaggedCount;
    return a.FirstPlace < b.FirstPlace;
  };
  // The places sorted, not the words, which are large; then each word moved
  // to its place along the cycles of the order.
  std::vector<std::size_t> order(ranked.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return before(ranked[a], ranked[b]); });
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] == i) continue;
    TRankedWord first = std::move(ranked[i]);
    std::size_t at = i;
    while (order[at] != i) {
      const std::size_t from = order[at];
      ranked[at] = std::move(ranked[from]);
      order[at] = at;
      at = from;
    }
    ranked[at] = std::move(first);
    order[at] = at;
  }
  if (options.Signals & kSignalLongerRun) PutLongerRunsFirst(ranked, spans);
}

constexpr unsigned kSignalsOnRuns =
    kSignalHidingWords | kSignalLongerRun | kSignalFramingRun | kSignalClueEnds | kSignalRunShape | kSignalShapePrior;

}  // namespace

// Each source is its own, so that they may be read at once; a failure is
// the one that reading them in turn would have met first.
void TRanking::LoadAhead(unsigned threads) {
  if (loads_.joinable()) return;
  std::vector<std::function<void()>> loads;
  for (int p = 0; p < 4; ++p) loads.push_back([this, p] { lexicon_.LoadPart(static_cast<TPartOfSpeech>(p)); });
  loads.push_back([this] { lexicon_.LoadExceptionLists(); });
  if (sources_) {
    for (const std::unique_ptr<TDictdDatabase>& db : sources_->Dictionaries())
      loads.push_back([&db] { db->LoadAll(); });
    if (TThesaurus* thesaurus = sources_->Thesaurus()) loads.push_back([thesaurus] { thesaurus->LoadAll(); });
  }
  // A table kept beside the program or in the cache asks the lexicon only
  // for its signature; one to be made reads every data file, after these.
  if (!rarityLoaded_)
    loads.push_back([this] { rarityLoaded_ = rarity_.ReadKept(lexicon_, rarityFile_, rarityCacheDir_); });
  loadFailures_.assign(loads.size(), nullptr);
  const unsigned size = static_cast<unsigned>(std::min<std::size_t>(loads.size(), threads ? threads : UsableCores()));
  loads_ = std::thread([this, size, loads = std::move(loads)] {
    TThreadCrew crew(size);
    crew.ForEach(loads.size(), [&](std::size_t i) {
      try {
        loads[i]();
      } catch (...) {
        loadFailures_[i] = std::current_exception();
      }
    });
  });
}

void TRanking::JoinLoads() {
  if (!loads_.joinable()) return;
  loads_.join();
  std::vector<std::exception_ptr> failures;
  failures.swap(loadFailures_);
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  // Reads nothing more: the lexicon is as LoadAll leaves it.
  lexicon_.LoadAll();
  LoadRarities();
}

namespace {

// A word read by a reading spans the passage from its first letter to its
// last (for alternate, first and last letters, the words between as well):
// the words there do not vote for it.
void TakeReadsSpans(const std::vector<TWordRead>& reads, std::vector<TRankedWord>& ranked, std::vector<TSpan>& spans) {
  for (std::size_t place = 0; place < reads.size(); ++place) {
    const TWordRead& read = reads[place];
    ranked[place].Reading = read.Reading;
    if (read.Places.empty()) continue;
    const auto [low, high] = std::minmax_element(read.Places.begin(), read.Places.end());
    spans[place] = {*low, *high};
  }
}

// Each run's shape among the passage's words. The run's shape is a run's:
// alternate, first and last letters have theirs in ScoreReadings.
void ShapesOf(std::string_view lowered, const std::vector<TSpan>& spans, bool reversal,
              std::vector<TRankedWord>& ranked) {
  for (std::size_t place = 0; place < ranked.size(); ++place)
    if (ranked[place].Reading == TReadingKind::Hidden || ranked[place].Reading == TReadingKind::Forward)
      ShapeOf(lowered, spans[place], reversal, ranked[place]);
}

}  // namespace

void TRanking::ReadItems(std::string_view lowered, std::string* owner, const std::vector<std::string>& words,
                         TBasesOf& bases, const TRankOptions& options, TThreadCrew& crew, TPassageItems& items,
                         TClueForms& clueForms) {
  const bool clueWordItself = options.Signals & kSignalClueWordItself;
  {
    TFormSet rankedForms;
    std::deque<std::string> loweredWords;
    if (clueWordItself) RankedForms(words, bases, loweredWords, crew, rankedForms);
    TBasesOf().swap(bases);
    items.Read(lowered, crew, clueWordItself ? &rankedForms : nullptr, owner);
  }
  if (clueWordItself) ClueWordForms(items.MayBeClueWords, crew, clueForms);
  items.LetGoOfWords();
}

std::vector<TRankedWord> TRanking::Rank(std::string_view passage, const std::vector<std::string>& words,
                                        const std::vector<std::size_t>& starts, const TRankOptions& options) {
  return RankPassage(passage, nullptr, words, starts, options);
}

std::vector<TRankedWord> TRanking::RankLettingGo(std::string&& passage, const std::vector<std::string>& words,
                                                 const std::vector<std::size_t>& starts, const TRankOptions& options) {
  std::string owned = std::move(passage);
  return RankPassage(owned, &owned, words, starts, options);
}

std::vector<TRankedWord> TRanking::RankPassage(std::string_view passage, std::string* owner,
                                               const std::vector<std::string>& words,
                                               const std::vector<std::size_t>& starts, const TRankOptions& options) {
  // The loads side by side even for a clue of one line, whose ranking has
  // one thread: its few words ask every source.
  LoadAhead(options.Threads);
  const bool clue = options.Signals & kSignalClueWords;
  const bool reversal = options.Signals & kSignalReversalWords;
  std::vector<TRankedWord> ranked(words.size());
  TThreadCrew crew(ThreadsFor(options, words.size()));
  // The case of a letter matters to none of the steps below.
  std::string ownLowered;
  if (!options.LowerCased) {
    ownLowered = Lower(passage);
    if (owner) std::string().swap(*owner);
    owner = &ownLowered;
  }
  const std::string_view lowered = options.LowerCased ? passage : std::string_view(ownLowered);
  TReached reached;
  TPassageItems items(*this, reached, clue, reversal);
  std::vector<TSpan> spans(words.size(), {1, 0});
  const auto findSpans = [&] {
    if (options.Signals & kSignalsOnRuns) spans = RunSpans(lowered, words, starts, options.Separators);
  };
  // The passage's words and the runs' places ask no source and none of
  // what the gathering makes: they are found side by side on a thread of
  // their own while the loads end and the meanings are gathered; joined
  // before what it works on goes, should a stage throw.
  std::exception_ptr alongsideFailure;
  std::jthread alongside([&] {
    try {
      const std::function<void()> work[] = {
          [&] { items.ReadWords(lowered, options.Threads ? options.Threads : UsableCores()); }, findSpans};
      TThreadCrew(2).ForEach(std::size(work), [&](std::size_t i) { work[i](); });
    } catch (...) {
      alongsideFailure = std::current_exception();
    }
  });
  // Many threads ask the meaning sources at once only once they are read
  // whole.
  JoinLoads();
  TBasesOf bases(options.Signals & kSignalClueWordItself ? words.size() : 0);
  GatherEach(words, options, crew, ranked, reached, bases);
  alongside.join();
  if (alongsideFailure) std::rethrow_exception(alongsideFailure);
  if (options.Reads && options.Reads->size() == words.size()) TakeReadsSpans(*options.Reads, ranked, spans);
  // What the scoring needs of the passage's text, read before it is
  // scored: its ends, the runs' shapes, its items.
  std::vector<TEndWord> ends;
  if (options.Signals & kSignalClueEnds) ends = ClueEnds(lowered, reversal);
  ShapesOf(lowered, spans, reversal, ranked);
  // The readings' signals read the passage after the scores; otherwise it
  // is let go as the items are read from it.
  const bool readings = options.Reads && (options.Signals & kSignalReadings);
  if (readings) owner = nullptr;
  TClueForms clueForms;
  ReadItems(lowered, owner, words, bases, options, crew, items, clueForms);
  if (owner) std::string().swap(*owner);
  ScoreEach(words, options, crew, items, ends, spans, ranked);
  if (options.Signals & kSignalShapePrior) AddShapePrior(ranked, options.Signals & kSignalUnknownPenalty);
  if (readings) ScoreReadings(lowered, ranked, options);
  Order(ranked, spans, options);
  PutClueWordsLast(clueForms, ranked, options, crew);
  return ranked;
}
