// The valid-word filter: the candidates that are words of the dictionary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TDic;

// Each candidate, lower-cased in ASCII, that the dictionary's IsValidWord and
// then IsWord accept; in the candidates' order, repeats kept. The dictionary
// is left as asking it about each candidate in turn would leave it.
std::vector<std::string> FilterValidWords(const std::vector<std::string>& candidates, TDic& dic);

// The same filter over the runs of wordLength bytes of a cleaned text (see
// CleanReversed), without making a string of every run: the start of each
// run that is a valid word, in order.
std::vector<std::size_t> FindValidRuns(std::string_view clean, int wordLength, TDic& dic);
