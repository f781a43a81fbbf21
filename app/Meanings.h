// The window's use of the lexicon: the meanings of a word of ListBox2 for its
// tooltip, and the valid words that fit the passage best, drawn in bold. The
// lexicon is opened on first need; without one (or with a damaged one) there
// are no meanings and nothing is best; a damaged one is named in Damage().
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "search/Candidates.h"

class ELexiconError;
class TLexicon;
class TRanking;

class TMeanings {
 public:
  TMeanings();
  ~TMeanings();

  // The first senses of the word (at most senses of them), each its part of
  // speech and gloss, and why it fits the passage (at most reasons of the
  // best reasons), as rich text; empty when the lexicon does not know the
  // word or is absent.
  QString ToolTip(const std::string& word, std::size_t senses = kToolTipSenses, std::size_t reasons = kReasons);
  // The most senses and reasons that a tooltip shows.
  static constexpr std::size_t kToolTipSenses = 4;
  static constexpr std::size_t kReasons = 3;
  // The words (of words) with the top score against the passage, when that
  // score is above 0. starts: where each word's run begins in the passage
  // cleaned by separators, or empty. The tooltips then also say why each word scored.
  std::unordered_set<std::string> BestWords(const std::string& passage, const std::vector<std::string>& words,
                                            const std::vector<std::size_t>& starts = {},
                                            TSeparators separators = TSeparators::Usual);
  // Each word of the last BestWords with its place in the ranking's order
  // (the order of tarnwise-cli find --rank); empty without a lexicon.
  const std::unordered_map<std::string, std::size_t>& RankOrder() const { return order_; }
  // Why the lexicon gives no meanings: the damage found in it, or empty.
  const std::string& Damage() const { return damage_; }

 private:
  // The lexicon, opened when first asked; nullptr when there is none.
  TLexicon* Lexicon();
  void Drop(const ELexiconError& error);

  bool tried_ = false;
  std::unique_ptr<TLexicon> lexicon_;
  std::unique_ptr<TRanking> ranking_;
  // Why each word of the last ranking scored: its reasons, best first.
  std::unordered_map<std::string, std::vector<std::string>> why_;
  std::unordered_map<std::string, std::size_t> order_;
  std::string damage_;
};
