// A ranked word's reasons as both programs show them: the best few, each in
// the words the window's tooltip and find --why use alike.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "search/Ranking.h"

// Reasons shown of a word, unless every one is asked for.
inline constexpr std::size_t kShownReasons = 3;

// The most best-scoring reasons (on equal scores the earlier in the
// passage), in the passage's order; every one when most is 0.
std::vector<TMatch> BestReasons(const std::vector<TMatch>& why, std::size_t most = kShownReasons);

// The passage word, a colon and the relation in words:
// "flower: it is a kind of \u201cflower\u201d, one level up".
std::string ReasonInWords(const TMatch& reason);

struct TSense;

// Which of a word's senses its reasons point to.
class TSenseChooser {
 public:
  explicit TSenseChooser(TLexicon& lexicon) : lexicon_(lexicon) {}

  // The place in senses (the lexicon's Lookup of the word) of the sense that
  // the reasons point to most: the one whose names and gloss, and for a
  // reason from above it the names and glosses of what it is a kind of,
  // hold a base form of the most reasons' passage words, weighed by their
  // scores; the first sense when none holds any (and 0 when there are no
  // senses).
  std::size_t Best(const std::vector<TSense>& senses, const std::vector<TMatch>& why);

 private:
  // The token lower-cased and its base forms in every part of speech.
  const std::vector<std::string>& Forms(const std::string& token);

  TLexicon& lexicon_;
  std::unordered_map<std::string, std::vector<std::string>> forms_;
};
