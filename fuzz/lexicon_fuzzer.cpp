// A WordNet database of any bytes: the input is cut at its 0xFF bytes into
// index.noun, data.noun, noun.exc and a list of words (one a line); the
// other parts of speech get small good files. Every word is looked up, its
// base forms found, its synsets' pointers followed one step, and the ranking
// run over the words.
//
// Properties: the reader only ever throws ELexiconError (a damaged file is
// named, never a crash, a hang or a read past the end); a word that looks up
// once looks up again alike; every sense has its words.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "lexicon/Lexicon.h"
#include "search/Ranking.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> Cut(std::string_view bytes) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() < 3) {
    const std::size_t at = bytes.find('\xFF', start);
    if (at == std::string_view::npos) break;
    parts.emplace_back(bytes.substr(start, at - start));
    start = at + 1;
  }
  parts.emplace_back(bytes.substr(start));
  parts.resize(4);
  return parts;
}

void Same(const std::vector<TSense>& a, const std::vector<TSense>& b) {
  FUZZ_CHECK(a.size() == b.size());
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    FUZZ_CHECK(a[i].Gloss == b[i].Gloss && a[i].Words == b[i].Words && a[i].Pos == b[i].Pos);
    FUZZ_CHECK(a[i].Hypernyms.size() == b[i].Hypernyms.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const TempDir scratch(ScratchParent());
  static bool written = false;
  if (!written) {
    // A verb that points to itself, for the other parts.
    const std::string verb = "00000000 29 v 01 run 0 001 @ 00000000 v 0000 01 + 02 00 | move fast  \n";
    WriteFile(scratch.Path("data.verb"), verb);
    WriteFile(scratch.Path("index.verb"), "run v 1 1 @ 1 2 00000000  \n");
    // An index holds one entry at least.
    WriteFile(scratch.Path("data.adj"), "00000000 00 a 01 glad 0 000 | showing joy  \n");
    WriteFile(scratch.Path("index.adj"), "glad a 1 0 1 0 00000000  \n");
    WriteFile(scratch.Path("data.adv"), "00000000 02 r 01 fast 0 000 | quickly  \n");
    WriteFile(scratch.Path("index.adv"), "fast r 1 0 1 0 00000000  \n");
    written = true;
  }
  const std::vector<std::string> parts = Cut(std::string_view(reinterpret_cast<const char*>(data), size));
  WriteFile(scratch.Path("index.noun"), parts[0]);
  WriteFile(scratch.Path("data.noun"), parts[1]);
  WriteFile(scratch.Path("noun.exc"), parts[2]);
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= parts[3].size() && words.size() < 16) {
    std::size_t end = parts[3].find('\n', start);
    if (end == std::string::npos) end = parts[3].size();
    words.push_back(parts[3].substr(start, end - start));
    start = end + 1;
  }
  words.push_back("run");

  // Odd-sized inputs search their index on disk, as a large index is.
  TLexicon lexicon(scratch.Path(""), size % 2 ? 0 : TLexicon::kDiskSearchAbove);
  for (const std::string& word : words) {
    try {
      const std::vector<TSense> senses = lexicon.Lookup(word);
      for (const TSense& sense : senses) FUZZ_CHECK(!sense.Words.empty());
      Same(senses, lexicon.Lookup(word));
      FUZZ_CHECK(lexicon.TaggedSenseCount(word) >= 0);
      FUZZ_CHECK(lexicon.Knows(word) == !lexicon.BaseForms(word).empty());
      FUZZ_CHECK(lexicon.SenseCount(word) >= static_cast<int>(lexicon.SenseSynsets(word).size()));
    } catch (const ELexiconError&) {
    }
    // The synsets' pointers, one step out: a source word's place is within
    // the synset's words.
    try {
      for (const auto& [ref, lemma] : lexicon.SenseSynsets(word)) {
        const TLinkedSynset synset = lexicon.ReadLinked(ref);
        FUZZ_CHECK(!synset.Words.empty() && synset.Self == ref);
        for (const TPointer& p : synset.Pointers) {
          FUZZ_CHECK(p.SourceWord >= 0 && static_cast<std::size_t>(p.SourceWord) <= synset.Words.size());
          try {
            FUZZ_CHECK(!lexicon.ReadLinked(p.Target).Words.empty());
          } catch (const ELexiconError&) {
          }
        }
      }
    } catch (const ELexiconError&) {
    }
  }
  try {
    TRanking ranking(lexicon);
    std::string passage;
    for (const std::string& word : words) passage += word + ' ';
    const std::vector<TRankedWord> ranked = ranking.Rank(passage, words);
    FUZZ_CHECK(ranked.size() == words.size());
    for (const TRankedWord& r : ranked)
      FUZZ_CHECK(r.Score >= 0 && (r.Known || r.Matched.empty()) && r.Why.size() == r.Matched.size());
    // Places given, some past the passage's end: those are not used.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < words.size(); ++i) starts.push_back(i * 7 + size % 5);
    FUZZ_CHECK(ranking.Rank(passage, words, starts).size() == words.size());
  } catch (const ELexiconError&) {
  }
  return 0;
}
