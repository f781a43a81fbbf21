#include "search/ValidWords.h"

#include "UDict/UDict.h"
#include "toolkit/Text.h"

std::vector<std::string> FilterValidWords(const std::vector<std::string>& candidates, TDic& dic) {
  std::vector<std::string> words;
  for (const std::string& candidate : candidates) {
    std::string word = AsciiLowerCase(candidate);
    if (dic.IsValidWord(word) && dic.IsWord(word)) words.push_back(std::move(word));
  }
  return words;
}
