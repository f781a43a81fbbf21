// The ranking of valid words by the clue: each word's meanings in the
// lexicon are set against the passage's content words, and the words whose
// meanings share the passage's rarer words come first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "toolkit/StringList.h"

class TLexicon;

// The name of the rarity table that ships beside the program, made at build
// time from the installed database (tarnwise-rarity).
inline constexpr std::string_view kRarityFileName = "Lexicon.rarity";

struct TRankedWord {
  std::string Word;
  // The lexicon holds a base form of the word.
  bool Known = false;
  // The sum, over the passage words that the word's senses share, of each
  // one's rarity; 0 for a word the lexicon does not know.
  double Score = 0;
  // Those passage words, lower-cased, in the passage's order.
  std::vector<std::string> Matched;
  // The lexicon's tagged-sense count of the word: how often it was met.
  long TaggedCount = 0;
  // Where the word stood in the list given to Rank.
  std::size_t FirstPlace = 0;
};

// Whether a lower-case word is left out of a passage's content words: a
// common stop word, a word that frames every puzzle of this kind ("letter",
// "reversed", "hidden", ...), or a number word.
bool IsFramingOrStopWord(std::string_view word);

// The passage's words (runs of ASCII letters, lower-cased, two letters or
// more) that are not stop or framing words, each once, in the passage's order.
std::vector<std::string> PassageContentWords(std::string_view passage);

// The rarity table of the lexicon: a first line "tarnwise rarity 1", a line
// "signature S" with the lexicon's Signature(), a line "glosses G", then a
// line "FORM COUNT" for each base form met in a gloss, sorted byte-wise.
// Reads every data file of the lexicon.
TStringList MakeRarityTable(TLexicon& lexicon);

class TRanking {
 public:
  // rarityFile, when given, is a table made by MakeRarityTable: it is used
  // when it exists and was made from a database of the lexicon's signature;
  // otherwise the table is made on first need.
  explicit TRanking(TLexicon& lexicon, std::string rarityFile = {})
      : lexicon_(lexicon), rarityFile_(std::move(rarityFile)) {}

  // Ranks words (each once, in the order of their first place in the
  // passage) against the passage: the known words first, by score, then by
  // tagged-sense count, then by first place; the unknown words after them,
  // by first place. The rarities are worked out over the whole lexicon on
  // the first call.
  std::vector<TRankedWord> Rank(std::string_view passage, const std::vector<std::string>& words);

  // A base form's rarity: log((G + 1) / (g + 1)), G the number of glosses
  // in the lexicon and g the number whose definition holds the form.
  double Rarity(const std::string& base);

 private:
  // The token's base forms in every part of speech, or the token itself
  // when the lexicon has none.
  const std::vector<std::string>& Bases(const std::string& token);
  void AddWords(std::string_view text, std::unordered_set<std::string>& bag);
  void LoadRarities();

  TLexicon& lexicon_;
  std::string rarityFile_;
  std::unordered_map<std::string, std::vector<std::string>> bases_;
  bool rarityLoaded_ = false;
  double glossCount_ = 0;
  // The table's lines; the form lines from firstForm_ on.
  TStringList rarity_;
  int firstForm_ = 0;
};
