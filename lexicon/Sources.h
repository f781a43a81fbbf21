// The meaning sources beside WordNet, in the order they are asked: the
// dictd databases (GCIDE where Debian's dict-gcide installs it, then any
// others named), then the thesaurus (where libaiksaurus-1.2-data installs
// it). A source that is not installed is left out, and nobody is told; one
// named by the user must be there. Nothing is opened until a word is asked.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/Dictd.h"
#include "lexicon/Lexicon.h"
#include "lexicon/Thesaurus.h"

// One definition from a dictd database, for a person: the database's name
// ("gcide") and one sense of its text, cleaned.
struct TSourcedSense {
  std::string Source;
  std::string Text;
};

class TMeaningSources {
 public:
  // The folder that stands for /usr/share in finding the installed sources:
  // TARNWISE_DATA_DIR when it is set and not empty, else /usr/share.
  static std::string DefaultDataDir();

  // The installed sources below dataDir (dictd/gcide.index with its text,
  // aiksaurus/), unless installed is false, and then the dictd databases
  // that extra names (NAME.index, NAME.dict.dz, NAME.dict or NAME), which
  // must exist: Open throws EDictionaryError otherwise.
  static std::unique_ptr<TMeaningSources> Open(const std::vector<std::string>& extra, bool installed = true,
                                               const std::string& dataDir = DefaultDataDir());

  const std::vector<std::unique_ptr<TDictdDatabase>>& Dictionaries() const { return dictionaries_; }
  // nullptr when the thesaurus is not installed (or not wanted).
  TThesaurus* Thesaurus() const { return thesaurus_.get(); }
  bool Empty() const { return dictionaries_.empty() && !thesaurus_; }

  // A database's entries that are word's own: its heading or inflection
  // list names it (DictdEntryNames); when it has none, those of word's
  // first base form in wordnet (when given) that has some.
  static std::vector<TDictdEntry> OwnEntries(TDictdDatabase& db, std::string_view word, TLexicon* wordnet);

  // Every database's senses of word (by OwnEntries), database by database.
  std::vector<TSourcedSense> Senses(std::string_view word, TLexicon* wordnet);

  // Whether a source besides WordNet knows word: a database has entries of
  // its own (OwnEntries), or the thesaurus has it in a meaning. The ranking
  // takes a word for known by the same rule.
  bool Knows(std::string_view word, TLexicon* wordnet);

 private:
  std::vector<std::unique_ptr<TDictdDatabase>> dictionaries_;
  std::unique_ptr<TThesaurus> thesaurus_;
};
