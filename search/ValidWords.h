// The valid-word filter: the candidates that are words of the dictionary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TDic;

// The filter a run at a time, for every search that asks the dictionary: the
// run, lower-cased in ASCII and its accented letters folded one for one
// (FoldAccentsInPlace: "lagér" is looked up as "lager"), is kept when the
// dictionary's IsValidWord and then Contains accept it. Contains answers by
// the quickest route and leaves the walk where it likes; when the walk is to
// be put back, Finish puts it where asking IsWord of each run in turn would
// have left it.
class TValidWordFilter {
 public:
  enum class TWalk { PutBack, LeftAsItIs };

  explicit TValidWordFilter(TDic& dic, TWalk walk = TWalk::PutBack) : dic_(dic), walk_(walk) {}

  // Whether the run is a valid word; Word() then holds it as looked up.
  bool Accepts(std::string_view run);
  const std::string& Word() const { return words_[last_]; }
  // With TWalk::PutBack: IsWord of the last run that passed the word check.
  void Finish();

 private:
  TDic& dic_;
  TWalk walk_;
  // Two buffers that take turns, so that the last run that passed the word
  // check is kept without a copy: words_[last_] holds it, words_[1 - last_]
  // takes the next run.
  std::string words_[2];
  int last_ = 0;
  bool checked_ = false;
};

// Each candidate, lower-cased and folded as the filter does, that the
// dictionary's IsValidWord and then IsWord accept, in the candidates' order,
// repeats kept. The dictionary is left as asking it about each candidate in
// turn would leave it.
std::vector<std::string> FilterValidWords(const std::vector<std::string>& candidates, TDic& dic);

// The same filter over the runs of wordLength bytes of a cleaned text (see
// CleanReversed), without making a string of every run: the start of each
// run that is a valid word, in order.
std::vector<std::size_t> FindValidRuns(std::string_view clean, int wordLength, TDic& dic);
