/*
 * Checks how a passage becomes a list of candidate words: CleanReversed drops the separators and
 * reverses what is left, and ExtractCandidates takes each run of n neighbouring bytes from that
 * text. A cleaned text of L bytes thus gives L - n + 1 runs, the figure behind the expected
 * counts. TSeparators picks which bytes are dropped, and without it the usual rule holds. The
 * origin table and TCleanOrigin both lead from a cleaned byte back to its index in the passage, so
 * they are checked against each other.
 */
#include "search/Candidates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The default puzzle, each line followed by CR LF.
std::string DefaultPuzzle() {
  const char* lines[] = {
      "",
      "You don't need to be phenomenally smart or have ",
      "extrasensory perception to be able to uncover a ",
      "seven-letter word in reverse sequential order in this ",
      "sentence that may be defined as either a terrestrial ",
      "flower of the buttercup family or an underwater ",
      "creature armed with tentacles.",
  };
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

TEST(ExtractCandidates, WorkedExamples) {
  // In the second row only the space goes, so "Top10!" reverses to "!01poT" and gives 6 - 3 + 1 =
  // 4 runs. Repeated runs are kept, and an n of zero, below zero or beyond the cleaned length
  // gives an empty list.
  struct Case {
    const char* passage;
    int n;
    std::vector<std::string> expected;
  } cases[] = {
      {"ab, c-d.e", 2, {"ed", "dc", "cb", "ba"}},
      {"Top 10!", 3, {"!01", "01p", "1po", "poT"}},
      {"aaaaaa", 2, {"aa", "aa", "aa", "aa", "aa"}},
      {"a\tb c", 2, {"cb", "b\t", "\ta"}},
      {"x'y\r\nz", 3, {"zyx"}},  // a cleaned text of exactly n bytes gives one run
      {"xy", 3, {}},
      {"", 1, {}},
      {"abc", 0, {}},
      {"abc", -2, {}},
      {"\xE9t\xE9", 2, {"\xE9t", "t\xE9"}},  // bytes above 127 stay
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractCandidates(c.passage, c.n), c.expected) << c.passage;
}

TEST(ExtractCandidates, LineBreaksOfAnyKindGiveTheSameList) {
  const auto expected = ExtractCandidates("one two\r\nthree\r\n", 4);
  EXPECT_EQ(ExtractCandidates("one two\nthree\n", 4), expected);
  EXPECT_EQ(ExtractCandidates("one two\nthree", 4), expected);
  EXPECT_EQ(ExtractCandidates("one two\rthree", 4), expected);
}

TEST(ExtractCandidates, DefaultPuzzle) {
  const std::string puzzle = DefaultPuzzle();
  EXPECT_EQ(CleanReversed(puzzle).size(), 233u);

  const auto seven = ExtractCandidates(puzzle, 7);
  ASSERT_EQ(seven.size(), 227u);
  EXPECT_THAT(std::vector<std::string>(seven.begin(), seven.begin() + 4),
              ElementsAre("selcatn", "elcatne", "lcatnet", "catneth"));
  // Run 209 starts at cleaned byte 209, which is letter 232 - 209 = 23 counted forwards from 0:
  // the last letter of "enomena" inside "phenomenally".
  EXPECT_EQ(seven[209], "anemone");
  EXPECT_THAT(std::vector<std::string>(seven.end() - 3, seven.end()), ElementsAre("entnodu", "ntnoduo", "tnoduoY"));

  for (int n = 2; n <= 10; ++n) EXPECT_EQ(ExtractCandidates(puzzle, n).size(), 234u - n) << n;
}

// The bytes that stay when all punctuation is skipped, spelt out: the ASCII
// letters and digits and the letters of Windows-1252.
std::string LettersAndDigits() {
  std::string kept = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  kept += "\x83\x8A\x8C\x8E\x9A\x9C\x9E\x9F\xAA\xB5\xBA";  // ƒ Š Œ Ž š œ ž Ÿ ª µ º
  // The counter is an int because a char could not pass 0xFF to end the loop.
  for (int c = 0xC0; c <= 0xFF; ++c)
    if (c != 0xD7 && c != 0xF7) kept += static_cast<char>(c);  // À to ÿ but × and ÷
  return kept;
}

TEST(Separators, WhichBytesStay) {
  const std::string kept = LettersAndDigits();
  const std::string usual = "\n\r '-,.";
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    SCOPED_TRACE(b);
    // Searching for a single char treats NUL like any other byte, so b = 0 is really tested.
    EXPECT_EQ(IsSeparator(c), usual.find(c) != std::string::npos);
    EXPECT_EQ(IsSeparatorIn(TSeparators::Usual, c), IsSeparator(c));
    EXPECT_EQ(IsSeparatorIn(TSeparators::AllPunctuation, c), kept.find(c) == std::string::npos);
  }

  // Some bytes are written in octal because a hex escape takes in every hex digit after it:
  // "\30090Za" is 0xC0 and then "90Za", while "\xC0" before "90" would run on. The row of control
  // bytes gives its lengths, since a NUL would otherwise end the string early.
  struct Case {
    const char* what;
    std::string passage;
    std::string usual;
    std::string all;
  } cases[] = {
      {"letters and digits of every kind stay", "aZ09\xC0\xD6\xD8\xDF\xF6\xF8\xFF\x8A\x9F\x83\xAA\xB5\xBA",
       "\xBA\xB5\xAA\x83\x9F\x8A\xFF\xF8\xF6\xDF\xD8\xD6\30090Za",
       "\xBA\xB5\xAA\x83\x9F\x8A\xFF\xF8\xF6\xDF\xD8\xD6\30090Za"},
      {"the usual separators go under both rules", "a\r\n '-,.b", "ba", "ba"},
      {"tab, question and exclamation marks, semicolon, colon", "a\t?!;:b", "b:;!?\ta", "ba"},
      {"quotes, brackets, slash, ampersand", "a\"()[]{}/&b", "b&/}{][)(\"a", "ba"},
      {"times, divide, euro, no-break space, superscript two, undefined 0x81", "a\xD7\xF7\x80\xA0\xB2\x81z",
       "z\x81\xB2\xA0\x80\xF7\327a", "za"},
      {"control bytes", std::string("a\0\x1F\177b", 5),
       std::string("b\x7F\x1F\0"
                   "a",
                   5),
       "ba"},
      {"nothing but punctuation", "?!\t;", ";\t!?", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CleanReversed(c.passage), c.usual);
    EXPECT_EQ(CleanReversed(c.passage, TSeparators::Usual), c.usual);
    EXPECT_EQ(CleanReversed(c.passage, TSeparators::AllPunctuation), c.all);
  }
}

TEST(ExtractCandidates, AllPunctuationFindsWordsAcrossAnyMark) {
  const std::string passage = "Competition rising in cost? Never!";
  const auto usual = ExtractCandidates(passage, 5);
  const auto all = ExtractCandidates(passage, 5, TSeparators::AllPunctuation);
  // The word spans "t? Neve" read backwards, so the question mark that the usual rule keeps splits
  // it.
  EXPECT_EQ(std::count(usual.begin(), usual.end(), "eveNt"), 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), "eveNt"), 1);
  EXPECT_EQ(all.front(), "reveN");
  EXPECT_EQ(all.size(), 24u);  // 28 letters
  EXPECT_EQ(ExtractCandidates(passage, 5, TSeparators::Usual), usual);
}

TEST(CleanReversed, OriginPointsBackIntoThePassage) {
  const std::string passage = "ab, c\r\nd";
  std::vector<std::size_t> origin;
  EXPECT_EQ(CleanReversed(passage, &origin), "dcba");
  EXPECT_THAT(origin, ElementsAre(7u, 4u, 1u, 0u));
  // The same vector is passed again while it still holds four entries, which shows that a call
  // replaces the old contents, even with nothing to report.
  EXPECT_THAT(CleanReversed(" ,.-'\r\n", &origin), IsEmpty());
  EXPECT_THAT(origin, IsEmpty());
}

// The table of origins and the cursor agree under both rules, and both step
// over exactly what the rule took out.
TEST(CleanReversed, OriginAndCursorFollowTheRule) {
  const std::string passage = "(a)\tb? \"c\"!\xD7\xE9.";
  struct Case {
    TSeparators rule;
    std::string clean;
    std::vector<std::size_t> origin;
  } cases[] = {
      {TSeparators::Usual, "\xE9\xD7!\"c\"?b\t)a(", {12, 11, 10, 9, 8, 7, 5, 4, 3, 2, 1, 0}},
      {TSeparators::AllPunctuation, "\351cba", {12, 8, 4, 1}},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> origin;
    EXPECT_EQ(CleanReversed(passage, c.rule, &origin), c.clean);
    EXPECT_EQ(origin, c.origin);
    TCleanOrigin cursor(passage, c.rule);
    for (std::size_t i = 0; i < origin.size(); ++i) EXPECT_EQ(cursor.At(i), origin[i]) << i;
    // One cursor is asked upwards and then back down, so its answers may not depend on the
    // direction of the steps. Testing i before lowering it lets the unsigned index reach 0 without
    // wrapping.
    for (std::size_t i = origin.size(); i-- > 0;) EXPECT_EQ(cursor.At(i), origin[i]) << i;
  }
}

}  // namespace
