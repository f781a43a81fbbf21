#include "search/ValidWords.h"

#include "UDict/UDict.h"
#include "toolkit/Text.h"

std::vector<std::string> FilterValidWords(const std::vector<std::string>& candidates, TDic& dic) {
  std::vector<std::string> words;
  const std::string* lastAsked = nullptr;
  for (const std::string& candidate : candidates) {
    std::string word = AsciiLowerCase(candidate);
    if (!dic.IsValidWord(word)) continue;
    lastAsked = &candidate;
    if (dic.Contains(word)) words.push_back(std::move(word));
  }
  // The quick answers leave the walk where they like; the last lookup puts
  // it where asking each candidate with IsWord would have left it.
  if (lastAsked) dic.IsWord(AsciiLowerCase(*lastAsked));
  return words;
}
