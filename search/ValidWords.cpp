#include "search/ValidWords.h"

#include "UDict/UDict.h"
#include "search/Candidates.h"
#include "toolkit/Text.h"

namespace {

// Asks the dictionary about count candidates, candidate(i) giving each, and
// calls take(i, word) for each valid word. The quick membership answers leave
// the walk where they like; a last IsWord of the last candidate asked puts it
// where asking each candidate with IsWord would have left it.
template <typename Candidate, typename Take>
void Filter(std::size_t count, Candidate candidate, TDic& dic, Take take) {
  std::string word;
  bool asked = false;
  std::size_t lastAsked = 0;
  for (std::size_t i = 0; i < count; ++i) {
    word.assign(candidate(i));
    word = AsciiLowerCase(std::move(word));
    if (!dic.IsValidWord(word)) continue;
    asked = true;
    lastAsked = i;
    if (dic.Contains(word)) take(i, word);
  }
  if (asked) dic.IsWord(AsciiLowerCase(std::string(candidate(lastAsked))));
}

}  // namespace

std::vector<std::string> FilterValidWords(const std::vector<std::string>& candidates, TDic& dic) {
  std::vector<std::string> words;
  Filter(
      candidates.size(), [&](std::size_t i) -> std::string_view { return candidates[i]; }, dic,
      [&](std::size_t, const std::string& word) { words.push_back(word); });
  return words;
}

std::vector<std::size_t> FindValidRuns(std::string_view clean, int wordLength, TDic& dic) {
  std::vector<std::size_t> starts;
  const auto length = static_cast<std::size_t>(wordLength);
  Filter(
      CandidateCount(clean.size(), wordLength), [&](std::size_t i) { return clean.substr(i, length); }, dic,
      [&](std::size_t i, const std::string&) { starts.push_back(i); });
  return starts;
}
