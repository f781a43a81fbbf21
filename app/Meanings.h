// The window's use of the lexicon: the meanings of a word of ListBox2 for its
// tooltip, and the valid words that fit the passage best, drawn in bold. The
// lexicon is opened on first need; without one (or with a damaged one) there
// are no meanings and nothing is best; a damaged one is named in Damage().
//
// A long passage is ranked on a thread of the object's own, with a lexicon of
// its own, so that the window answers while it is weighed; everything else,
// and the results once they are back, stays on the window's thread.
#pragma once

#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "search/Candidates.h"

class ELexiconError;
class QObject;
class TLexicon;
class TMeaningSources;
class TRanking;

class TMeanings {
 public:
  TMeanings();
  ~TMeanings();
  TMeanings(const TMeanings&) = delete;
  TMeanings& operator=(const TMeanings&) = delete;

  // The first senses of the word (at most senses of them), each its part of
  // speech and gloss, or, when WordNet has none, the first senses of the
  // installed dictd databases, each its database's name and text; then why
  // it fits the passage (at most reasons of the best reasons); as rich text,
  // empty when no source knows the word or the lexicon is absent.
  QString ToolTip(const std::string& word, std::size_t senses = kToolTipSenses, std::size_t reasons = kReasons);
  // The most senses and reasons that a tooltip shows.
  static constexpr std::size_t kToolTipSenses = 4;
  static constexpr std::size_t kReasons = 3;
  // The words (of words) with the top score against the passage, when that
  // score is above 0. starts: where each word's run begins in the passage
  // cleaned by separators, or empty. The tooltips then also say why each
  // word scored.
  std::unordered_set<std::string> BestWords(const std::string& passage, const std::vector<std::string>& words,
                                            const std::vector<std::size_t>& starts = {},
                                            TSeparators separators = TSeparators::Usual);
  // The passage size from which Rank weighs the words on its own thread.
  static constexpr std::size_t kBackgroundPassage = std::size_t{1} << 20;
  // BestWords for the window: at once for a passage below
  // kBackgroundPassage bytes, otherwise on the object's thread. done gets the
  // best words on context's thread (context outlives the object), unless
  // Rank is called again first; until then the tooltips say no why and
  // RankOrder is empty.
  void Rank(QObject* context, std::string passage, std::vector<std::string> words, std::vector<std::size_t> starts,
            TSeparators separators, std::function<void(std::unordered_set<std::string>)> done);
  // A ranking on the object's thread is under way.
  bool Ranking() const { return pending_ != 0; }
  // Each word of the last ranking with its place in the ranking's order
  // (the order of tarnwise-cli find --rank); empty without a lexicon.
  const std::unordered_map<std::string, std::size_t>& RankOrder() const { return order_; }
  // Why the lexicon gives no meanings: the damage found in it, or empty.
  const std::string& Damage() const { return damage_; }

 private:
  // What a ranking gives.
  struct TResult {
    std::unordered_set<std::string> best;
    std::unordered_map<std::string, std::vector<std::string>> why;
    std::unordered_map<std::string, std::size_t> order;
    std::string damage;
  };
  struct TJob {
    unsigned long generation = 0;
    QObject* context = nullptr;
    std::string passage;
    std::vector<std::string> words;
    std::vector<std::size_t> starts;
    TSeparators separators = TSeparators::Usual;
    std::function<void(std::unordered_set<std::string>)> done;
  };

  // The lexicon, opened when first asked; nullptr when there is none.
  TLexicon* Lexicon();
  void Drop(const ELexiconError& error);
  static TResult RankWith(TRanking& ranking, const std::string& passage, const std::vector<std::string>& words,
                          const std::vector<std::size_t>& starts, TSeparators separators);
  // Takes a result in, on the window's thread.
  std::unordered_set<std::string> Accept(TResult result);
  void Work();
  void DropSources();

  bool tried_ = false;
  std::unique_ptr<TLexicon> lexicon_;
  std::unique_ptr<TMeaningSources> sources_;
  std::unique_ptr<TRanking> ranking_;
  // Why each word of the last ranking scored: its reasons, best first.
  std::unordered_map<std::string, std::vector<std::string>> why_;
  std::unordered_map<std::string, std::size_t> order_;
  std::string damage_;

  // The ranking thread, started on first need, and the job it is to do
  // next; its lexicon and ranking are its own.
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<TJob> job_;
  bool stop_ = false;
  // The number of the last job given; results of earlier ones are dropped.
  unsigned long generation_ = 0;
  unsigned long pending_ = 0;
};
