// Word check and exact lookup.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "UDict/UDict.h"
#include "support/DicHelpers.h"
#include "support/TempDir.h"

namespace {

class Lookup : public ::testing::Test {
 protected:
  TempDir dir;
  TDic dic{false, dir.Path("")};
  void Hold(const std::vector<std::string>& words) {
    dic.Entries = CodedEntries(words);
    dic.BuildLetterIndex();
  }
};

TEST_F(Lookup, NothingIsValidOrFoundBeforeALoad) {
  for (const char* word : {"", "a", "dog"}) {
    EXPECT_FALSE(dic.IsValidWord(word)) << word;
    EXPECT_FALSE(dic.IsWord(word)) << word;
  }
}

TEST_F(Lookup, IsValidWord) {
  Hold({"abc", "dog", "zebra"});
  struct Case {
    std::string word;
    bool valid;
  } cases[] = {
      {"", false},        {"dog", true},        {"Dog", true},  {"DOG", true},
      {"zebra", true},    {"zebras", false},  // one longer than the longest word
      {"qqqqq", true},                        // valid need not mean present
      {"don't", false},   {"a-b", false},       {"ab1", false}, {"a b", false},
      {"caf\xE9", false}, {"\xC9t\xE9", false},  // accented capital lowers to an accented letter, still outside a to z
  };
  for (const Case& c : cases) EXPECT_EQ(dic.IsValidWord(c.word), c.valid) << c.word;
}

TEST_F(Lookup, FindsByFirstLetterAndLength) {
  Hold({"a", "ab", "abc", "zoo"});
  struct Case {
    std::string word;
    bool found;
  } cases[] = {
      {"ab", true}, {"a", true},    {"abc", true}, {"zoo", true}, {"ZOO", true}, {"Ab", true},
      {"b", false}, {"abd", false}, {"aa", false}, {"", false},   {"zo", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dic.IsWord(c.word), c.found) << c.word;
    bool m40, m20, m10;
    EXPECT_EQ(dic.FindWord(c.word, m40, m20, m10), c.found) << c.word;
  }
}

TEST_F(Lookup, GivesTheMarksOfTheWordFound) {
  dic.Entries.Add("\200cat");
  dic.Entries.Add("\300dog");  // Mark40
  dic.Entries.Add("\262t");    // dot: Mark20 and Mark10
  dic.BuildLetterIndex();
  bool m40 = false, m20 = true, m10 = true;
  ASSERT_TRUE(dic.FindWord("dog", m40, m20, m10));
  EXPECT_TRUE(m40);
  EXPECT_FALSE(m20);
  EXPECT_FALSE(m10);
  ASSERT_TRUE(dic.FindWord("dot", m40, m20, m10));
  EXPECT_FALSE(m40);
  EXPECT_TRUE(m20);
  EXPECT_TRUE(m10);
  // Not found: the marks are those of the last entry looked at (dot).
  m40 = true, m20 = false, m10 = false;
  EXPECT_FALSE(dic.FindWord("dox", m40, m20, m10));
  EXPECT_FALSE(m40);
  EXPECT_TRUE(m20);
  // No entry decoded: the caller's values stay.
  m40 = true, m20 = true, m10 = true;
  EXPECT_FALSE(dic.FindWord("eel", m40, m20, m10));
  EXPECT_FALSE(dic.FindWord("", m40, m20, m10));
  EXPECT_TRUE(m40 && m20 && m10);
}

TEST_F(Lookup, OutOfOrderEntriesHideTheWordsAfterThem) {
  Hold({"dot", "dog"});
  EXPECT_TRUE(dic.IsWord("dot"));
  EXPECT_FALSE(dic.IsWord("dog"));
}

TEST_F(Lookup, KeepsTheRangeButNotTheWalk) {
  Hold({"an", "and", "bee"});
  dic.SetRange('a', 1, 'b', 9);
  EXPECT_TRUE(dic.IsWord("bee"));
  EXPECT_EQ(dic.RangeFirst, 'a');
  EXPECT_EQ(dic.RangeLast, 'b');
  EXPECT_EQ(dic.RangeMinLen, 1);
  EXPECT_EQ(dic.RangeMaxLen, 9);
  EXPECT_EQ(dic.StartLetter, 'b');
}

TEST_F(Lookup, FindsAWordGivenInCapitals) {
  Hold({"dog"});
  EXPECT_TRUE(dic.IsWord("DOG"));
  EXPECT_TRUE(dic.IsWord("Dog"));
}

TEST_F(Lookup, SkipWordCheckLooksUpAnyTarget) {
  TDic skip(true, dir.Path(""));
  skip.Entries.Add("\200don't");
  skip.Entries.Add("\200ok");
  skip.BuildLetterIndex();
  EXPECT_TRUE(skip.IsWord("don't"));  // found although not a valid word
  EXPECT_FALSE(skip.IsWord("'ok"));   // a first character outside a to z
  EXPECT_FALSE(skip.IsWord("okay"));  // longer than every word
  EXPECT_FALSE(skip.IsWord(""));
}

TEST_F(Lookup, TargetsOver255LettersAreNeverFound) {
  const std::string longWord(256, 'q');
  Hold({"q", longWord});
  EXPECT_TRUE(dic.IsValidWord(longWord));
  EXPECT_FALSE(dic.IsWord(longWord));
  EXPECT_TRUE(dic.IsWord("q"));
}

// The word check lowers accented capitals, the lookup only A to Z: a capital
// that the check accepts is looked for unchanged, and never found.
TEST_F(Lookup, TheLookupLowersOnlyAToZ) {
  TDic skip(true, dir.Path(""));
  skip.Entries = CodedEntries({"caf\xE9"});
  skip.BuildLetterIndex();
  EXPECT_TRUE(skip.IsWord("CAF\xE9"));
  EXPECT_FALSE(skip.IsWord("CAF\xC9"));
}

// A run of 512 or more words of one length is searched through a directory
// on the two bytes after the letter. Where the first of them lies outside a
// to z (a digit, an accented letter), words of different such bytes follow
// one another in byte order whatever their second byte, and each is found
// all the same, with the cursor the walk leaves.
TEST_F(Lookup, FindsEveryWordOfALargeRunWhateverItsBytes) {
  TDic skip(true, dir.Path(""));
  std::vector<std::string> words;
  for (const char second : {'1', '2', 'k', '\xE8', '\xE9'})
    for (char third = 'a'; third <= 'z'; ++third)
      for (const char fourth : {'a', 'e', 'm', 'z'}) words.push_back(std::string{'s', second, third, fourth});
  std::sort(words.begin(), words.end());
  ASSERT_GE(words.size(), 512u);
  skip.Entries = CodedEntries(words);
  skip.BuildLetterIndex();
  TDic walk = skip;
  bool m = false;
  for (const std::string& word : words) {
    EXPECT_TRUE(skip.Contains(word)) << word;
    EXPECT_TRUE(skip.FindWord(word, m, m, m)) << word;
    EXPECT_TRUE(walk.FindWordByWalk(word, m, m, m)) << word;
    EXPECT_EQ(skip.CurIndex, walk.CurIndex) << word;
  }
  for (const std::string missing : {"s1qb", "s2zy", "s\350zb", "s\351aaz", "s3aa"}) {
    EXPECT_FALSE(skip.Contains(missing)) << missing;
    EXPECT_FALSE(skip.FindWord(missing, m, m, m)) << missing;
    walk.FindWordByWalk(missing, m, m, m);
    EXPECT_EQ(skip.CurIndex, walk.CurIndex) << missing;
  }
}

}  // namespace
