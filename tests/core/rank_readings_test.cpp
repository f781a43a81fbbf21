// The ranking across readings: indicators, the shape of a word's letters,
// and the clue's own words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lexicon/Lexicon.h"
#include "search/Ranking.h"
#include "support/LexiconFixture.h"
#include "support/RankedWords.h"
#include "support/TempDir.h"

using ::testing::ElementsAre;

namespace {

// The places of the letters marked with ^ under a passage, in order.
std::vector<std::size_t> Marked(const char* marks) {
  std::vector<std::size_t> places;
  for (std::size_t i = 0; marks[i]; ++i)
    if (marks[i] == '^') places.push_back(i);
  return places;
}

TEST(RankReadings, EachReadingHasItsIndicators) {
  // "in" stands in most clues of every reading: it points at none.
  struct Case {
    TReadingKind reading;
    const char* word;
    bool indicates;
  } cases[] = {
      {TReadingKind::Hidden, "returned", true},      {TReadingKind::Hidden, "up", true},
      {TReadingKind::Hidden, "oddly", false},        {TReadingKind::Forward, "conceals", true},
      {TReadingKind::Forward, "in", false},          {TReadingKind::Forward, "back", false},
      {TReadingKind::Alternate, "oddly", true},      {TReadingKind::Alternate, "regularly", true},
      {TReadingKind::Alternate, "initially", false}, {TReadingKind::Initials, "initially", true},
      {TReadingKind::Initials, "leaders", true},     {TReadingKind::Initials, "finally", false},
      {TReadingKind::Finals, "finally", true},       {TReadingKind::Finals, "ultimately", true},
      {TReadingKind::Finals, "flower", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsReadingIndicator(c.reading, c.word), c.indicates) << ReadingName(c.reading) << " " << c.word;
}

TEST(RankReadings, TheShapeOfAWordsLettersInTheClue) {
  const char* clue = "Cat found in art I germinated";
  // tiger across three words, neither end on an edge, against art, which is
  // a word of its own, and germ, the start of one.
  const double tiger = ReadingShape(clue, TReadingKind::Forward, Marked("               ^ ^ ^^^"));
  const double art = ReadingShape(clue, TReadingKind::Forward, Marked("             ^^^"));
  const double germ = ReadingShape(clue, TReadingKind::Forward, Marked("                   ^^^^"));
  EXPECT_GT(tiger, germ);
  EXPECT_GT(germ, art);
  // An alternate stretch from a word's second letter to its last but one
  // loses nothing; one from a word's middle loses.
  const char* alternate = "Bird in Exmouth regularly";
  EXPECT_EQ(ReadingShape(alternate, TReadingKind::Alternate, Marked("         ^ ^ ^")), 0);
  EXPECT_LT(ReadingShape(alternate, TReadingKind::Alternate, Marked("          ^ ^ ^")), 0);
  // Initials and finals cover whole words; hidden has the ranking's own.
  EXPECT_EQ(ReadingShape(alternate, TReadingKind::Initials, Marked("^    ^  ^")), 0);
  EXPECT_EQ(ReadingShape(alternate, TReadingKind::Hidden, Marked("  ^^^")), 0);
}

class RankReadingsLexicon : public ::testing::Test {
 protected:
  void SetUp() override { WriteLexicon(dir.Path(""), SmallLexicon()); }
  TempDir dir;
};

TEST_F(RankReadingsLexicon, AClueWordOrAnInflectionOfOneIsNoAnswer) {
  TLexicon lexicon(dir.Path(""));
  TRanking ranking(lexicon);
  // "tents" holds tent, whose gloss holds "shelter" and "canvas"; goose
  // scores nothing, yet comes first.
  const std::string clue = "Canvas shelter, tents";
  EXPECT_THAT(Order(ranking.Rank(clue, {"tent", "goose"})), ElementsAre("goose", "tent"));
  EXPECT_THAT(Order(ranking.Rank("Geese fly", {"goose", "tent"})), ElementsAre("tent", "goose"));
  TRankOptions off;
  off.Signals = kAllSignals & ~kSignalClueWordItself;
  EXPECT_THAT(Order(ranking.Rank(clue, {"tent", "goose"}, {}, off)), ElementsAre("tent", "goose"));
}

TEST_F(RankReadingsLexicon, AnIndicatorFavoursItsReadingAndNeverScoresForIt) {
  TLexicon lexicon(dir.Path(""));
  TRanking ranking(lexicon);
  // Both score nothing from the clue; "initially" points at the first
  // letters, which read goose.
  const std::string clue = "Get old orange sea eel, initially";
  const std::vector<TWordRead> reads = {{TReadingKind::Forward, {}},
                                        {TReadingKind::Initials, Marked("^   ^   ^      ^   ^")}};
  TRankOptions options;
  options.Reads = &reads;
  const std::vector<TRankedWord> ranked = ranking.Rank(clue, {"tent", "goose"}, {}, options);
  EXPECT_THAT(Order(ranked), ElementsAre("goose", "tent"));
  EXPECT_EQ(ranked[0].Reading, TReadingKind::Initials);
  TRankOptions off = options;
  off.Signals = kAllSignals & ~kSignalReadings;
  // Without the signal the tagged-sense count decides: tent 5, goose 4.
  EXPECT_THAT(Order(ranking.Rank(clue, {"tent", "goose"}, {}, off)), ElementsAre("tent", "goose"));
}

}  // namespace
