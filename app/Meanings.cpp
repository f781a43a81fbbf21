#include "Meanings.h"

#include <algorithm>
#include <unordered_set>

#include "lexicon/Lexicon.h"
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
      ranking_ = std::make_unique<TRanking>(
          *lexicon_, IncludeTrailingPathDelimiter(ExecutableDir()) + std::string(kRarityFileName));
    }
  }
  return lexicon_.get();
}

// A damaged lexicon is as good as none: it is not asked again.
void TMeanings::Drop() {
  ranking_.reset();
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
    return text;
  } catch (const ELexiconError&) {
    Drop();
    return {};
  }
}

std::unordered_set<std::string> TMeanings::BestWords(const std::string& passage,
                                                     const std::vector<std::string>& words) {
  std::unordered_set<std::string> best;
  if (!Lexicon() || words.empty()) return best;
  std::vector<std::string> distinct;
  std::unordered_set<std::string> seen;
  for (const std::string& w : words)
    if (seen.insert(w).second) distinct.push_back(w);
  try {
    const std::vector<TRankedWord> ranked = ranking_->Rank(passage, distinct);
    if (ranked.empty() || ranked.front().Score <= 0) return best;
    for (const TRankedWord& r : ranked) {
      if (r.Score < ranked.front().Score - 1e-9) break;
      best.insert(r.Word);
    }
  } catch (const ELexiconError&) {
    Drop();
  }
  return best;
}
