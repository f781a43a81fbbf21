// The rarity table of the lexicon: for each base form met in a gloss, the
// number of glosses whose definition holds it. The ranking weighs a passage
// word by it; the table is read from a file beside the program when that
// file was made from the same database, and made from the lexicon otherwise.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/StringList.h"

class TLexicon;

// The name of the rarity table that ships beside the program, made at build
// time from the installed database (tarnwise-rarity).
inline constexpr std::string_view kRarityFileName = "Lexicon.rarity";

// The rarity table of the lexicon: a first line "tarnwise rarity 1", a line
// "signature S" with the lexicon's Signature(), a line "glosses G", then a
// line "FORM COUNT" for each base form met in a gloss, sorted byte-wise.
// Reads every data file of the lexicon.
TStringList MakeRarityTable(TLexicon& lexicon);

class TRarityTable {
 public:
  // Reads file when it is given, exists and holds a table made by
  // MakeRarityTable from a database of the lexicon's signature; makes the
  // table from the lexicon otherwise.
  void Load(TLexicon& lexicon, const std::string& file);

  // G: the number of glosses in the lexicon.
  double Glosses() const { return glosses_; }
  // A base form's rarity: log((G + 1) / (g + 1)), g the number of glosses
  // whose definition holds the form.
  double Rarity(std::string_view base) const;

 private:
  double glosses_ = 0;
  // The table's lines; the form lines from firstForm_ on.
  TStringList lines_;
  int firstForm_ = 0;
};
