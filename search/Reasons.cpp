#include "search/Reasons.h"

#include <algorithm>

std::vector<TMatch> BestReasons(const std::vector<TMatch>& why, std::size_t most) {
  std::vector<TMatch> best = why;
  std::stable_sort(best.begin(), best.end(), [](const TMatch& a, const TMatch& b) { return a.Score > b.Score; });
  if (most != 0 && best.size() > most) best.resize(most);
  return best;
}

std::string ReasonInWords(const TMatch& reason) {
  return reason.Word + ": " + RelationInWords(reason.Relation, reason.Word);
}
