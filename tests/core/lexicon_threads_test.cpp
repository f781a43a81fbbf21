// The WordNet reader asked by many threads at once, once its indexes and
// exception lists are read.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lexicon/Lexicon.h"
#include "support/LexiconFixture.h"
#include "support/TempDir.h"

namespace {

// What a reader shows of a synset: its words, gloss and pointers.
std::string Shown(const TLinkedSynset& synset) {
  std::string shown;
  for (const std::string& word : synset.Words) shown += word + ",";
  shown += "|" + synset.Gloss + "|";
  for (const TPointer& p : synset.Pointers)
    shown += std::to_string(static_cast<int>(p.Kind)) + ":" + std::to_string(p.Target.Offset) + " ";
  return shown;
}

// Two dozen readers at once, more than a data file keeps handles for, each
// reading every synset twice in an order of its own: each reads what one
// reader alone reads.
TEST(LexiconThreads, ManyReadersAtOnceReadWhatOneReads) {
  TempDir dir;
  const std::string base = dir.Path("");
  TFixtureLexicon fixture = SmallLexicon();
  for (int i = 0; i < 200; ++i) {
    const std::string word = "filler" + std::to_string(i);
    fixture.Lemmas.push_back({word, 'n', 0, {static_cast<int>(fixture.Synsets.size())}});
    fixture.Synsets.push_back({'n', {word}, {0}, "a filler of " + std::to_string(i) + " words"});
  }
  WriteLexicon(base, fixture);
  TLexicon lexicon(base);
  lexicon.LoadAll();
  std::vector<TSynsetRef> refs;
  std::vector<std::string> words;
  lexicon.ForEachLemma([&](std::string_view lemma, TPartOfSpeech) { words.emplace_back(lemma); });
  for (const std::string& word : words)
    for (const auto& [ref, lemma] : lexicon.SenseSynsets(word)) refs.push_back(ref);
  ASSERT_GT(refs.size(), 200u);
  std::vector<std::string> alone;
  {
    TLexicon fresh(base);
    for (const TSynsetRef& ref : refs) alone.push_back(Shown(fresh.ReadLinked(ref)));
  }
  constexpr std::size_t kReaders = 24;
  std::vector<std::vector<std::string>> read(kReaders, std::vector<std::string>(refs.size()));
  {
    std::vector<std::jthread> readers;
    for (std::size_t r = 0; r < kReaders; ++r)
      readers.emplace_back([&, r] {
        for (std::size_t n = 0; n < 2 * refs.size(); ++n) {
          const std::size_t at = (n + r * 13) % refs.size();
          const std::size_t i = r % 2 ? refs.size() - 1 - at : at;
          read[r][i] = Shown(lexicon.ReadLinked(refs[i]));
        }
      });
  }
  for (std::size_t r = 0; r < kReaders; ++r) EXPECT_EQ(read[r], alone) << "reader " << r;
}

}  // namespace
