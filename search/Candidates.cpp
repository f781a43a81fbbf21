#include "search/Candidates.h"

bool IsSeparator(char c) {
  switch (c) {
    case '\n': case '\r': case ' ': case '\'': case ',': case '-': case '.':
      return true;
    default:
      return false;
  }
}

std::string CleanReversed(std::string_view passage, std::vector<std::size_t>* origin) {
  std::string clean;
  clean.reserve(passage.size());
  if (origin) {
    origin->clear();
    origin->reserve(passage.size());
  }
  for (std::size_t i = passage.size(); i-- > 0;) {
    if (IsSeparator(passage[i])) continue;
    clean += passage[i];
    if (origin) origin->push_back(i);
  }
  return clean;
}

std::size_t CandidateCount(std::size_t cleanLength, int wordLength) {
  if (wordLength < 1 || cleanLength < static_cast<std::size_t>(wordLength)) return 0;
  return cleanLength - static_cast<std::size_t>(wordLength) + 1;
}

std::vector<std::string> ExtractCandidates(const std::string& passage, int wordLength) {
  const std::string clean = CleanReversed(passage);
  const std::size_t count = CandidateCount(clean.size(), wordLength);
  std::vector<std::string> candidates;
  candidates.reserve(count);
  for (std::size_t i = 0; i < count; ++i) candidates.push_back(clean.substr(i, static_cast<std::size_t>(wordLength)));
  return candidates;
}
