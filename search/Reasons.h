// A ranked word's reasons as both programs show them: the best few, each in
// the words the window's tooltip and find --why use alike.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "search/Ranking.h"

// Reasons shown of a word, unless every one is asked for.
inline constexpr std::size_t kShownReasons = 3;

// The reasons, highest score first (on equal scores in the passage's order),
// at most most of them; every one when most is 0.
std::vector<TMatch> BestReasons(const std::vector<TMatch>& why, std::size_t most = kShownReasons);

// The passage word, a colon and the relation in words:
// "flower: it is a kind of \u201cflower\u201d, one level up".
std::string ReasonInWords(const TMatch& reason);
