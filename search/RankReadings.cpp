// The ranking's stages for the readings: each reading's indicator words, the
// shape of a word's letters in the clue, and the clue's own words, which are
// no answer. A part of TRanking, apart from the stages every reading shares.
#include <algorithm>
#include <array>
#include <unordered_set>

#include "search/Ranking.h"
#include "search/Readings.h"
#include "search/Tokens.h"
#include "toolkit/Text.h"
#include "toolkit/Threads.h"

namespace {

// The weights, measured on the tuning half of the clue corpus: what an
// indicator in the clue gives its reading's words, what a forward run gains
// for each word it touches past the first and loses for each end on a word's
// edge, and what an alternate stretch loses when it starts past a word's
// second letter. (A loss for an alternate stretch that ends short of a
// word's last letters, tried too, cost more answers than it won.)
// On that half, with --reading any, the bonus puts 2 of 137 hidden answers
// first, 1 of 29 alternate, 4 of 32 initials and 3 of 29 finals; the ends
// on a word's edge decide 1 of 36 forward answers over 4 to 10 letters,
// the words touched none; the alternate start keeps 1 initials answer ahead
// of an alternate rival. The clue's own words put last keep 2 initials
// answers first.
constexpr double kIndicatorBonus = 6.0;
constexpr double kForwardTouchedWeight = 1.0;
constexpr double kForwardAlignedWeight = 2.0;
constexpr double kAlternateStartWeight = 1.0;

// The words that point at each reading, in the order of TReadingKind. The
// hidden reading's are the words that signal a reversal.
constexpr std::string_view kForward[] = {
    "some",       "part",     "partly",   "partially", "held",      "holds",      "holding",  "within",
    "hidden",     "hides",    "hiding",   "conceals",  "concealed", "concealing", "contains", "contained",
    "containing", "inside",   "among",    "amid",      "housed",    "houses",     "housing",  "buried",
    "bit",        "piece",    "section",  "extract",   "sample",    "found",      "seen",     "keeps",
    "kept",       "carries",  "carried",  "lurking",   "lurks",     "stored",     "harbours", "harboured",
    "shows",      "displays", "features", "featured",  "inner",     "core",       "heart"};
constexpr std::string_view kAlternate[] = {
    "oddly",       "evenly",        "regularly", "alternately",  "alternate",    "alternating", "odd",      "odds",
    "even",        "evens",         "intervals", "periodically", "occasionally", "regular",     "unevenly", "uneven",
    "irregularly", "alternatively", "every",     "other",        "second",       "now",         "then"};
constexpr std::string_view kInitials[] = {
    "initially", "first",    "firstly",  "leaders",  "leader",     "leading",   "lead",      "heads",      "head",
    "starts",    "start",    "starters", "starting", "beginnings", "beginning", "primarily", "originally", "openers",
    "opening",   "openings", "fronts",   "front",    "tops",       "initial",   "initials",  "capitals",   "firsts"};
constexpr std::string_view kFinals[] = {"finally",    "last",      "lastly",   "ends",     "end",
                                        "ending",     "endings",   "tails",    "tail",     "ultimately",
                                        "closing",    "finishing", "finish",   "finishes", "eventually",
                                        "terminally", "latterly",  "extremes", "rear"};

template <std::size_t N>
std::unordered_set<std::string_view> SetOf(const std::string_view (&words)[N]) {
  return {std::begin(words), std::end(words)};
}

const std::unordered_set<std::string_view>& IndicatorsOf(TReadingKind reading) {
  static const std::array<std::unordered_set<std::string_view>, kReadingKinds> sets = {
      std::unordered_set<std::string_view>{}, SetOf(kForward), SetOf(kAlternate), SetOf(kInitials), SetOf(kFinals)};
  return sets[static_cast<std::size_t>(reading)];
}

// The passage's words (the ranking's tokens), each once: a long passage
// holds its words many times over.
std::unordered_set<std::string> Tokens(std::string_view passage) {
  std::unordered_set<std::string> tokens;
  ForEachToken(passage, [&](const std::string& token, std::size_t, std::size_t) { tokens.insert(token); });
  return tokens;
}

// The word of words that holds byte at, or none.
const TWordSpan* WordAt(const std::vector<TWordSpan>& words, std::size_t at) {
  const auto it =
      std::upper_bound(words.begin(), words.end(), at, [](std::size_t a, const TWordSpan& w) { return a < w.End; });
  return it != words.end() && it->Begin <= at ? &*it : nullptr;
}

}  // namespace

bool IsReadingIndicator(TReadingKind reading, std::string_view word) {
  if (reading == TReadingKind::Hidden)
    return word == "up" || word == "over" || word == "about" ||
           (IsFramingOrStopWord(word, true) && !IsFramingOrStopWord(word, false));
  return IsIndicatorWordOf(reading, word);
}

bool IsIndicatorWordOf(TReadingKind reading, std::string_view word) { return IndicatorsOf(reading).count(word) != 0; }

double ReadingShape(std::string_view passage, TReadingKind reading, const std::vector<std::size_t>& places) {
  return ReadingShape(PassageWords(passage), reading, places);
}

double ReadingShape(const std::vector<TWordSpan>& words, TReadingKind reading, const std::vector<std::size_t>& places) {
  if (places.empty()) return 0;
  const auto [low, high] = std::minmax_element(places.begin(), places.end());
  const TWordSpan* first = WordAt(words, *low);
  const TWordSpan* last = WordAt(words, *high);
  switch (reading) {
    case TReadingKind::Forward: {
      // Like a backward run: across words, and neither end on a word's edge.
      const std::size_t touched = first && last ? std::min<std::size_t>(3, last - first + 1) : 1;
      const int aligned = (first && *low == first->Begin) + (last && *high + 1 == last->End);
      return kForwardTouchedWeight * (static_cast<double>(touched) - 1) - kForwardAlignedWeight * aligned;
    }
    case TReadingKind::Alternate: {
      // From a word's first or second letter.
      const bool starts = first && *low <= first->Begin + 1;
      return starts ? 0 : -kAlternateStartWeight;
    }
    default:
      // Hidden has the ranking's own shape; initials and finals cover whole
      // words by their nature.
      return 0;
  }
}

void TRanking::ScoreReadings(std::string_view passage, std::vector<TRankedWord>& ranked, const TRankOptions& options) {
  if (!options.Reads || !(options.Signals & kSignalReadings)) return;
  const std::vector<TWordRead>& reads = *options.Reads;
  // Which readings the clue points at.
  std::array<bool, kReadingKinds> pointed{};
  for (const std::string& token : Tokens(passage))
    for (int k = 0; k < kReadingKinds; ++k) pointed[k] = pointed[k] || IsReadingIndicator(TReadingKind(k), token);
  // The passage's words, found once for every word's shape.
  const std::vector<TWordSpan> words = PassageWords(passage);
  for (TRankedWord& r : ranked) {
    if (r.FirstPlace >= reads.size() || !r.Known) continue;
    const TWordRead& read = reads[r.FirstPlace];
    if (pointed[static_cast<std::size_t>(read.Reading)]) r.Score += kIndicatorBonus;
    r.Score += ReadingShape(words, read.Reading, read.Places);
  }
}

// The steps below take so many words at a time on the crew.
constexpr std::size_t kWordsAtATime = 64;

void TRanking::RankedForms(const std::vector<std::string>& words, const TBasesOf& bases,
                           std::deque<std::string>& lowered, TThreadCrew& crew, TFormSet& forms) {
  // Every base form of a word is among its possible ones.
  std::vector<const std::string*> lowerCased(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    lowerCased[i] = &words[i];
    if (std::any_of(words[i].begin(), words[i].end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
      lowerCased[i] = &lowered.emplace_back(AsciiLowerCase(words[i]));
  }
  crew.ForEachInStretches(words.size(), kWordsAtATime, [&](std::size_t i, unsigned) {
    for (const std::string& base : *bases[i]) forms.Insert(base);
    forms.Insert(*lowerCased[i]);
  });
}

void TRanking::ClueWordForms(const std::vector<std::string_view>& clueWords, TThreadCrew& crew, TClueForms& forms) {
  // The base forms of the passage's other words are never looked up. A long
  // passage has thousands of these: theirs are found on the crew.
  std::size_t bytes = 0;
  for (const std::string_view token : clueWords) bytes += token.size();
  forms.Words.reserve(bytes);
  std::vector<std::size_t> at(clueWords.size());
  for (std::size_t i = 0; i < clueWords.size(); ++i) {
    at[i] = forms.Words.size();
    forms.Words.append(clueWords[i]);
  }
  crew.ForEachInStretches(clueWords.size(), kWordsAtATime, [&](std::size_t i, unsigned) {
    const std::string_view token = std::string_view(forms.Words).substr(at[i], clueWords[i].size());
    forms.Forms.Insert(token);
    for (const std::string& base : Bases(std::string(token))) forms.Forms.Insert(base);
  });
}

void TRanking::PutClueWordsLast(const TClueForms& clueForms, std::vector<TRankedWord>& ranked,
                                const TRankOptions& options, TThreadCrew& crew) {
  if (!(options.Signals & kSignalClueWordItself)) return;
  const auto isClueWord = [&](const TRankedWord& r) {
    const std::string word = AsciiLowerCase(r.Word);
    if (clueForms.Forms.Find(std::string_view(word))) return true;
    // An inflection of a clue word: its base form stands in the clue.
    for (const std::string& base : Bases(word))
      if (clueForms.Forms.Find(std::string_view(base))) return true;
    return false;
  };
  // Which words are clue words, found on the crew; those (few) set aside,
  // the others moved up in their order.
  std::vector<char> last(ranked.size());
  crew.ForEachInStretches(ranked.size(), kWordsAtATime,
                          [&](std::size_t i, unsigned) { last[i] = isClueWord(ranked[i]); });
  std::vector<TRankedWord> clueWords;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    if (last[i]) clueWords.push_back(std::move(ranked[i]));
    else if (kept++ != i) ranked[kept - 1] = std::move(ranked[i]);
  }
  std::move(clueWords.begin(), clueWords.end(), ranked.begin() + static_cast<std::ptrdiff_t>(kept));
}
