// The ranking of valid words by how well their meanings fit the passage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lexicon/Lexicon.h"
#include "search/Ranking.h"
#include "support/LexiconFixture.h"
#include "support/TempDir.h"

using ::testing::ElementsAre;

namespace {

std::vector<std::string> Order(const std::vector<TRankedWord>& ranked) {
  std::vector<std::string> words;
  for (const TRankedWord& r : ranked) words.push_back(r.Word);
  return words;
}

TEST(Ranking, ContentWordsLeaveOutStopAndFramingWords) {
  EXPECT_THAT(PassageContentWords("Find the SEVEN-letter word hidden in reverse: a Flower, a flower's petals."),
              ElementsAre("flower", "petals"));
  EXPECT_TRUE(PassageContentWords("").empty());
}

TEST(Ranking, MeaningsThatShareThePassagesWordsComeFirst) {
  TempDir dir;
  WriteLexicon(dir.Path(""), SmallLexicon());
  TLexicon lexicon(dir.Path(""));
  TRanking ranking(lexicon);
  const std::string passage =
      "A seven-letter word hidden in reverse: a terrestrial flower, or a creature armed with tentacles.";
  const std::vector<TRankedWord> ranked = ranking.Rank(passage, {"xyzzy", "tent", "anemone", "goose"});
  EXPECT_THAT(Order(ranked), ElementsAre("anemone", "tent", "goose", "xyzzy"));
  EXPECT_THAT(ranked[0].Matched, ElementsAre("flower", "tentacles"));
  EXPECT_NEAR(ranked[0].Score, ranking.Rarity("flower") + ranking.Rarity("tentacle"), 1e-9);
  EXPECT_GT(ranked[0].Score, 0);
  // No match: the tagged-sense count decides (tent 5, goose 4); the word
  // the lexicon does not know comes last, with nothing matched.
  EXPECT_EQ(ranked[1].Score, 0);
  EXPECT_FALSE(ranked[3].Known);
  EXPECT_TRUE(ranked[3].Matched.empty());
  EXPECT_EQ(ranked[3].FirstPlace, 0u);
}

TEST(Ranking, RarerWordsWeighMoreAndFirstPlaceBreaksTheLastTie) {
  TempDir dir;
  WriteLexicon(dir.Path(""), SmallLexicon());
  TLexicon lexicon(dir.Path(""));
  TRanking ranking(lexicon);
  // "marine" is in two glosses, "canvas" in one.
  EXPECT_GT(ranking.Rarity("canvas"), ranking.Rarity("marine"));
  EXPECT_GT(ranking.Rarity("nowhere"), ranking.Rarity("canvas"));
  // The word's own name in the passage is no match, a synonym's is (and
  // "anemone" is in no gloss, so it weighs most); words alike in
  // everything keep their places.
  const std::vector<TRankedWord> ranked =
      ranking.Rank("marine canvas, anemone", {"windflower", "anemone", "tent", "xyz", "abc"});
  EXPECT_THAT(Order(ranked), ElementsAre("windflower", "tent", "anemone", "xyz", "abc"));
  EXPECT_THAT(ranked[0].Matched, ElementsAre("anemone"));
  EXPECT_THAT(ranked[1].Matched, ElementsAre("canvas"));
  EXPECT_THAT(ranked[2].Matched, ElementsAre("marine"));
}

TEST(Ranking, ATableFromAnotherDatabaseIsMadeAfresh) {
  TempDir dir;
  WriteLexicon(dir.Path(""), SmallLexicon());
  TLexicon lexicon(dir.Path(""));
  TStringList table = MakeRarityTable(lexicon);
  EXPECT_EQ(table[0], "tarnwise rarity 1");
  EXPECT_EQ(table[2], "glosses 11");
  table.SaveToFile(dir.Path("good.rarity"));
  WriteFile(dir.Path("other.rarity"), "tarnwise rarity 1\nsignature 1 2 3 4\nglosses 5\nflower 5\n");
  WriteFile(dir.Path("damaged.rarity"), ReadFile(dir.Path("good.rarity")).substr(0, 60) + "x\n");
  TRanking reference(lexicon);
  for (const char* name : {"good.rarity", "other.rarity", "damaged.rarity", "missing.rarity"}) {
    SCOPED_TRACE(name);
    TRanking ranking(lexicon, dir.Path(name));
    for (const char* form : {"flower", "canvas", "marine", "a", "zzz"})
      EXPECT_DOUBLE_EQ(ranking.Rarity(form), reference.Rarity(form));
  }
}

}  // namespace
