// The window's use of the lexicon: the meanings of a word of ListBox2 for its
// tooltip, and the valid words that fit the passage best, drawn in bold. The
// lexicon is opened on first need; without one (or with a damaged one) there
// are no meanings and nothing is best, and nobody is told.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "search/Candidates.h"

class TLexicon;
class TMeaningSources;
class TRanking;

class TMeanings {
 public:
  TMeanings();
  ~TMeanings();

  // The first few senses of the word, each its part of speech and gloss, as
  // rich text; when WordNet has none, the first few senses of the installed
  // dictd databases, each its database's name and text; empty when no
  // source knows the word or the lexicon is absent.
  QString ToolTip(const std::string& word);
  // The words (of words) with the top score against the passage, when that
  // score is above 0. starts: where each word's run begins in the passage
  // cleaned by separators, or empty. The tooltips then also say why each word scored.
  std::unordered_set<std::string> BestWords(const std::string& passage, const std::vector<std::string>& words,
                                            const std::vector<std::size_t>& starts = {},
                                            TSeparators separators = TSeparators::Usual);

 private:
  // The lexicon, opened when first asked; nullptr when there is none.
  TLexicon* Lexicon();
  void Drop();

  bool tried_ = false;
  std::unique_ptr<TLexicon> lexicon_;
  std::unique_ptr<TMeaningSources> sources_;
  std::unique_ptr<TRanking> ranking_;
  // Why each word of the last ranking scored, as rich text.
  std::unordered_map<std::string, QString> why_;
};
