// A dictd database of any bytes. The first byte chooses the form: odd, the
// input is cut at its 0xFF bytes into the index and a dictzip file as they
// stand; even, into the index, the unpacked text and a list of lies, and the
// text is packed as dictzip in chunks of a length that the second byte gives,
// once as it is made and once with the lies (pairs of a place in the header
// and a byte put there) written over it. Every headword of the index, and a
// few words besides, is looked up.
//
// Properties: the reader only ever throws EDictionaryError, and its message
// names one of the database's files; in an index in order, a word looks up
// alike twice (on disk, then perhaps in memory) and is known when it has
// definitions; every
// definition's headword folds as the word does; a dictzip file made from a
// text reads as the plain text does, word for word and error for error.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "lexicon/Dictd.h"
#include "support/DictdFixture.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> Cut(std::string_view bytes, std::size_t count) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() + 1 < count) {
    const std::size_t at = bytes.find('\xFF', start);
    if (at == std::string_view::npos) break;
    parts.emplace_back(bytes.substr(start, at - start));
    start = at + 1;
  }
  parts.emplace_back(bytes.substr(start));
  parts.resize(count);
  return parts;
}

// Each word's definitions, or the error's kind: the database's answers.
struct TAnswers {
  std::vector<std::vector<TDictdEntry>> Entries;
  std::vector<bool> Failed;
};

// Whether the index's lines, blank ones passed over, stand in the order of
// their folded headwords, as both searches by halves assume. In an index out
// of order they probe different lines, and a word may be found by the one
// and missed by the other.
bool InOrder(TDictdDatabase& db, std::string_view index) {
  std::string previous;
  try {
    for (std::size_t start = 0; start < index.size();) {
      std::size_t end = index.find('\n', start);
      if (end == std::string_view::npos) end = index.size();
      const std::string_view line = index.substr(start, end - start);
      if (!line.empty()) {
        std::string head = db.Fold(line.substr(0, line.find('\t')));
        if (head < previous) return false;
        previous = std::move(head);
      }
      start = end + 1;
    }
  } catch (const EDictionaryError&) {
    return false;
  }
  return true;
}

TAnswers LookUp(TDictdDatabase& db, const std::vector<std::string>& words, bool inOrder) {
  TAnswers answers;
  for (const std::string& word : words) {
    std::vector<TDictdEntry> entries;
    bool failed = false;
    try {
      entries = db.Lookup(word);
      const std::string key = db.Fold(word);
      for (const TDictdEntry& e : entries)
        FUZZ_CHECK(db.Fold(e.Headword) == key && e.Text.size() <= TDictdDatabase::kMaxDefinition);
      const std::vector<TDictdEntry> again = db.Lookup(word);
      const bool known = db.Knows(word);
      if (inOrder) {
        FUZZ_CHECK(again.size() == entries.size());
        for (std::size_t i = 0; i < again.size() && i < entries.size(); ++i)
          FUZZ_CHECK(again[i].Text == entries[i].Text && again[i].Headword == entries[i].Headword);
        FUZZ_CHECK(known || entries.empty());
      }
    } catch (const EDictionaryError& e) {
      const std::string message = e.what();
      FUZZ_CHECK(message.rfind("Dictionary database " + db.IndexPath(), 0) == 0 ||
                 message.rfind("Dictionary database " + db.DataPath(), 0) == 0);
      failed = true;
    }
    answers.Entries.push_back(std::move(entries));
    answers.Failed.push_back(failed);
  }
  return answers;
}

std::vector<std::string> WordsOf(const std::string& index) {
  std::vector<std::string> words = {"run", "Run", "", "00-database-allchars"};
  std::size_t start = 0;
  while (start < index.size() && words.size() < 40) {
    std::size_t end = index.find('\n', start);
    if (end == std::string::npos) end = index.size();
    const std::string line = index.substr(start, end - start);
    words.push_back(line.substr(0, line.find('\t')));
    start = end + 1;
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const TempDir scratch(ScratchParent());
  TFuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  const std::string index = scratch.Path("f.index"), zipped = scratch.Path("f.dict.dz"), plain = scratch.Path("f.dict");
  if (mode & 1) {
    const std::vector<std::string> parts = Cut(input.Rest(), 2);
    WriteFile(index, parts[0]);
    WriteFile(zipped, parts[1]);
    TDictdDatabase db(index, zipped);
    LookUp(db, WordsOf(parts[0]), InOrder(db, parts[0]));
    return 0;
  }
  const std::size_t chunkLength = 1 + input.Byte() % 96;
  const std::vector<std::string> parts = Cut(input.Rest(), 3);
  WriteFile(index, parts[0]);
  WriteFile(plain, parts[1]);
  const std::string packed = MakeDictzip(parts[1], chunkLength);
  WriteFile(zipped, packed);
  const std::vector<std::string> words = WordsOf(parts[0]);
  TAnswers fromPlain, fromZipped;
  bool inOrder = false;
  {
    TDictdDatabase db(index, plain);
    inOrder = InOrder(db, parts[0]);
    fromPlain = LookUp(db, words, inOrder);
  }
  {
    TDictdDatabase db(index, zipped);
    fromZipped = LookUp(db, words, inOrder);
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    FUZZ_CHECK(fromPlain.Failed[i] == fromZipped.Failed[i]);
    FUZZ_CHECK(fromPlain.Entries[i].size() == fromZipped.Entries[i].size());
    for (std::size_t k = 0; k < fromPlain.Entries[i].size() && k < fromZipped.Entries[i].size(); ++k)
      FUZZ_CHECK(fromPlain.Entries[i][k].Text == fromZipped.Entries[i][k].Text);
  }
  // The lies, over the header and the chunk table.
  std::string lied = packed;
  const std::string& lies = parts[2];
  for (std::size_t i = 0; i + 1 < lies.size(); i += 2) {
    const std::size_t at = static_cast<unsigned char>(lies[i]) % std::min<std::size_t>(lied.size(), 96);
    lied[at] = lies[i + 1];
  }
  if (!lies.empty()) {
    // The trailer's size too, when the lies run long.
    if (lies.size() % 2) lied[lied.size() - 1 - static_cast<unsigned char>(lies.back()) % 4] ^= 0x5A;
    WriteFile(zipped, lied);
    TDictdDatabase db(index, zipped);
    LookUp(db, words, inOrder);
  }
  return 0;
}
