// An index file of any bytes (index.noun) beside the small database's good
// files, searched on disk as a large index is for its first words, and read
// whole into memory as a ranking reads it. The input is the index, then,
// after a 0xFF byte, words to look up (one a line); without one, the
// database's own nouns and a few it lacks.
//
// Properties: neither search crashes, hangs or throws anything but
// ELexiconError; when the whole index reads without damage, the search on
// disk says of every word what the search in memory says (its senses, or
// that it is unknown, or the damage of its entry).
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "lexicon/Lexicon.h"
#include "support/LexiconFixture.h"
#include "support/TempDir.h"

namespace {

// What a reader says of the word: its senses' glosses, "unknown", or the
// error's text.
std::string Outcome(TLexicon& lexicon, const std::string& word) {
  try {
    std::string said;
    for (const TSense& sense : lexicon.Lookup(word)) said += sense.Gloss + '\n';
    return said.empty() ? "unknown" : said;
  } catch (const ELexiconError& e) {
    return std::string("error: ") + e.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const TempDir scratch(ScratchParent());
  static const std::string dir = scratch.Path("");
  static bool written = false;
  if (!written) {
    WriteLexicon(dir, SmallLexicon());
    written = true;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = bytes.find('\xFF');
  WriteFile(dir + "index.noun", bytes.substr(0, cut));
  std::vector<std::string> words;
  if (cut != std::string_view::npos) {
    const std::string_view list = bytes.substr(cut + 1);
    std::size_t start = 0;
    while (start <= list.size() && words.size() < 12) {
      std::size_t end = list.find('\n', start);
      if (end == std::string_view::npos) end = list.size();
      words.emplace_back(list.substr(start, end - start));
      start = end + 1;
    }
  } else {
    words = {"anemone", "anthozoan", "dessert", "flower",     "geese", "sea anemone",
             "sweet",   "tentacles", "tent",    "windflower", "a",     "zzz"};
  }

  // In memory: the index read whole on the first word.
  TLexicon whole(dir, static_cast<std::size_t>(-1));
  std::string damage;
  try {
    whole.Knows("a");
  } catch (const ELexiconError& e) {
    damage = std::string("error: ") + e.what();
  }
  for (const std::string& word : words) {
    // A fresh reader for each word, so that each is searched on disk.
    TLexicon onDisk(dir, 0);
    const std::string disk = Outcome(onDisk, word);
    if (damage.empty()) {
      FUZZ_CHECK(disk == Outcome(whole, word));
    }
  }
  return 0;
}
