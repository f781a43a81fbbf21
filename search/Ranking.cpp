#include "search/Ranking.h"

#include <algorithm>
#include <cmath>

#include "lexicon/Lexicon.h"
#include "search/Candidates.h"
#include "toolkit/Paths.h"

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
    "under", "until", "up", "upon", "us", "very", "was", "we", "were", "what", "when", "where", "which", "while",
    "who", "whom", "whose", "why", "will", "with", "within", "without", "would", "yet", "you", "your", "yours",
    "yourself", "yourselves", "don", "doesn", "isn", "aren", "ll", "ve", "re", "able", "need", "needn", "get", "got",
    "let", "make", "made", "use", "used", "using", "thing", "things", "way", "much", "many", "well", "like",
    // Words that frame every puzzle of this kind.
    "word", "words", "letter", "letters", "lettered", "reverse", "reversed", "reversing", "backward", "backwards",
    "order", "sequential", "sequence", "sentence", "sentences", "passage", "text", "hidden", "hide", "hides",
    "hiding", "find", "finding", "found", "uncover", "spot", "spell", "spelled", "spelt", "spelling", "define",
    "defined", "defines", "definition", "clue", "puzzle", "answer", "read", "reading", "written", "inside",
    "somewhere", "look", "search", "seek", "discover", "length", "long",
    // Number words.
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve",
    "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty", "first", "second",
    "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth", "single", "double", "triple"};

// The words that signal the reversal in a crossword clue of this kind
// ("Bird has iron ore here, returned"). "up", "over" and "about" are stop
// words already.
constexpr std::string_view kReversal[] = {
    "back", "backs", "backed", "backing", "backwards", "backward", "returned", "returning", "returns", "return",
    "rising", "risen", "rises", "reviewed", "retiring", "retired", "retirement", "recalled", "reflected",
    "reflecting", "reflection", "turned", "turns", "turning", "upset", "westward", "westwards", "flipped",
    "flipping", "overturned", "round", "around", "reversal", "reverted", "reverting", "retreating", "receding",
    "upturned", "upended", "upward", "upwards", "raised", "ascending", "retrograde", "rewound", "sent", "taken"};

const std::unordered_set<std::string_view>& LeftOut() {
  static const std::unordered_set<std::string_view> set(std::begin(kLeftOut), std::end(kLeftOut));
  return set;
}

const std::unordered_set<std::string_view>& Reversal() {
  static const std::unordered_set<std::string_view> set(std::begin(kReversal), std::end(kReversal));
  return set;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Calls f with each run of ASCII letters of text, lower-cased.
template <typename F>
void ForEachToken(std::string_view text, F&& f) {
  std::string token;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && IsAsciiLetter(text[i])) {
      token.push_back(static_cast<char>(text[i] | 0x20));
    } else if (!token.empty()) {
      f(token);
      token.clear();
    }
  }
}

}  // namespace

bool IsFramingOrStopWord(std::string_view word, bool reversalWords) {
  return LeftOut().count(word) != 0 || (reversalWords && Reversal().count(word) != 0);
}

std::vector<std::string> PassageContentWords(std::string_view passage, bool reversalWords) {
  std::string lower(passage);
  for (char& c : lower) c = IsAsciiLetter(c) ? static_cast<char>(c | 0x20) : ' ';
  std::vector<std::string> words;
  std::unordered_set<std::string_view> seen;
  const std::string_view text(lower);
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    const std::string_view token = text.substr(start, i - start);
    if (token.size() >= 2 && seen.insert(token).second && !IsFramingOrStopWord(token, reversalWords))
      words.emplace_back(token);
  }
  return words;
}

const std::vector<std::string>& TRanking::Bases(const std::string& token) {
  const auto it = bases_.find(token);
  if (it != bases_.end()) return it->second;
  std::vector<std::string> forms = lexicon_.BaseForms(token);
  if (forms.empty()) forms.push_back(token);
  return bases_.emplace(token, std::move(forms)).first->second;
}


void TRanking::LoadRarities() {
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

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  return out;
}

std::uint64_t KeyOf(const TSynsetRef& ref) {
  return (static_cast<std::uint64_t>(ref.Pos) << 32) | ref.Offset;
}

// Calls f(token, first, end) with each run of ASCII letters of text,
// lower-cased, and its bytes [first, end).
template <typename F>
void ForEachTokenAt(std::string_view text, F&& f) {
  std::string token;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && IsAsciiLetter(text[i])) {
      token.push_back(static_cast<char>(text[i] | 0x20));
    } else if (!token.empty()) {
      f(token, i - token.size(), i);
      token.clear();
    }
  }
}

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
  }
  if (r.InGloss) label += label.empty() ? "gloss" : " gloss";
  return label;
}

std::string RelationInWords(const TRelation& r, std::string_view passageWord) {
  const std::string word = "\u201c" + std::string(passageWord) + "\u201d";
  auto levels = [](int level) {
    return level == 1 ? std::string("one level") : std::to_string(level) + " levels";
  };
  if (r.InGloss) {
    switch (r.Kind) {
      case TRelation::Synonym: return word + " is in its definition";
      case TRelation::Hypernym:
        return word + " is in the definition of what it is a kind of, " + levels(r.Level) + " up";
      case TRelation::Hyponym: return word + " is in the name of a kind of it";
      case TRelation::SimilarTo: return word + " is in the definition of a word similar to it";
      case TRelation::AlsoSee: return word + " is in the definition of a word it is seen with";
      case TRelation::Derived: return word + " is in the definition of a word of the same root";
    }
  }
  switch (r.Kind) {
    case TRelation::Synonym: return word + " means the same";
    case TRelation::Hypernym: return "it is a kind of " + word + ", " + levels(r.Level) + " up";
    case TRelation::Hyponym: return word + " is a kind of it, " + levels(r.Level) + " down";
    case TRelation::SimilarTo: return "it is similar to " + word;
    case TRelation::AlsoSee: return "it goes with " + word;
    case TRelation::Derived: return "it has the same root as " + word;
  }
  return word;
}

// The synsets read, each with its names lower-cased and the base forms of
// the words of its gloss (and of its names of more than one word), worked
// out once however many valid words reach it.
struct TRanking::TSynsetEntry {
  TLinkedSynset Synset;
  bool Prepared = false;
  // The names lower-cased, in the synset's order; then views of them: the
  // names of one word, and of more (words apart by one space).
  std::vector<std::string> Lowered;
  std::vector<std::string_view> Names, Phrases;
  // Each once; they point into the ranking's table of base forms, whose
  // lists stay put.
  std::vector<const std::string*> GlossForms;
};

struct TRanking::TSynsetCache {
  // Entries stay put as the table grows.
  std::unordered_map<std::uint64_t, TSynsetEntry> Synsets;
};

const TRanking::TSynsetEntry& TRanking::Synset(const TSynsetRef& ref) {
  const std::uint64_t key = KeyOf(ref);
  auto it = synsets_->Synsets.find(key);
  if (it == synsets_->Synsets.end()) {
    TSynsetEntry entry;
    entry.Synset = lexicon_.ReadLinked(ref);
    it = synsets_->Synsets.emplace(key, std::move(entry)).first;
  }
  TSynsetEntry& e = it->second;
  if (!e.Prepared) {
    auto addForms = [&](std::string_view text) {
      ForEachToken(text, [&](const std::string& token) {
        for (const std::string& base : Bases(token)) e.GlossForms.push_back(&base);
      });
    };
    for (const std::string& name : e.Synset.Words) e.Lowered.push_back(Lower(name));
    for (const std::string& lower : e.Lowered) {
      if (lower.find(' ') == std::string::npos) {
        e.Names.push_back(lower);
      } else {
        addForms(lower);
        e.Phrases.push_back(lower);
      }
    }
    addForms(e.Synset.Gloss);
    // In the forms' own order, not their addresses', which change from run
    // to run: the order decides between relations of equal weight, and so
    // what a line of the ranking says.
    const auto less = [](const std::string* a, const std::string* b) { return *a < *b; };
    const auto same = [](const std::string* a, const std::string* b) { return *a == *b; };
    std::sort(e.GlossForms.begin(), e.GlossForms.end(), less);
    e.GlossForms.erase(std::unique(e.GlossForms.begin(), e.GlossForms.end(), same), e.GlossForms.end());
    e.Prepared = true;
  }
  return e;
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
  std::unordered_map<std::string_view, TSlot> Forms;
  // Names of two words or more, lower-cased, words apart by one space.
  std::unordered_map<std::string_view, TRelation> Phrases;
  // The lexicon knows the word.
  bool Known = false;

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
};

TRanking::TRanking(TLexicon& lexicon, std::string rarityFile, std::string rarityCacheDir)
    : lexicon_(lexicon),
      rarityFile_(std::move(rarityFile)),
      rarityCacheDir_(std::move(rarityCacheDir)),
      synsets_(std::make_unique<TSynsetCache>()) {}

TRanking::~TRanking() = default;

int TRanking::SenseCount(const std::string& word) {
  const auto it = senseCounts_.find(word);
  if (it != senseCounts_.end()) return it->second;
  const int count = lexicon_.SenseCount(word);
  senseCounts_.emplace(word, count);
  return count;
}

void TRanking::Gather(const std::string& word, const TRankOptions& options, TMeaningsOf& m) {
  const bool further = options.Signals & kSignalFurtherOut;
  const bool clue = options.Signals & kSignalClueWords;
  // A synset's names and the words of its gloss. withGloss false: its
  // names alone, and those of two words or more only whole.
  auto visit = [&](const TSynsetEntry& s, TRelation r, bool withGloss) {
    for (const std::string_view name : s.Names) m.AddName(name, r);
    for (const std::string_view phrase : s.Phrases) m.AddPhrase(phrase, r);
    if (!withGloss) return;
    TRelation inGloss = r;
    inGloss.InGloss = true;
    for (const std::string* form : s.GlossForms) m.AddGloss(*form, inGloss);
  };
  const std::vector<std::pair<TSynsetRef, std::string>> own = lexicon_.SenseSynsets(word);
  std::vector<TSynsetRef> frontier;
  std::unordered_set<std::uint64_t> seen;
  for (const auto& [ref, lemma] : own) {
    visit(Synset(ref), {TRelation::Synonym, 0, false}, true);
    frontier.push_back(ref);
    seen.insert(KeyOf(ref));
  }
  // Targets of the given kind of the synsets of from, each once, at most max.
  auto step = [&](const std::vector<TSynsetRef>& from, TPointerKind kind, std::size_t max) {
    std::vector<TSynsetRef> next;
    for (const TSynsetRef& ref : from) {
      // The cache's entries stay put as it grows.
      for (const TPointer& p : Synset(ref).Synset.Pointers) {
        if (p.Kind != kind || next.size() >= max || !seen.insert(KeyOf(p.Target)).second) continue;
        next.push_back(p.Target);
      }
    }
    return next;
  };
  std::vector<TSynsetRef> up = frontier;
  for (int level = 1; level <= (further ? 3 : 1); ++level) {
    up = step(up, TPointerKind::Hypernym, kMaxUp);
    for (const TSynsetRef& ref : up) visit(Synset(ref), {TRelation::Hypernym, level, false}, true);
  }
  if (clue) {
    const std::vector<TSynsetRef> down = step(frontier, TPointerKind::Hyponym, kMaxDown);
    for (const TSynsetRef& ref : down) visit(Synset(ref), {TRelation::Hyponym, 1, false}, false);
    if (down.size() <= kMaxDownForSecond)
      for (const TSynsetRef& ref : step(down, TPointerKind::Hyponym, kMaxDown))
        visit(Synset(ref), {TRelation::Hyponym, 2, false}, false);
  }
  if (further) {
    for (const auto& [ref, lemma] : own) {
      const TLinkedSynset& self = Synset(ref).Synset;
      std::string readable = Lower(lemma);
      std::replace(readable.begin(), readable.end(), '_', ' ');
      for (const TPointer& p : self.Pointers) {
        // A pointer between words counts only from this word.
        if (p.SourceWord > 0 && Lower(self.Words[static_cast<std::size_t>(p.SourceWord - 1)]) != readable) continue;
        if (p.Kind == TPointerKind::SimilarTo || p.Kind == TPointerKind::AlsoSee) {
          const TRelation::TKind kind = p.Kind == TPointerKind::SimilarTo ? TRelation::SimilarTo : TRelation::AlsoSee;
          visit(Synset(p.Target), {kind, 1, false}, true);
        } else if (p.Kind == TPointerKind::DerivationallyRelated) {
          const TSynsetEntry& target = Synset(p.Target);
          const TRelation derived{TRelation::Derived, 1, false};
          if (p.TargetWord > 0 && static_cast<std::size_t>(p.TargetWord) <= target.Synset.Words.size()) {
            // The one word the pointer names, and the synset's gloss.
            const std::string_view name = target.Lowered[static_cast<std::size_t>(p.TargetWord - 1)];
            if (name.find(' ') == std::string::npos) m.AddName(name, derived);
            else m.AddPhrase(name, derived);
            TRelation inGloss = derived;
            inGloss.InGloss = true;
            for (const std::string* form : target.GlossForms) m.AddGloss(*form, inGloss);
          } else {
            visit(target, derived, true);
          }
        }
      }
    }
  }
  // The word does not match itself: its base forms are the lemmas that
  // gave its senses.
  for (const auto& [ref, lemma] : own) {
    m.Forms.erase(lemma);
    std::string readable = lemma;
    std::replace(readable.begin(), readable.end(), '_', ' ');
    m.Phrases.erase(readable);
  }
  m.Forms.erase(word);
  m.Known = !own.empty();
}

namespace {

// A hash of strings that can be asked with a view.
struct TViewHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A passage word, or two words that stand together and together name
// something of the meanings.
struct TItem {
  std::string Text;
  // Its first and last occurrence: bytes [first, end) of the passage.
  std::size_t First = 0, FirstEnd = 0, Last = 0, LastEnd = 0;
  // Its senses in the lexicon, when asked; -1 before.
  int Senses = -1;
};

bool Overlaps(std::size_t low, std::size_t high, std::size_t first, std::size_t end) {
  return first <= high && low < end;
}

}  // namespace

std::vector<TRankedWord> TRanking::Rank(std::string_view passage, const std::vector<std::string>& words,
                                        const std::vector<std::size_t>& starts, const TRankOptions& options) {
  LoadRarities();
  const bool clue = options.Signals & kSignalClueWords;
  const bool reversal = options.Signals & kSignalReversalWords;
  std::vector<TRankedWord> ranked;
  ranked.reserve(words.size());
  std::vector<TMeaningsOf> meanings(words.size());
  // The forms and the names of two words that some word's meanings hold;
  // views of the keys of meanings, which stay put.
  std::unordered_set<std::string_view> everyForm, everyPhrase, phraseHeads;
  for (std::size_t place = 0; place < words.size(); ++place) {
    TRankedWord r;
    r.Word = words[place];
    r.FirstPlace = place;
    Gather(r.Word, options, meanings[place]);
    r.Known = meanings[place].Known;
    if (r.Known) {
      r.TaggedCount = lexicon_.TaggedSenseCount(r.Word);
      for (const auto& [form, slot] : meanings[place].Forms) {
        everyForm.insert(form);
      }
      if (clue)
        for (const auto& [phrase, relation] : meanings[place].Phrases) {
          // Two words only: the passage's phrases are of two.
          const std::size_t space = phrase.find(' ');
          if (phrase.find(' ', space + 1) != std::string::npos) continue;
          everyPhrase.insert(phrase);
          phraseHeads.insert(std::string_view(phrase).substr(0, space));
        }
    }
    ranked.push_back(std::move(r));
  }

  // Where each word's run stands in the passage: its lowest and highest byte.
  std::vector<std::pair<std::size_t, std::size_t>> spans(words.size(), {1, 0});
  if ((options.Signals & (kSignalHidingWords | kSignalLongerRun)) && !words.empty()) {
    std::size_t cleanLength = 0;
    for (const char c : passage) cleanLength += !IsSeparatorIn(options.Separators, c);
    std::vector<std::size_t> runStart(words.size(), std::string::npos);
    if (starts.size() == words.size()) {
      runStart = starts;
    } else {
      const std::string lower = Lower(CleanReversed(passage, options.Separators));
      for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string w = Lower(words[i]);
        std::size_t at = lower.find(w);
        if (at == std::string::npos) {
          const std::string back(w.rbegin(), w.rend());
          at = lower.find(back);
        }
        runStart[i] = at;
      }
    }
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
      TCleanOrigin origin(passage, options.Separators);
      for (const auto& [index, which] : asks) {
        const std::size_t byte = origin.At(index);
        // The cleaned text is reversed: the run's start is its highest byte.
        if (which % 2 == 0) spans[which / 2].second = byte;
        else spans[which / 2].first = byte;
      }
    }
    for (std::size_t i = 0; i < words.size(); ++i)
      if (runStart[i] == std::string::npos || spans[i].first > spans[i].second) spans[i] = {1, 0};
  }

  // The passage's content words, and the phrases of two, each with those of
  // its forms that some word's meanings hold. Every form there is one the
  // index holds (or a word it lacks), so the inflections of those forms by
  // the detachment rules and the exception lists, made once, find exactly
  // the base forms that count for each word of the passage. A word framed by
  // its base form ("letters") is left out.
  std::unordered_map<std::string, std::vector<std::string_view>, TViewHash, std::equal_to<>> formsOf;
  formsOf.reserve(everyForm.size() * 8);
  for (const std::string_view form : everyForm)
    lexicon_.ForEachInflection(form, [&](std::string_view word) {
      std::vector<std::string_view>& held = formsOf[std::string(word)];
      if (std::find(held.begin(), held.end(), form) == held.end()) held.push_back(form);
    });
  std::vector<TItem> items;
  // Each token met: its item, or kNone when it scores for no word.
  constexpr std::size_t kNone = std::string::npos;
  std::unordered_map<std::string_view, std::size_t> itemOf;
  std::unordered_map<std::string, std::size_t> phraseOf;
  std::unordered_map<std::string_view, std::vector<std::pair<std::size_t, double>>> byForm;
  std::vector<std::string_view> forms;
  std::string phrase;
  const std::string lowered = Lower(passage);
  const std::string_view text(lowered);
  std::string_view previous;
  std::size_t previousFirst = 0, previousEnd = kNone;
  bool previousIsHead = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsAsciiLetter(text[i])) {
      ++i;
      continue;
    }
    const std::size_t first = i;
    while (i < text.size() && IsAsciiLetter(text[i])) ++i;
    const std::size_t end = i;
    const std::string_view token = text.substr(first, end - first);
    // A phrase: two tokens apart by spaces or a hyphen alone.
    bool together = previousEnd != kNone && first > previousEnd;
    for (std::size_t k = previousEnd; together && k < first; ++k) together = text[k] == ' ' || text[k] == '-';
    if (clue && together && previousIsHead) {
      lexicon_.ForEachPossibleBaseForm(token, [&](std::string_view form) {
        phrase.assign(previous);
        phrase += ' ';
        phrase.append(form);
        const auto held = everyPhrase.find(phrase);
        if (held == everyPhrase.end()) return;
        std::string whole(previous);
        whole += ' ';
        whole.append(token);
        const auto [at, isNew] = phraseOf.emplace(whole, items.size());
        if (!isNew) {
          items[at->second].Last = previousFirst;
          items[at->second].LastEnd = end;
          return;
        }
        items.push_back({whole, previousFirst, end, previousFirst, end});
        double rarity = 0;
        for (const std::string& base : Bases(std::string(previous))) rarity = std::max(rarity, Rarity(base));
        rarity = std::max(rarity, Rarity(std::string(form)));
        byForm[*held].emplace_back(at->second, rarity);
      });
    }
    previous = token;
    previousFirst = first;
    previousEnd = end;
    previousIsHead = !phraseHeads.empty() && phraseHeads.count(token) != 0;
    // Most words of a long passage have no form that any meaning holds.
    const auto inflected = formsOf.find(token);
    if (inflected == formsOf.end()) continue;
    const auto [at, isNew] = itemOf.emplace(token, kNone);
    if (!isNew) {
      if (at->second != kNone) {
        items[at->second].Last = first;
        items[at->second].LastEnd = end;
      }
      continue;
    }
    if (token.size() < 2 || IsFramingOrStopWord(token, reversal)) continue;
    forms.clear();
    bool framed = false;
    for (const std::string_view form : inflected->second) {
      framed = framed || IsFramingOrStopWord(form, reversal);
      if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
    }
    if (framed) continue;
    at->second = items.size();
    items.push_back({std::string(token), first, end, first, end});
    for (const std::string_view form : forms) byForm[form].emplace_back(at->second, Rarity(std::string(form)));
  }

  struct THit {
    std::size_t Item;
    double Score;
    TRelation Relation;
  };
  std::vector<THit> hits;
  const bool common = clue && rarity_.Glosses() >= kCommonFrom;
  for (std::size_t place = 0; place < words.size(); ++place) {
    TRankedWord& r = ranked[place];
    if (!r.Known) continue;
    hits.clear();
    const std::size_t low = spans[place].first, high = spans[place].second;
    const bool hiding = (options.Signals & kSignalHidingWords) && low <= high;
    auto take = [&](std::size_t k, double rarity, const TRelation* name, const TRelation* gloss) {
      TItem& it = items[k];
      if (hiding && Overlaps(low, high, it.First, it.FirstEnd) && Overlaps(low, high, it.Last, it.LastEnd)) return;
      double best = 0;
      TRelation relation;
      if (name) {
        bool bonus = false;
        if (clue && IsBonus(*name)) {
          if (it.Senses < 0) it.Senses = SenseCount(it.Text);
          bonus = it.Senses <= kMaxBonusSenses;
        }
        best = Weight(*name, bonus);
        relation = *name;
      }
      if (gloss && !(common && rarity < std::log(kCommonShare)) && Weight(*gloss, false) > best) {
        best = Weight(*gloss, false);
        relation = *gloss;
      }
      if (best > 0) hits.push_back({k, best * rarity, relation});
    };
    for (const auto& [form, slot] : meanings[place].Forms) {
      const auto it = byForm.find(form);
      if (it == byForm.end()) continue;
      for (const auto& [k, rarity] : it->second)
        take(k, rarity, slot.HasName ? &slot.Name : nullptr, slot.HasGloss ? &slot.Gloss : nullptr);
    }
    for (const auto& [text, relation] : meanings[place].Phrases) {
      const auto it = byForm.find(text);
      if (it == byForm.end()) continue;
      for (const auto& [k, rarity] : it->second) take(k, rarity, &relation, nullptr);
    }
    // One passage word counts once, at the best of its matched forms.
    std::sort(hits.begin(), hits.end(), [&](const THit& a, const THit& b) {
      if (a.Item != b.Item) return items[a.Item].First != items[b.Item].First ? items[a.Item].First < items[b.Item].First
                                                                              : a.Item < b.Item;
      return a.Score > b.Score;
    });
    for (std::size_t i = 0; i < hits.size(); ++i) {
      if (i > 0 && hits[i].Item == hits[i - 1].Item) continue;
      r.Score += hits[i].Score;
      r.Matched.push_back(items[hits[i].Item].Text);
      r.Why.push_back({items[hits[i].Item].Text, hits[i].Relation, hits[i].Score});
    }
  }

  std::vector<std::pair<std::size_t, std::size_t>> spanOf(spans);
  std::stable_sort(ranked.begin(), ranked.end(), [](const TRankedWord& a, const TRankedWord& b) {
    if (a.Known != b.Known) return a.Known;
    // Sums of the same rarities in another order differ in the last bits.
    if (std::abs(a.Score - b.Score) > 1e-9) return a.Score > b.Score;
    if (a.TaggedCount != b.TaggedCount) return a.TaggedCount > b.TaggedCount;
    return a.FirstPlace < b.FirstPlace;
  });
  if (options.Signals & kSignalLongerRun) {
    // Whether a's run holds b's and begins with it: a past tense and its
    // verb, cut from the same letters.
    auto holds = [&](const TRankedWord& a, const TRankedWord& b) {
      const auto [aLow, aHigh] = spanOf[a.FirstPlace];
      const auto [bLow, bHigh] = spanOf[b.FirstPlace];
      return aLow <= aHigh && bLow <= bHigh && a.Word.size() > b.Word.size() &&
             a.Word.compare(0, b.Word.size(), b.Word) == 0 && aLow <= bLow && bHigh <= aHigh &&
             (aLow == bLow || aHigh == bHigh);
    };
    for (std::size_t i = 0; i < ranked.size() && ranked[i].Known; ++i) {
      for (std::size_t j = i + 1; j < ranked.size() && ranked[j].Known &&
                                  std::abs(ranked[j].Score - ranked[i].Score) <= 1e-9;
           ++j) {
        if (holds(ranked[j], ranked[i])) {
          std::rotate(ranked.begin() + static_cast<std::ptrdiff_t>(i), ranked.begin() + static_cast<std::ptrdiff_t>(j),
                      ranked.begin() + static_cast<std::ptrdiff_t>(j) + 1);
          j = i;  // the new word at i is looked at afresh
        }
      }
    }
  }
  return ranked;
}
