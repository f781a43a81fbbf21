#include "Meanings.h"

#include <algorithm>
#include <unordered_set>

#include "lexicon/Lexicon.h"
#include "search/Ranking.h"
#include "toolkit/Paths.h"

TMeanings::TMeanings() = default;
TMeanings::~TMeanings() = default;

TLexicon* TMeanings::Lexicon() {
  if (!tried_) {
    tried_ = true;
    const std::string dir = TLexicon::DefaultDir();
    if (TLexicon::Present(dir)) {
      try {
        lexicon_ = std::make_unique<TLexicon>(dir);
        ranking_ = std::make_unique<TRanking>(
            *lexicon_, IncludeTrailingPathDelimiter(ExecutableDir()) + std::string(kRarityFileName));
      } catch (const ELexiconError& error) {
        Drop(error);
      }
    }
  }
  return lexicon_.get();
}

// A damaged lexicon is as good as none: it is not asked again.
void TMeanings::Drop(const ELexiconError& error) {
  ranking_.reset();
  lexicon_.reset();
  why_.clear();
  order_.clear();
  damage_ = error.what();
}

QString TMeanings::ToolTip(const std::string& word, std::size_t shownSenses, std::size_t reasons) {
  TLexicon* lexicon = Lexicon();
  if (!lexicon) return {};
  try {
    const std::vector<TSense> senses = lexicon->Lookup(word);
    QString text;
    for (std::size_t i = 0; i < senses.size() && i < shownSenses; ++i) {
      if (i) text += u"<br>"_qs;
      text += u"<i>"_qs + QString::fromLatin1(PartOfSpeechLabel(senses[i].Pos)) + u"</i> "_qs +
              QString::fromUtf8(senses[i].Gloss).toHtmlEscaped();
    }
    if (senses.size() > shownSenses) text += u"<br>\u2026"_qs;
    const auto it = why_.find(word);
    if (it != why_.end() && !text.isEmpty() && reasons > 0) {
      text += u"<br><br>Fits the passage:"_qs;
      const std::vector<std::string>& why = it->second;
      for (std::size_t i = 0; i < why.size() && i < reasons; ++i)
        text += u"<br>"_qs + QString::fromStdString(why[i]).toHtmlEscaped();
      if (why.size() > reasons) text += u"<br>and %1 more"_qs.arg(why.size() - reasons);
    }
    return text;
  } catch (const ELexiconError& error) {
    Drop(error);
    return {};
  }
}

std::unordered_set<std::string> TMeanings::BestWords(const std::string& passage, const std::vector<std::string>& words,
                                                     const std::vector<std::size_t>& starts, TSeparators separators) {
  std::unordered_set<std::string> best;
  why_.clear();
  order_.clear();
  if (!Lexicon() || words.empty()) return best;
  std::vector<std::string> distinct;
  std::vector<std::size_t> distinctStarts;
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (seen.insert(words[i]).second) {
      distinct.push_back(words[i]);
      if (starts.size() == words.size()) distinctStarts.push_back(starts[i]);
    }
  try {
    TRankOptions options;
    options.Separators = separators;
    const std::vector<TRankedWord> ranked = ranking_->Rank(passage, distinct, distinctStarts, options);
    for (const TRankedWord& r : ranked) {
      order_.emplace(r.Word, order_.size());
      if (r.Why.empty()) continue;
      // The reasons that scored most first; on equal scores, in the
      // passage's order.
      std::vector<const TMatch*> matches;
      for (const TMatch& m : r.Why) matches.push_back(&m);
      std::stable_sort(matches.begin(), matches.end(),
                       [](const TMatch* a, const TMatch* b) { return a->Score > b->Score; });
      std::vector<std::string>& why = why_[r.Word];
      for (const TMatch* m : matches) why.push_back(RelationInWords(m->Relation, m->Word));
    }
    if (ranked.empty() || ranked.front().Score <= 0) return best;
    for (const TRankedWord& r : ranked) {
      if (r.Score < ranked.front().Score - 1e-9) break;
      best.insert(r.Word);
    }
  } catch (const ELexiconError& error) {
    Drop(error);
    best.clear();
  }
  return best;
}
