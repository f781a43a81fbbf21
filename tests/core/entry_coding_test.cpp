/*
 * Checks the entry coding and the letter scanner on fixed tables. An entry is one header byte
 * followed by the letters not shared with the previous word, so decoding needs that same previous
 * word. The scanner is called repeatedly, and its position carries over between calls.
 */
#include <gtest/gtest.h>

#include "UDict/UDict.h"

namespace {

// Takes ints because values such as 0x80 would be a narrowing error in a braced list of signed
// chars.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST(EncodeEntry, CodesAgainstThePreviousWord) {
  struct Case {
    const char* prev;
    const char* word;
    // Header bits 0x40, 0x20 and 0x10; the low four bits count shared letters, at most 15. 0xD2 is
    // 0x80 + 0x40 + 0x10 + 2.
    bool m40, m20, m10;
    std::string expected;
  } cases[] = {
      {"", "cat", false, false, false, Bytes({0x80, 'c', 'a', 't'})},
      {"cat", "catch", false, false, false, Bytes({0x83, 'c', 'h'})},
      {"catch", "cater", false, false, false, Bytes({0x83, 'e', 'r'})},
      {"cater", "dog", false, false, false, Bytes({0x80, 'd', 'o', 'g'})},
      {"internationalist", "internationalists", false, false, false, Bytes({0x8F, 't', 's'})},
      {"ab", "abc", true, false, true, Bytes({0xD2, 'c'})},
      {"", "", false, false, false, Bytes({0x80})},
      {"dog", "dog", false, false, false, Bytes({0x83})},  // a repeat is the header alone
      {"cats", "cat", false, false, false, Bytes({0x83})},
      {"cat", "Cat", false, false, false, Bytes({0x80, 'C', 'a', 't'})},  // case-sensitive
      {"abcdefghijklmnopq", "abcdefghijklmnopq", false, false, false, Bytes({0x8F, 'p', 'q'})},
      {"", "x", true, true, true, Bytes({0xF0, 'x'})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeEntry(c.prev, c.word, c.m40, c.m20, c.m10), c.expected) << c.prev << " -> " << c.word;
    // Start each mark at the opposite value, so a decode that leaves one unset fails.
    bool m40 = !c.m40, m20 = !c.m20, m10 = !c.m10;
    EXPECT_EQ(DecodeEntry(c.prev, c.expected, m40, m20, m10), c.word);
    EXPECT_EQ(m40, c.m40);
    EXPECT_EQ(m20, c.m20);
    EXPECT_EQ(m10, c.m10);
  }
}

TEST(DecodeEntry, PrefixLongerThanThePreviousWordTakesAllOfIt) {
  bool m40, m20, m10;
  // 0x85 asks for five shared letters, but "ab" has only two.
  EXPECT_EQ(DecodeEntry("ab", Bytes({0x85, 'x'}), m40, m20, m10), "abx");
  // Bit 7 is not looked at.
  EXPECT_EQ(DecodeEntry("abc", Bytes({0x52, 'z'}), m40, m20, m10), "abz");
  EXPECT_TRUE(m40);
  EXPECT_FALSE(m20);
  EXPECT_TRUE(m10);
}

TEST(NextAlphaRun, WalksTheRunsOfALine) {
  struct Step {
    std::string run;
    // Counted from 1 and left just past the byte that ended the run: "don" ends at the apostrophe,
    // 4, giving 5. A run reaching the line's end gives length + 2; a search that finds none gives
    // 0, though an empty line or a start below 1 leaves it unchanged.
    int32_t position;
  };
  struct Case {
    std::string line;
    int32_t start;
    std::vector<Step> steps;
  } cases[] = {
      {"don't stop", 1, {{"don", 5}, {"t", 7}, {"stop", 12}, {"", 0}, {"", 0}}},
      {"ABC 123", 1, {{"", 0}}},
      {"abc", 4, {{"", 0}}},
      {"abc", 9, {{"", 0}}},
      {"x", 1, {{"x", 3}, {"", 0}}},
      {"ab\351cd", 1, {{"ab", 4}, {"cd", 7}}},
      {"", 1, {{"", 1}}},
      {"abc", 0, {{"", 0}}},
      {"abc", -4, {{"", -4}}},
      {"hello", 3, {{"llo", 7}}},
  };
  for (const auto& c : cases) {
    int32_t position = c.start;
    for (const auto& step : c.steps) {
      EXPECT_EQ(NextAlphaRun(c.line, position), step.run) << c.line;
      EXPECT_EQ(position, step.position) << c.line;
    }
  }
}

}  // namespace
