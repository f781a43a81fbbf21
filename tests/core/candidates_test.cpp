#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "search/Candidates.h"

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
  EXPECT_EQ(seven[209], "anemone");
  EXPECT_THAT(std::vector<std::string>(seven.end() - 3, seven.end()), ElementsAre("entnodu", "ntnoduo", "tnoduoY"));

  for (int n = 2; n <= 10; ++n) EXPECT_EQ(ExtractCandidates(puzzle, n).size(), 234u - n) << n;
}

TEST(CleanReversed, OriginPointsBackIntoThePassage) {
  const std::string passage = "ab, c\r\nd";
  std::vector<std::size_t> origin;
  EXPECT_EQ(CleanReversed(passage, &origin), "dcba");
  EXPECT_THAT(origin, ElementsAre(7u, 4u, 1u, 0u));
  EXPECT_THAT(CleanReversed(" ,.-'\r\n", &origin), IsEmpty());
  EXPECT_THAT(origin, IsEmpty());
}

}  // namespace
