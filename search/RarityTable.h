// The rarity table of the lexicon: for each base form met in a gloss, the
// number of glosses whose definition holds it. The ranking weighs a passage
// word by it. The table is read from a file beside the program when that
// file was made from the same database, else from the user's cache, and
// made from the lexicon (then kept in the cache) otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/StringList.h"

class TLexicon;

// The name of the rarity table that ships beside the program, made at build
// time from the installed database (tarnwise-rarity).
inline constexpr std::string_view kRarityFileName = "Lexicon.rarity";

// A rarity table file larger than this is refused before it is read; the
// table of the whole WordNet database takes under half a mebibyte.
inline constexpr std::size_t kMaxRarityFile = 8u << 20;

// The rarity table of the lexicon, one item a line:
//   tarnwise rarity 2
//   signature S        the lexicon's Signature()
//   glosses G          the number of glosses, 1 or more
//   forms F            the number of form lines that follow
//   FORM COUNT         F lines, sorted byte-wise, each count from 1 to G
//   check H            16 hex digits: the FNV-1a hash (64 bits) of every
//                      line before this one, each followed by a line feed
// Reads every data file of the lexicon.
TStringList MakeRarityTable(TLexicon& lexicon);

// The last line that a table whose lines before it are lines [0, end)
// ends with: "check H".
std::string RarityCheckLine(const TStringList& lines, std::int64_t end);

// The folder of the user's cached rarity tables: "tarnwise/" in
// UserCacheDir().
std::string RarityCacheDir();
// The file in cacheDir that holds the table of a database of signature.
std::string RarityCacheFile(const std::string& cacheDir, const std::string& signature);

// Saves the table's lines to path through the one atomic save, each line
// ending in CR LF; 0, or the errno value of the failure.
int SaveRarityTable(const TStringList& table, const std::string& path);

class TRarityTable {
 public:
  // The table of the lexicon: file's when it is given and holds a whole
  // table of the lexicon's signature; else the one in cacheDir (when
  // given) for that signature; else made from the lexicon and saved into
  // cacheDir for the next time. A cache that cannot be read or written
  // costs only the time of making the table.
  void Load(TLexicon& lexicon, const std::string& file, const std::string& cacheDir = {});
  // The first half of Load: the table of file, else of cacheDir, when one
  // of them holds the lexicon's; false, the table left as it was, when
  // neither does. It reads the lexicon's data files' sizes and nothing else
  // of it, so that it may run while the lexicon's indexes are read.
  bool ReadKept(TLexicon& lexicon, const std::string& file, const std::string& cacheDir = {});

  // Takes the table in path when it is whole, of signature, and no larger
  // than kMaxRarityFile (which is checked before a byte is read); false, the
  // table left as it was, otherwise.
  bool Read(const std::string& path, const std::string& signature);
  // Takes the lines of a table when they are whole and of signature.
  bool Take(TStringList lines, const std::string& signature);

  // G: the number of glosses in the lexicon.
  double Glosses() const { return glosses_; }
  // The number of form lines.
  int Forms() const;
  // A base form's rarity: log((G + 1) / (g + 1)), g the number of glosses
  // whose definition holds the form.
  double Rarity(std::string_view base) const;

 private:
  double glosses_ = 0;
  // The table's lines; the form lines from firstForm_ on, up to the last.
  TStringList lines_;
  int firstForm_ = 0;
};
