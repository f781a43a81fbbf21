// Candidate extraction: the runs of a word's length in the reversed passage,
// once the separators (CR, LF, space, apostrophe, comma, hyphen-minus, full
// stop) have been taken out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// True for the seven separator bytes.
bool IsSeparator(char c);

// The passage reversed byte by byte with the separators taken out. When
// origin is given, origin[k] receives the position (from 0) in the passage of
// the byte that stands at k in the result.
std::string CleanReversed(std::string_view passage, std::vector<std::size_t>* origin = nullptr);

// Number of runs of wordLength bytes in a cleaned text of cleanLength bytes:
// every start position, so cleanLength - wordLength + 1, or 0.
std::size_t CandidateCount(std::size_t cleanLength, int wordLength);

// Every run of wordLength bytes of the cleaned, reversed passage, in order;
// empty when the word length is below 1 or longer than the cleaned text.
std::vector<std::string> ExtractCandidates(const std::string& passage, int wordLength);
