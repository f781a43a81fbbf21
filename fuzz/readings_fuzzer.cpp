// A passage of any 8-bit bytes read by every reading at a length, each
// reading's runs checked against a plain model of it, and the runs that the
// valid-word filter keeps against a set of the dictionary's words.
//
// The model takes each reading from its description, a byte at a time: a
// letter is one that "Skip all punctuation" keeps and no digit; a word's
// first letter is one that neither a letter nor a letter and an apostrophe
// stand before, its last one that neither a letter nor an apostrophe and a
// letter follow. The runs are the model's sequences of letter places, in the
// order the reading promises, each with the letters that stand there.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "UDict/UDict.h"
#include "fuzz/FuzzSupport.h"
#include "search/Candidates.h"
#include "search/Readings.h"
#include "toolkit/Text.h"

namespace {

const char* const kWords[] = {"ab", "aba", "an", "ant", "eat", "nab", "tab", "tan", "tea", "abba", "bean", "neat"};

TDic& Dictionary() {
  static TDic* dic = [] {
    auto* d = new TDic(false, "/nonexistent/");
    std::vector<std::string> words(std::begin(kWords), std::end(kWords));
    std::sort(words.begin(), words.end());
    std::string prev;
    for (const std::string& w : words) {
      d->Entries.Add(EncodeEntry(prev, w, false, false, false));
      prev = w;
    }
    d->BuildLetterIndex();
    return d;
  }();
  return *dic;
}

bool Letter(char c) { return !IsSeparatorIn(TSeparators::AllPunctuation, c) && !(c >= '0' && c <= '9'); }
bool Apostrophe(char c) { return c == '\'' || c == '\x92'; }

bool StartsWord(const std::string& p, std::size_t i) {
  if (!Letter(p[i])) return false;
  if (i == 0) return true;
  if (Letter(p[i - 1])) return false;
  return !(i >= 2 && Apostrophe(p[i - 1]) && Letter(p[i - 2]));
}

bool EndsWord(const std::string& p, std::size_t i) {
  if (!Letter(p[i])) return false;
  if (i + 1 == p.size()) return true;
  if (Letter(p[i + 1])) return false;
  return !(i + 2 < p.size() && Apostrophe(p[i + 1]) && Letter(p[i + 2]));
}

struct TModelRun {
  std::vector<std::size_t> Places;  // in reading order
  bool Backward = false;
};

// The model's runs of a reading.
std::vector<TModelRun> ModelRuns(const std::string& p, TReadingKind kind, std::size_t n, TSeparators separators) {
  std::vector<TModelRun> runs;
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const bool take = kind == TReadingKind::Hidden || kind == TReadingKind::Forward ? !IsSeparatorIn(separators, p[i])
                      : kind == TReadingKind::Initials                              ? StartsWord(p, i)
                      : kind == TReadingKind::Finals                                ? EndsWord(p, i)
                                                                                    : Letter(p[i]);
    if (take) places.push_back(i);
  }
  // Alternate letters step two places of the letters; the others one.
  const std::size_t step = kind == TReadingKind::Alternate ? 2 : 1;
  const auto stretch = [&](std::size_t first) {
    std::vector<std::size_t> run;
    for (std::size_t k = 0; k < n; ++k) run.push_back(places[first + k * step]);
    return run;
  };
  if (n == 0) return runs;
  for (std::size_t first = 0; first + (n - 1) * step < places.size(); ++first) {
    std::vector<std::size_t> run = stretch(first);
    std::vector<std::size_t> back(run.rbegin(), run.rend());
    if (kind != TReadingKind::Hidden) runs.push_back({run, false});
    if (kind != TReadingKind::Forward) runs.push_back({back, true});
  }
  // Hidden is read from the passage's end.
  if (kind == TReadingKind::Hidden) std::reverse(runs.begin(), runs.end());
  return runs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TFuzzInput in(data, size);
  const int length = static_cast<int>(in.Below(7)) - 1;  // -1 to 6
  const TSeparators separators = in.Bool() ? TSeparators::AllPunctuation : TSeparators::Usual;
  const std::string passage = in.Rest();
  const std::set<std::string> words(std::begin(kWords), std::end(kWords));

  for (int k = 0; k < kReadingKinds; ++k) {
    const auto kind = static_cast<TReadingKind>(k);
    const std::vector<TReadWord> runs = ReadCandidates(passage, kind, length, separators);
    const std::vector<TModelRun> model =
        length < 1 ? std::vector<TModelRun>{} : ModelRuns(passage, kind, static_cast<std::size_t>(length), separators);
    FUZZ_CHECK(runs.size() == model.size());
    std::vector<TReadWord> expected;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      FUZZ_CHECK(runs[r].Reading == kind);
      FUZZ_CHECK(runs[r].Places == model[r].Places);
      FUZZ_CHECK(runs[r].Backward == model[r].Backward);
      std::string letters;
      for (const std::size_t place : model[r].Places) letters += passage[place];
      FUZZ_CHECK(runs[r].Word == letters);
      FoldAccentsInPlace(letters);
      if (words.count(letters)) expected.push_back({kind, model[r].Backward, letters, model[r].Places});
    }
    // Hidden is the cleaned, reversed passage's runs, as the lists cut them.
    if (kind == TReadingKind::Hidden) {
      const std::vector<std::string> cut = ExtractCandidates(passage, length, separators);
      FUZZ_CHECK(cut.size() == runs.size());
      for (std::size_t r = 0; r < cut.size(); ++r) FUZZ_CHECK(cut[r] == runs[r].Word);
    }
    const std::vector<TReadWord> found = FindReadWords(passage, kind, length, Dictionary(), separators);
    FUZZ_CHECK(found.size() == expected.size());
    for (std::size_t r = 0; r < found.size(); ++r) {
      FUZZ_CHECK(found[r].Word == expected[r].Word);
      FUZZ_CHECK(found[r].Places == expected[r].Places);
      FUZZ_CHECK(found[r].Backward == expected[r].Backward);
    }
  }
  return 0;
}
