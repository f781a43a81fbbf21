#include "search/ValidWords.h"

#include "UDict/UDict.h"
#include "search/Candidates.h"
#include "toolkit/Text.h"

bool TValidWordFilter::Accepts(std::string_view run) {
  word_.assign(run);
  word_ = AsciiLowerCase(std::move(word_));
  if (!dic_.IsValidWord(word_)) return false;
  checked_ = true;
  lastChecked_.assign(word_);
  return dic_.Contains(word_);
}

void TValidWordFilter::Finish() {
  if (checked_) dic_.IsWord(lastChecked_);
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
