// tarnwise-rarity DIR OUT: writes the rarity table of the WordNet database in
// DIR to OUT, for the ranking to read beside the program instead of making
// it on first need.
#include <cstring>
#include <exception>
#include <iostream>

#include "lexicon/Lexicon.h"
#include "search/Ranking.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tarnwise-rarity DIR OUT\n";
    return 2;
  }
  try {
    TLexicon lexicon(argv[1]);
    if (const int error = SaveRarityTable(MakeRarityTable(lexicon), argv[2])) {
      std::cerr << "tarnwise-rarity: cannot write " << argv[2] << ": " << std::strerror(error) << '\n';
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "tarnwise-rarity: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
