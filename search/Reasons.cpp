/*
 * Narrows a ranked word's reasons to the best few, puts a reason into words, and picks the sense
 * of the word that its reasons support. The chooser compares words by their base forms and keeps
 * the forms of each token it has met, so one chooser asked about many words looks each token up
 * once.
 */
#include "search/Reasons.h"

#include <algorithm>
#include <unordered_set>

#include "lexicon/Lexicon.h"
#include "search/Tokens.h"
#include "toolkit/Text.h"

// Sorts indices, not reasons, so that the reasons' own order can be restored after the cut. Scores
// 1, 3, 2, 3 with most 2 sort to indices 1, 3, 2, 0, and the cut keeps 1 and 3.
std::vector<TMatch> BestReasons(const std::vector<TMatch>& why, std::size_t most) {
  if (most == 0 || why.size() <= most) return why;
  std::vector<std::size_t> order(why.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return why[a].Score > why[b].Score; });
  order.resize(most);
  std::sort(order.begin(), order.end());
  std::vector<TMatch> best;
  for (const std::size_t i : order) best.push_back(why[i]);
  return best;
}

std::string ReasonInWords(const TMatch& reason) { return reason.Word + ": " + MatchInWords(reason); }

const std::vector<std::string>& TSenseChooser::Forms(const std::string& token) {
  const auto it = forms_.find(token);
  if (it != forms_.end()) return it->second;
  std::vector<std::string> forms = {AsciiLowerCase(token)};
  for (std::string& base : lexicon_.BaseForms(forms.front()))
    if (std::find(forms.begin(), forms.end(), base) == forms.end()) forms.push_back(std::move(base));
  // An unordered_map's elements stay put when it grows, so a reference returned here survives
  // later calls.
  return forms_.emplace(token, std::move(forms)).first->second;
}

std::size_t TSenseChooser::Best(const std::vector<TSense>& senses, const std::vector<TMatch>& why) {
  if (senses.size() < 2 || why.empty()) return 0;
  // The forms that a synset's names and gloss hold.
  auto addForms = [&](const TSynset& synset, std::unordered_set<std::string>& into) {
    for (const std::string& name : synset.Words) {
      into.insert(AsciiLowerCase(name));
    }
    const std::string& gloss = synset.Gloss;
    for (std::size_t i = 0; i < gloss.size();) {
      if (!IsAsciiLetter(gloss[i])) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < gloss.size() && IsAsciiLetter(gloss[end])) ++end;
      for (const std::string& form : Forms(gloss.substr(i, end - i))) into.insert(form);
      i = end;
    }
  };
  std::size_t best = 0;
  double bestVotes = 0;
  for (std::size_t s = 0; s < senses.size(); ++s) {
    std::unordered_set<std::string> own, above;
    addForms(senses[s], own);
    for (const TSynset& hypernym : senses[s].Hypernyms) addForms(hypernym, above);
    double votes = 0;
    for (const TMatch& reason : why) {
      // A reason counts once for a sense, with its whole score, however many of its forms are
      // found.
      const std::unordered_set<std::string>& where = reason.Relation.Kind == TRelation::Hypernym ? above : own;
      const std::vector<std::string>& forms = Forms(reason.Word);
      if (std::any_of(forms.begin(), forms.end(), [&](const std::string& f) { return where.count(f) != 0; }))
        votes += reason.Score;
    }
    // Starting from 0 votes and asking for more than a rounding error's gain leaves ties to the
    // earlier sense.
    if (votes > bestVotes + 1e-12) {
      best = s;
      bestVotes = votes;
    }
  }
  return best;
}
