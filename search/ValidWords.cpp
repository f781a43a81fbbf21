#include "search/ValidWords.h"

#include <algorithm>

#include "UDict/UDict.h"
#include "search/Candidates.h"
#include "toolkit/Text.h"

bool TValidWordFilter::Accepts(std::string_view run) {
  std::string& word = words_[1 - last_];
  word.assign(run);
  FoldAccentsInPlace(word);
  if (walk_ == TWalk::PutBack || dic_.SkipWordCheck) {
    if (!dic_.IsValidWord(word)) return false;
    checked_ = true;
  }
  // Otherwise the lookup asks the word check itself: Contains finds no word
  // that the check refuses.
  last_ = 1 - last_;
  return dic_.Contains(word);
}

void TValidWordFilter::Finish() {
  if (walk_ == TWalk::PutBack && checked_) dic_.IsWord(words_[last_]);
}

std::vector<std::string> FilterValidWords(const std::vector<std::string>& candidates, TDic& dic) {
  std::vector<std::string> words;
  TValidWordFilter filter(dic);
  for (const std::string& candidate : candidates)
    if (filter.Accepts(candidate)) words.push_back(filter.Word());
  filter.Finish();
  return words;
}

std::vector<std::size_t> FindValidRuns(std::string_view clean, int wordLength, TDic& dic) {
  std::vector<std::size_t> starts;
  const auto length = static_cast<std::size_t>(wordLength);
  const bool ascii =
      std::all_of(clean.begin(), clean.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii && !dic.IndexStale && wordLength >= 1 && wordLength <= 255 &&
      CandidateCount(clean.size(), wordLength) > 0) {
    // The runs of ASCII, which the filter lowers and folds as the probe
    // lowers them, asked where they stand in the cleaned text through a
    // probe for their length: the filter's answers, and its last IsWord to
    // put the walk back. (A stale letter index is brought up to date by the
    // first lookup, which the filter below leaves to happen in its turn.)
    const TRunProbe probe(dic, length, length);
    bool checked = false;
    std::size_t lastChecked = 0;
    ForEachRun(clean.size(), wordLength, TReading::Reverse, [&](std::size_t start) {
      const char* run = clean.data() + start;
      if (!probe.PassesWordCheck(run, length)) return;
      checked = true;
      lastChecked = start;
      if (probe.Contains(run, length)) starts.push_back(start);
    });
    if (checked) dic.IsWord(AsciiLowerCase(std::string(clean.substr(lastChecked, length))));
    return starts;
  }
  TValidWordFilter filter(dic);
  ForEachRun(clean.size(), wordLength, TReading::Reverse, [&](std::size_t start) {
    if (filter.Accepts(clean.substr(start, length))) starts.push_back(start);
  });
  filter.Finish();
  return starts;
}
