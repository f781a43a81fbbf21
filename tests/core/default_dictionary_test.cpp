// The default dictionary that the build writes next to the program: a coded
// dictionary file made from the system's word list, which solves the default
// puzzle.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "UDict/UDict.h"
#include "search/Candidates.h"
#include "search/ValidWords.h"
#include "toolkit/Paths.h"

TEST(DefaultDictionary, IsACodedFileThatSolvesTheDefaultPuzzle) {
  std::ifstream in(TARNWISE_DEFAULT_DIC, std::ios::binary);
  ASSERT_TRUE(in) << TARNWISE_DEFAULT_DIC;
  const std::string head(std::istreambuf_iterator<char>(in), {});
  ASSERT_GE(head.size(), 2u);
  // A coded file begins with an entry of prefix count 0 and a letter.
  EXPECT_EQ(static_cast<unsigned char>(head[0]) & 0x8F, 0x80);
  EXPECT_TRUE(head[1] >= 'a' && head[1] <= 'z');

  TDic dic(false, ExtractFilePath(TARNWISE_DEFAULT_DIC));
  dic.LoadDicFile(TARNWISE_DEFAULT_DIC);
  ASSERT_TRUE(dic.Loaded);
  EXPECT_GT(dic.Entries.Count(), 50000);
  for (const char* word : {"anemone", "buttercup", "tentacles", "sequential"}) EXPECT_TRUE(dic.IsWord(word)) << word;
  // Words with accented letters come in folded, not cut into fragments.
  for (const char* word : {"cafe", "fiancee", "cliche", "asuncion", "ataturk"}) EXPECT_TRUE(dic.IsWord(word)) << word;
  for (const char* fragment : {"caf", "asunci", "atat"}) EXPECT_FALSE(dic.IsWord(fragment)) << fragment;

  std::ifstream puzzle(std::string(TARNWISE_TEST_DATA) + "/default-puzzle.txt", std::ios::binary);
  const std::string passage(std::istreambuf_iterator<char>(puzzle), {});
  const auto valid = FilterValidWords(ExtractCandidates(passage, 7), dic);
  EXPECT_NE(std::find(valid.begin(), valid.end(), "anemone"), valid.end());
}
