#include "search/ValidWords.h"

#include "UDict/UDict.h"
#include "search/Candidates.h"
#include "toolkit/Text.h"

bool TValidWordFilter::Accepts(std::string_view run) {
  std::string& word = words_[1 - last_];
  word.assign(run);
  AsciiLowerCaseInPlace(word);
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
  TValidWordFilter filter(dic);
  const auto length = static_cast<std::size_t>(wordLength);
  ForEachRun(clean.size(), wordLength, TReading::Reverse, [&](std::size_t start) {
    if (filter.Accepts(clean.substr(start, length))) starts.push_back(start);
  });
  filter.Finish();
  return starts;
}
