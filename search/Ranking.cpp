#include "search/Ranking.h"

#include <algorithm>
#include <cmath>

#include "lexicon/Lexicon.h"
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

const std::unordered_set<std::string_view>& LeftOut() {
  static const std::unordered_set<std::string_view> set(std::begin(kLeftOut), std::end(kLeftOut));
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

bool IsFramingOrStopWord(std::string_view word) { return LeftOut().count(word) != 0; }

std::vector<std::string> PassageContentWords(std::string_view passage) {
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
    if (token.size() >= 2 && seen.insert(token).second && !IsFramingOrStopWord(token)) words.emplace_back(token);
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

void TRanking::AddWords(std::string_view text, std::unordered_set<std::string>& bag) {
  ForEachToken(text, [&](const std::string& token) {
    for (const std::string& base : Bases(token)) bag.insert(base);
  });
}

namespace {

constexpr std::string_view kRarityHeader = "tarnwise rarity 1";

// The form of a table line: the bytes before its space.
std::string_view FormOf(std::string_view line) { return line.substr(0, line.find(' ')); }

// Whether the table's lines are what MakeRarityTable writes for signature;
// the gloss count in glosses.
bool CheckTable(const TStringList& table, const std::string& signature, double& glosses) {
  if (table.Count() < 3 || table[0] != kRarityHeader || signature.empty() ||
      table[1] != "signature " + signature || table[2].substr(0, 8) != "glosses ")
    return false;
  auto number = [](std::string_view text, double& value) {
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    return true;
  };
  if (!number(table[2].substr(8), glosses)) return false;
  std::string_view previous;
  for (int i = 3; i < table.Count(); ++i) {
    const std::string_view line = table[i];
    const std::size_t space = line.find(' ');
    double count = 0;
    if (space == 0 || space == std::string_view::npos || !number(line.substr(space + 1), count) ||
        (i > 3 && line.substr(0, space) <= previous))
      return false;
    previous = line.substr(0, space);
  }
  return true;
}

}  // namespace

TStringList MakeRarityTable(TLexicon& lexicon) {
  std::unordered_map<std::string, std::vector<std::string>> bases;
  std::unordered_map<std::string, long> glossesWith;
  long glosses = 0;
  std::vector<const std::string*> inGloss;
  lexicon.ForEachGloss([&](std::string_view gloss) {
    ++glosses;
    inGloss.clear();
    ForEachToken(gloss, [&](const std::string& token) {
      auto it = bases.find(token);
      if (it == bases.end()) {
        std::vector<std::string> forms = lexicon.BaseForms(token);
        if (forms.empty()) forms.push_back(token);
        it = bases.emplace(token, std::move(forms)).first;
      }
      for (const std::string& base : it->second) inGloss.push_back(&base);
    });
    std::sort(inGloss.begin(), inGloss.end(), [](auto a, auto b) { return *a < *b; });
    inGloss.erase(std::unique(inGloss.begin(), inGloss.end(), [](auto a, auto b) { return *a == *b; }),
                  inGloss.end());
    for (const std::string* base : inGloss) ++glossesWith[*base];
  });
  std::vector<std::pair<std::string_view, long>> rows(glossesWith.begin(), glossesWith.end());
  std::sort(rows.begin(), rows.end());
  TStringList table;
  table.Add(kRarityHeader);
  table.Add("signature " + lexicon.Signature());
  table.Add("glosses " + std::to_string(glosses));
  for (const auto& [form, count] : rows) table.Add(std::string(form) + ' ' + std::to_string(count));
  return table;
}

void TRanking::LoadRarities() {
  if (rarityLoaded_) return;
  const std::string signature = lexicon_.Signature();
  TStringList table;
  if (!rarityFile_.empty() && RegularFileExists(rarityFile_)) {
    try {
      table.LoadFromFile(rarityFile_);
    } catch (const std::exception&) {
      table.Clear();
    }
  }
  // A table of another database, or a damaged one, is made afresh: the
  // ranking comes out the same, only later.
  if (!CheckTable(table, signature, glossCount_)) {
    table = MakeRarityTable(lexicon_);
    glossCount_ = 0;
    for (const char c : table[2].substr(8)) glossCount_ = glossCount_ * 10 + (c - '0');
  }
  rarity_ = std::move(table);
  firstForm_ = 3;
  rarityLoaded_ = true;
}

double TRanking::Rarity(const std::string& base) {
  LoadRarities();
  int low = firstForm_, high = rarity_.Count();
  double count = 0;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    const std::string_view form = FormOf(rarity_[mid]);
    if (form < base) {
      low = mid + 1;
    } else {
      if (form == base) {
        for (const char c : rarity_[mid].substr(form.size() + 1)) count = count * 10 + (c - '0');
      }
      high = mid;
    }
  }
  return std::log((glossCount_ + 1) / (count + 1));
}

std::vector<TRankedWord> TRanking::Rank(std::string_view passage, const std::vector<std::string>& words) {
  LoadRarities();
  std::vector<TRankedWord> ranked;
  ranked.reserve(words.size());
  // Each known word's bag: the base forms of the words of its senses.
  std::vector<std::unordered_set<std::string>> bags(words.size());
  std::unordered_set<std::string> everyForm;
  for (std::size_t place = 0; place < words.size(); ++place) {
    TRankedWord r;
    r.Word = words[place];
    r.FirstPlace = place;
    const std::vector<TSense> senses = lexicon_.Lookup(r.Word);
    r.Known = !senses.empty();
    if (r.Known) {
      r.TaggedCount = lexicon_.TaggedSenseCount(r.Word);
      std::unordered_set<std::string>& bag = bags[place];
      for (const TSense& sense : senses) {
        AddWords(sense.Gloss, bag);
        for (const std::string& w : sense.Words) AddWords(w, bag);
        for (const TSynset& up : sense.Hypernyms) {
          AddWords(up.Gloss, bag);
          for (const std::string& w : up.Words) AddWords(w, bag);
        }
      }
      // The word does not match itself.
      for (const std::string& own : lexicon_.BaseForms(r.Word)) bag.erase(own);
      everyForm.insert(bag.begin(), bag.end());
    }
    ranked.push_back(std::move(r));
  }

  // The passage's content words, each with those of its forms that some bag
  // holds. Every form in a bag is one the index holds (or a word it lacks),
  // so the cheap forms of the detachment rules find exactly the base forms
  // that count. A word framed by its base form ("letters") is left out.
  std::unordered_map<std::string_view, std::vector<std::pair<std::size_t, double>>> byForm;
  const std::vector<std::string> content = PassageContentWords(passage);
  std::vector<std::string_view> forms;
  for (std::size_t k = 0; k < content.size(); ++k) {
    forms.clear();
    bool framed = false;
    lexicon_.ForEachPossibleBaseForm(content[k], [&](std::string_view form) {
      const auto held = everyForm.find(std::string(form));
      if (held == everyForm.end()) return;
      framed = framed || IsFramingOrStopWord(form);
      if (std::find(forms.begin(), forms.end(), *held) == forms.end()) forms.push_back(*held);
    });
    if (framed) continue;
    for (const std::string_view form : forms) byForm[form].emplace_back(k, Rarity(std::string(form)));
  }

  std::vector<std::pair<std::size_t, double>> hits;
  for (std::size_t place = 0; place < words.size(); ++place) {
    if (!ranked[place].Known) continue;
    hits.clear();
    for (const std::string& form : bags[place]) {
      const auto it = byForm.find(form);
      if (it != byForm.end()) hits.insert(hits.end(), it->second.begin(), it->second.end());
    }
    // One passage word counts once, at the rarest of its matched forms.
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    TRankedWord& r = ranked[place];
    for (std::size_t i = 0; i < hits.size(); ++i) {
      if (i > 0 && hits[i].first == hits[i - 1].first) continue;
      r.Score += hits[i].second;
      r.Matched.push_back(content[hits[i].first]);
    }
  }

  std::stable_sort(ranked.begin(), ranked.end(), [](const TRankedWord& a, const TRankedWord& b) {
    if (a.Known != b.Known) return a.Known;
    // Sums of the same rarities in another order differ in the last bits.
    if (std::abs(a.Score - b.Score) > 1e-9) return a.Score > b.Score;
    if (a.TaggedCount != b.TaggedCount) return a.TaggedCount > b.TaggedCount;
    return a.FirstPlace < b.FirstPlace;
  });
  return ranked;
}
