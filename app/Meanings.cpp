#include "Meanings.h"

#include <algorithm>
#include <unordered_set>

#include "lexicon/Lexicon.h"
#include "lexicon/Sources.h"
#include "search/Ranking.h"
#include "toolkit/Paths.h"

namespace {

// Senses shown in a tooltip.
constexpr std::size_t kToolTipSenses = 4;

}  // namespace

TMeanings::TMeanings() = default;
TMeanings::~TMeanings() = default;

TLexicon* TMeanings::Lexicon() {
  if (!tried_) {
    tried_ = true;
    const std::string dir = TLexicon::DefaultDir();
    if (TLexicon::Present(dir)) {
      lexicon_ = std::make_unique<TLexicon>(dir);
      sources_ = TMeaningSources::Open({});
      ranking_ = std::make_unique<TRanking>(
          *lexicon_, IncludeTrailingPathDelimiter(ExecutableDir()) + std::string(kRarityFileName), RarityCacheDir());
    }
  }
  return lexicon_.get();
}

// A damaged lexicon is as good as none: it is not asked again.
void TMeanings::Drop() {
  ranking_.reset();
  sources_.reset();
  lexicon_.reset();
}

QString TMeanings::ToolTip(const std::string& word) {
  TLexicon* lexicon = Lexicon();
  if (!lexicon) return {};
  try {
    const std::vector<TSense> senses = lexicon->Lookup(word);
    QString text;
    for (std::size_t i = 0; i < senses.size() && i < kToolTipSenses; ++i) {
      if (i) text += u"<br>"_qs;
      text += u"<i>"_qs + QString::fromLatin1(PartOfSpeechLabel(senses[i].Pos)) + u"</i> "_qs +
              QString::fromUtf8(senses[i].Gloss).toHtmlEscaped();
    }
    if (senses.size() > kToolTipSenses) text += u"<br>\u2026"_qs;
    if (senses.empty()) {
      std::vector<TSourcedSense> sourced;
      try {
        sourced = sources_->Senses(word, lexicon);
      } catch (const EDictionaryError&) {
        // A damaged database is as good as none; WordNet stays.
        sources_ = TMeaningSources::Open({}, false);
      }
      for (std::size_t i = 0; i < sourced.size() && i < kToolTipSenses; ++i) {
        if (i) text += u"<br>"_qs;
        text += u"<i>"_qs + QString::fromStdString(sourced[i].Source).toHtmlEscaped() + u"</i> "_qs +
                QString::fromUtf8(sourced[i].Text).toHtmlEscaped();
      }
      if (sourced.size() > kToolTipSenses) text += u"<br>\u2026"_qs;
    }
    if (const auto it = why_.find(word); it != why_.end() && !text.isEmpty()) text += it->second;
    return text;
  } catch (const ELexiconError&) {
    Drop();
    return {};
  }
}

std::unordered_set<std::string> TMeanings::BestWords(const std::string& passage, const std::vector<std::string>& words,
                                                     const std::vector<std::size_t>& starts, TSeparators separators) {
  std::unordered_set<std::string> best;
  why_.clear();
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
      if (r.Why.empty()) continue;
      QString why = u"<br><br>Fits the passage:"_qs;
      for (const TMatch& m : r.Why)
        why += u"<br>"_qs + QString::fromStdString(RelationInWords(m.Relation, m.Word)).toHtmlEscaped();
      why_.emplace(r.Word, why);
    }
    if (ranked.empty() || ranked.front().Score <= 0) return best;
    for (const TRankedWord& r : ranked) {
      if (r.Score < ranked.front().Score - 1e-9) break;
      best.insert(r.Word);
    }
  } catch (const ELexiconError&) {
    why_.clear();
    Drop();
  }
  return best;
}
