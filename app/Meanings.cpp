/*
 * Opens the lexicon lazily, builds tooltip text from it, and ranks words against a passage either
 * in the caller or on a worker thread. Both ways run the same RankWith and hand its result to
 * Accept, which stores the reasons and order that ToolTip and RankOrder use. The two threads share
 * job_ and stop_ under mutex_; the worker opens its own lexicon, sources and ranking and posts its
 * result back through a queued call. Damage is handled in two steps: bad sources are dropped and
 * the ranking repeated, a bad lexicon drops everything.
 */
#include "Meanings.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <unordered_set>

#include "lexicon/Lexicon.h"
#include "lexicon/Sources.h"
#include "search/Ranking.h"
#include "toolkit/Paths.h"

namespace {

// A ranking over lexicon and sources, with the rarity table beside the
// program or in the user's cache.
std::unique_ptr<TRanking> MakeRanking(TLexicon& lexicon, TMeaningSources* sources) {
  return std::make_unique<TRanking>(
      lexicon, IncludeTrailingPathDelimiter(ExecutableDir()) + std::string(kRarityFileName), RarityCacheDir(), sources);
}

// rank(), or, when a database or the thesaurus turns out damaged, dropSources()
// and rank() again: such a source is as good as none, and WordNet stays.
template <typename Rank, typename DropSources>
auto RankWithoutDamagedSources(Rank&& rank, DropSources&& dropSources) {
  // The second rank() stands outside the try, so whatever it throws reaches the caller, as does an
  // ELexiconError from the first. rank runs up to twice, so it must not consume its inputs and
  // must look the ranking up anew on each call, since dropSources() replaces it.
  try {
    return rank();
  } catch (const EDictionaryError&) {
  } catch (const EThesaurusError&) {
  }
  dropSources();
  return rank();
}

}  // namespace

TMeanings::TMeanings() = default;

TMeanings::~TMeanings() {
  {
    // stop_ changes under the mutex so that the worker cannot test it, find it false and then miss
    // the notification before it sleeps. The join is needed because destroying a joinable
    // std::thread ends the program.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  // A ranking under way is let finish; its result is not taken in.
  if (worker_.joinable()) worker_.join();
}

TLexicon* TMeanings::Lexicon() {
  if (!tried_) {
    // Set before the attempt, so a missing or damaged lexicon is not looked for again at each
    // tooltip.
    tried_ = true;
    const std::string dir = TLexicon::DefaultDir();
    if (TLexicon::Present(dir)) {
      try {
        lexicon_ = std::make_unique<TLexicon>(dir);
        sources_ = TMeaningSources::Open({});
        ranking_ = MakeRanking(*lexicon_, sources_.get());
      } catch (const ELexiconError& error) {
        Drop(error);
      }
    }
  }
  return lexicon_.get();
}

// A damaged database or thesaurus is as good as none: WordNet stays.
void TMeanings::DropSources() {
  // The ranking was given a raw pointer to the old sources, so it has to be rebuilt whenever they
  // are replaced.
  sources_ = TMeaningSources::Open({}, false);
  ranking_ = MakeRanking(*lexicon_, sources_.get());
}

// A damaged lexicon is as good as none: it is not asked again.
void TMeanings::Drop(const ELexiconError& error) {
  // The ranking goes first, since it was built over the lexicon and the sources.
  ranking_.reset();
  sources_.reset();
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
    // The ellipsis line tells that senses were left out: with 6 senses and 4 to show, four lines
    // and the ellipsis appear.
    if (senses.size() > shownSenses) text += u"<br>\u2026"_qs;
    if (senses.empty() && sources_) {
      std::vector<TSourcedSense> sourced;
      // Damage found here costs only the sources: sourced stays empty, so the tooltip does too.
      try {
        sourced = sources_->Senses(word, lexicon);
      } catch (const EDictionaryError&) {
        DropSources();
      }
      for (std::size_t i = 0; i < sourced.size() && i < shownSenses; ++i) {
        if (i) text += u"<br>"_qs;
        text += u"<i>"_qs + QString::fromStdString(sourced[i].Source).toHtmlEscaped() + u"</i> "_qs +
                QString::fromUtf8(sourced[i].Text).toHtmlEscaped();
      }
      if (sourced.size() > shownSenses) text += u"<br>\u2026"_qs;
    }
    const auto it = why_.find(word);
    if (it != why_.end() && !text.isEmpty() && reasons > 0) {
      text += u"<br><br>Fits the passage:"_qs;
      const TWhy& why = it->second;
      std::size_t shown = 0;
      for (; shown < why.Shown.size() && shown < reasons; ++shown)
        text += u"<br>"_qs + QString::fromStdString(why.Shown[shown]).toHtmlEscaped();
      // Count is the ranking's own total, not the length of Shown: with a Count of 7 and 3 shown,
      // the line reads "and 4 more".
      if (why.Count > shown) text += u"<br>and %1 more"_qs.arg(why.Count - shown);
    }
    return text;
  } catch (const ELexiconError& error) {
    Drop(error);
    return {};
  }
}

TMeanings::TResult TMeanings::RankWith(TRanking& ranking, const std::string& passage,
                                       const std::vector<std::string>& words, const std::vector<std::size_t>& starts,
                                       TSeparators separators) {
  TResult result;
  std::vector<std::string> distinct;
  std::vector<std::size_t> distinctStarts;
  std::unordered_set<std::string> seen;
  // A repeated word is ranked once, with the start of its first occurrence: words tar, nip, tar
  // with starts 3, 9, 14 become tar, nip with 3, 9. Starts that do not match words in number are
  // left out altogether.
  for (std::size_t i = 0; i < words.size(); ++i)
    if (seen.insert(words[i]).second) {
      distinct.push_back(words[i]);
      if (starts.size() == words.size()) distinctStarts.push_back(starts[i]);
    }
  TRankOptions options;
  options.Separators = separators;
  // A tooltip shows a few reasons and counts the rest.
  options.Reasons = kReasons;
  const std::vector<TRankedWord> ranked = ranking.Rank(passage, distinct, distinctStarts, options);
  for (const TRankedWord& r : ranked) {
    // The size is taken before the insertion, so places count from 0.
    result.order.emplace(r.Word, result.order.size());
    if (r.Why.empty()) continue;
    // The reasons that scored most first; on equal scores, in the passage's
    // order.
    std::vector<const TMatch*> matches;
    for (const TMatch& m : r.Why) matches.push_back(&m);
    std::stable_sort(matches.begin(), matches.end(),
                     [](const TMatch* a, const TMatch* b) { return a->Score > b->Score; });
    TWhy& why = result.why[r.Word];
    for (const TMatch* m : matches) why.Shown.push_back(MatchInWords(*m));
    why.Count = r.ReasonCount;
  }
  // The front word's score serves as the top score, so the ranking must come best first; the loop
  // below stops at the first lower score. The margin of 1e-9 absorbs floating-point rounding:
  // scores 5, 5, 3 give two best words.
  if (ranked.empty() || ranked.front().Score <= 0) return result;
  for (const TRankedWord& r : ranked) {
    if (r.Score < ranked.front().Score - 1e-9) break;
    result.best.insert(r.Word);
  }
  return result;
}

std::unordered_set<std::string> TMeanings::Accept(TResult result) {
  // Damage met by the worker in its own copy also closes the window's lexicon, and tried_ keeps
  // Lexicon() from opening it again.
  if (!result.damage.empty()) {
    ranking_.reset();
    sources_.reset();
    lexicon_.reset();
    tried_ = true;
    damage_ = std::move(result.damage);
    why_.clear();
    order_.clear();
    return {};
  }
  why_ = std::move(result.why);
  order_ = std::move(result.order);
  return std::move(result.best);
}

std::unordered_set<std::string> TMeanings::BestWords(const std::string& passage, const std::vector<std::string>& words,
                                                     const std::vector<std::size_t>& starts, TSeparators separators) {
  // Cleared before the early return, so that tooltips do not give reasons from an earlier passage.
  why_.clear();
  order_.clear();
  if (words.empty() || !Lexicon()) return {};
  try {
    // The lambda dereferences ranking_ at each call, so the second try uses the ranking that
    // DropSources() has just built.
    return Accept(RankWithoutDamagedSources([&] { return RankWith(*ranking_, passage, words, starts, separators); },
                                            [this] { DropSources(); }));
  } catch (const ELexiconError& error) {
    Drop(error);
    return {};
  }
}

void TMeanings::Rank(QObject* context, std::string passage, std::vector<std::string> words,
                     std::vector<std::size_t> starts, TSeparators separators,
                     std::function<void(std::unordered_set<std::string>)> done) {
  // Raising the number makes a result still on its way stale, whichever branch follows. The first
  // number is 1, which leaves 0 free in pending_ to mean that nothing is under way.
  const unsigned long generation = ++generation_;
  if (passage.size() < kBackgroundPassage || words.empty() || !Lexicon()) {
    {
      // A ranking still under way is of no use now.
      std::lock_guard<std::mutex> lock(mutex_);
      job_.reset();
    }
    pending_ = 0;
    done(BestWords(passage, words, starts, separators));
    return;
  }
  why_.clear();
  order_.clear();
  pending_ = generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // There is one slot, not a queue: a job the worker has not yet taken is replaced, and its done
    // is not called.
    job_ =
        TJob{generation, context, std::move(passage), std::move(words), std::move(starts), separators, std::move(done)};
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  }
  wake_.notify_one();
}

void TMeanings::Work() {
  // The thread's own lexicon, meaning sources and ranking, opened on its
  // first job.
  std::unique_ptr<TLexicon> lexicon;
  std::unique_ptr<TMeaningSources> sources;
  std::unique_ptr<TRanking> ranking;
  // Needs lexicon to be open already; false opens the sources as the window's DropSources() does.
  const auto open = [&](bool withSources) {
    sources = TMeaningSources::Open({}, withSources);
    ranking = MakeRanking(*lexicon, sources.get());
  };
  for (;;) {
    TJob job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || job_.has_value(); });
      if (stop_) return;
      job = std::move(*job_);
      // Moving from the optional leaves it engaged; without the reset the wait would end at once
      // and run an emptied job.
      job_.reset();
    }
    TResult result;
    try {
      if (!lexicon) {
        lexicon = std::make_unique<TLexicon>(TLexicon::DefaultDir());
        open(true);
      }
      result = RankWithoutDamagedSources(
          [&] { return RankWith(*ranking, job.passage, job.words, job.starts, job.separators); }, [&] { open(false); });
    } catch (const ELexiconError& error) {
      result = {};
      result.damage = error.what();
      // With its lexicon gone, the worker opens everything afresh if another job comes.
      ranking.reset();
      sources.reset();
      lexicon.reset();
    }
    // Back on the window's thread: taken in unless a newer job was given.
    QMetaObject::invokeMethod(
        job.context,
        [this, generation = job.generation, done = std::move(job.done), result = std::move(result)]() mutable {
          // generation_ is compared here, on the window's thread, so it needs no lock. pending_ is
          // cleared before done runs, so Ranking() is already false inside it.
          if (generation != generation_) return;
          pending_ = 0;
          done(Accept(std::move(result)));
        },
        Qt::QueuedConnection);
  }
}
