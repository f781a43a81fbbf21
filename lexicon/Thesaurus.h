// A reader of the thesaurus data in a folder (/usr/share/aiksaurus):
// words.dat is a run of records, each a word ending in a zero byte (":"
// standing for a space) and then big-endian 16-bit meaning numbers ending in
// 0xFFFF, a record's place being the word's number; meanings.dat is a run of
// 16-bit records, two title word numbers and then the member word numbers,
// ending in 0xFFFF. Two words are linked when both are members of one
// meaning; membership is taken from meanings.dat, which lists it whole.
// Words are compared lower-cased.
//
// Both files are read, whole, when a word is first asked. They are outside
// input: every record is checked against the file's size and every word
// number against the words; a file that does not hold what the format says
// raises EThesaurusDamaged ("Thesaurus file PATH is damaged at byte N").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/Lexicon.h"

class EThesaurusError : public ELexiconError {
 public:
  using ELexiconError::ELexiconError;
};
class EThesaurusDamaged : public EThesaurusError {
 public:
  using EThesaurusError::EThesaurusError;
};

class TThesaurus {
 public:
  // The data in dir (a trailing slash is optional). Nothing is read yet.
  explicit TThesaurus(std::string dir);

  // /usr/share/aiksaurus, where Debian's package installs the data.
  static std::string DefaultDir();
  // Whether dir holds words.dat and meanings.dat, as regular files.
  static bool Present(const std::string& dir);

  // Whether word is a member of any meaning.
  bool Knows(std::string_view word);
  // Whether a and b are both members of one meaning. A word is not linked
  // to itself.
  bool Linked(std::string_view a, std::string_view b);
  // Reads both files now. After it, Synonyms and SynonymViews change
  // nothing, so that many threads may ask them at once; before it, and the
  // other calls at any time, only one thread at a time.
  void LoadAll() { Load(); }

  // The words that share a meaning with word, lower-cased, each once, in
  // the order of the meanings and their members.
  std::vector<std::string> Synonyms(std::string_view word);
  // The same as views of the thesaurus's own names, good while it lives.
  std::vector<std::string_view> SynonymViews(std::string_view word);
  // The meanings (by number) that word is a member of, ascending; the list
  // stands until the next word is asked.
  const std::vector<std::uint16_t>& MeaningsOf(std::string_view word);

 private:
  void Load();
  // The lower-cased name of word number n.
  std::string_view Name(std::uint32_t n) const;
  // The meanings of a lower-cased word, ascending, each once, into out.
  void Meanings(std::string_view lowered, std::vector<std::uint16_t>& out) const;

  std::string dir_;
  bool loaded_ = false;
  // Every word's name, lower-cased, spaces for ":", one after another;
  // nameStarts_ says where each begins (one more for the end).
  std::string names_;
  std::vector<std::uint32_t> nameStarts_;
  // The word numbers in the order of their names, for the search by halves.
  std::vector<std::uint16_t> byName_;
  // Each meaning's members, one after another; meaningStarts_ says where
  // each begins (one more for the end).
  std::vector<std::uint16_t> members_;
  std::vector<std::uint32_t> meaningStarts_;
  // Each word number's meanings, ascending, one after another; wordStarts_
  // says where each word's begin (one more for the end).
  std::vector<std::uint16_t> meaningsOfWord_;
  std::vector<std::uint32_t> wordStarts_, wordEnds_;
  // The last word asked and its meanings.
  std::string lastWord_;
  std::vector<std::uint16_t> lastMeanings_;
};
