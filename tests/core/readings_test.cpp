/*
 * Reads clues by hidden, forward, alternate, initial and final letters and checks the words found,
 * the offsets of their letters and their order. A dictionary-backed case is drawn as marks under
 * its clue; Expected turns the marks into offsets and Found cuts the results down to the same
 * TFound, so that gmock can compare the two lists and PrintTo can show a mismatch. The
 * ReadCandidates tests take the raw runs without a dictionary, and the last two tests check word
 * splitting and reading names alone.
 */
#include "search/Readings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "search/Candidates.h"
#include "support/DicHelpers.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// A word as a reading found it: its letters and where each stood, in
// reading order.
struct TFound {
  std::string word;
  std::vector<std::size_t> places;
  // ElementsAreArray compares elements with ==, so a right word at wrong places fails too.
  bool operator==(const TFound&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in TFound's namespace; a
// mismatch then prints like "live @ 7 9 12 14".
void PrintTo(const TFound& f, std::ostream* os) {
  *os << f.word << " @";
  for (const std::size_t p : f.places) *os << ' ' << p;
}

// A word expected, its letters marked with ^ under the clue, read from the
// last mark to the first when backward.
struct TMarked {
  const char* word;
  const char* marks;
  bool backward = false;
};

TFound Expected(const TMarked& m) {
  TFound f{m.word, {}};
  for (std::size_t i = 0; m.marks[i]; ++i)
    if (m.marks[i] == '^') f.places.push_back(i);
  // The word is already spelt as read, so the places alone turn round: for "evil" in "Wicked loin
  // veer", 7 9 12 14 becomes 14 12 9 7.
  if (m.backward) std::reverse(f.places.begin(), f.places.end());
  return f;
}

// Backward is left out of the comparison; a reading's direction shows in the order of its places.
std::vector<TFound> Found(const std::vector<TReadWord>& words) {
  std::vector<TFound> out;
  for (const TReadWord& w : words) out.push_back({w.Word, w.Places});
  return out;
}

class FindReadWordsTest : public DicTest {
 protected:
  void SetUp() override {
    // "ant" holds the letters of "tan" in another order, so a lookup by letters alone would add a
    // word to the first Initials case.
    dic.Entries =
        CodedEntries({"ant", "aster", "bat", "beta", "evil", "live", "lob", "nap", "pan", "revolt", "tan", "tea"});
    // Must follow the assignment, as the index is built from Entries.
    dic.BuildLetterIndex();
  }
};

TEST_F(FindReadWordsTest, EachReadingFindsItsWordsAndTheLettersTheyWereReadFrom) {
  struct Case {
    const char* clue;
    TReadingKind reading;
    int length;
    std::vector<TMarked> expected;
  } cases[] = {
      {"Rebel in hot lover, reversed (6)", TReadingKind::Hidden, 6, {{"revolt", "           ^ ^^^^^", true}}},
      // Across a comma and a space.
      {"Some of the last, eroded star (5)", TReadingKind::Forward, 5, {{"aster", "             ^^^  ^^"}}},
      {"Beef tea, oddly, a letter (4)", TReadingKind::Alternate, 4, {{"beta", "^ ^  ^ ^"}}},
      // Both ways: the same stretch forwards, then backwards.
      {"Wicked loin veer, regularly returned (4)",
       TReadingKind::Alternate,
       4,
       {{"live", "       ^ ^  ^ ^"}, {"evil", "       ^ ^  ^ ^", true}}},
      {"Tired and nervous, need a pick (3)",
       TReadingKind::Initials,
       3,
       {{"tan", "^     ^   ^"}, {"nap", "                   ^    ^ ^"}, {"pan", "                   ^    ^ ^", true}}},
      // "Britain's" is one word.
      {"Leaders of Britain's army tribe (3)",
       TReadingKind::Initials,
       3,
       {{"lob", "^       ^  ^"}, {"bat", "           ^         ^    ^"}}},
      {"At last bet the sofa (3)", TReadingKind::Finals, 3, {{"tea", "          ^   ^    ^"}}},
      // The digits of "(3)" are no letters; a clue too short gives none.
      {"At 3 (3)", TReadingKind::Initials, 2, {}},
      {"", TReadingKind::Alternate, 3, {}},
  };
  for (const Case& c : cases) {
    std::vector<TFound> expected;
    for (const TMarked& m : c.expected) expected.push_back(Expected(m));
    // The order counts and an extra word fails: "live" must come before "evil", which is read from
    // the same letters.
    EXPECT_THAT(Found(FindReadWords(c.clue, c.reading, c.length, dic)), ElementsAreArray(expected))
        << c.clue << " read as " << ReadingName(c.reading);
  }
}

TEST_F(FindReadWordsTest, WordsAreLookedUpLowerCasedAndFoldedAsTheFilterDoes) {
  // The first, third, fifth and seventh letters: "LIVÉ".
  const auto found = FindReadWords("LOIN VE\xC9R", TReadingKind::Alternate, 4, dic);
  // Stops here on a wrong count, since the lines below index two elements.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].Word, "live");
  EXPECT_EQ(found[1].Word, "evil");
  EXPECT_TRUE(found[1].Backward);
}

TEST(ReadCandidates, HiddenIsTheRunsOfTheCleanedReversedPassage) {
  for (const TSeparators separators : {TSeparators::Usual, TSeparators::AllPunctuation})
    for (const char* passage : {"ab, c-d.e", "Top 10!", "x'y\r\nz", "a\tb c", ""}) {
      std::vector<std::string> words;
      for (const TReadWord& w : ReadCandidates(passage, TReadingKind::Hidden, 2, separators)) words.push_back(w.Word);
      // Equal vectors mean the same runs in the same order, repeats included.
      EXPECT_EQ(words, ExtractCandidates(passage, 2, separators)) << passage;
    }
}

TEST(ReadCandidates, EveryRunOfEachReadingInItsOrder) {
  const auto words = [](const char* passage, TReadingKind reading, int length) {
    std::vector<std::string> out;
    for (const TReadWord& w : ReadCandidates(passage, reading, length)) out.push_back(w.Word);
    return out;
  };
  EXPECT_THAT(words("ab, cd", TReadingKind::Forward, 3), ElementsAre("abc", "bcd"));
  // Letters a b c d e: the stretches a.c.e and b.d, each forwards then
  // backwards, by where they begin.
  EXPECT_THAT(words("ab c!de", TReadingKind::Alternate, 2), ElementsAre("ac", "ca", "bd", "db", "ce", "ec"));
  // The hyphen parts words, so the initials are O, t, t, f: two runs of three, each in both
  // directions.
  EXPECT_THAT(words("One two, three-four", TReadingKind::Initials, 3), ElementsAre("Ott", "ttO", "ttf", "ftt"));
  EXPECT_THAT(words("One two, three-four", TReadingKind::Finals, 4), ElementsAre("eoer", "reoe"));
  EXPECT_THAT(words("abc", TReadingKind::Initials, 2), IsEmpty());
  EXPECT_THAT(words("abc", TReadingKind::Alternate, 0), IsEmpty());
}

TEST(PassageWords, AnApostropheBetweenLettersStaysInTheWord) {
  const std::string passage = "don't 'tis o' the dogs' 12th \xC9t\xE9";
  std::vector<std::string> words;
  for (const TWordSpan& w : PassageWords(passage)) words.push_back(passage.substr(w.Begin, w.End - w.Begin));
  EXPECT_THAT(words, ElementsAre("don't", "tis", "o", "the", "dogs", "th", "\xC9t\xE9"));
}

TEST(ReadingNames, EachNameNamesItsReading) {
  for (int k = 0; k < kReadingKinds; ++k) {
    const auto kind = static_cast<TReadingKind>(k);
    // The round trip also shows that the names differ: two kinds sharing one could not both come
    // back.
    EXPECT_EQ(ReadingNamed(ReadingName(kind)), kind);
  }
  EXPECT_EQ(ReadingNamed("any"), std::nullopt);
  EXPECT_EQ(ReadingNamed("Hidden"), std::nullopt);
}

}  // namespace
