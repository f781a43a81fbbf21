// The valid-word filter: the candidates that are words of the dictionary.
#pragma once

#include <string>
#include <vector>

class TDic;

// Each candidate, lower-cased in ASCII, that the dictionary's IsValidWord and
// then IsWord accept; in the candidates' order, repeats kept.
std::vector<std::string> FilterValidWords(const std::vector<std::string>& candidates, TDic& dic);
