// The words of a ranking, in its order, for comparing with a list.
#pragma once

#include <string>
#include <vector>

#include "search/Ranking.h"

inline std::vector<std::string> Order(const std::vector<TRankedWord>& ranked) {
  std::vector<std::string> words;
  for (const TRankedWord& r : ranked) words.push_back(r.Word);
  return words;
}
