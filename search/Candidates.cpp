#include "search/Candidates.h"

#include <algorithm>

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

void CopyRun(std::string_view clean, std::size_t start, std::size_t length, TReading reading, std::string& out) {
  out.assign(clean.substr(start, length));
  if (reading == TReading::Forward) std::reverse(out.begin(), out.end());
}

TCleanOrigin::TCleanOrigin(std::string_view passage) : passage_(passage), offset_(passage.size()) { Back(); }

std::size_t TCleanOrigin::At(std::size_t index) {
  for (; index_ < index; ++index_) Back();
  for (; index_ > index; --index_) Ahead();
  return offset_;
}

void TCleanOrigin::Back() {
  do --offset_;
  while (IsSeparator(passage_[offset_]));
}

void TCleanOrigin::Ahead() {
  do ++offset_;
  while (IsSeparator(passage_[offset_]));
}

std::vector<std::string> ExtractCandidates(const std::string& passage, int wordLength) {
  const std::string clean = CleanReversed(passage);
  std::vector<std::string> candidates;
  candidates.reserve(CandidateCount(clean.size(), wordLength));
  ForEachRun(clean.size(), wordLength, TReading::Reverse, [&](std::size_t start) {
    candidates.push_back(clean.substr(start, static_cast<std::size_t>(wordLength)));
  });
  return candidates;
}
