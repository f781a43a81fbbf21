// Loading dictionary files, plain and coded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "UDict/UDict.h"
#include "support/DicHelpers.h"
#include "support/FakeUserInterface.h"
#include "support/TempDir.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

class Load : public ::testing::Test {
 protected:
  TempDir dir;
  FakeUserInterface ui;
  TDic dic{false, dir.Path("")};

  // Loads a file holding these bytes; gives the decoded words.
  std::vector<std::string> LoadBytes(const std::string& bytes, const std::string& name = "words.dic") {
    WriteFile(dir.Path(name), bytes);
    dic.LoadDicFile(dir.Path(name));
    return DecodedWords(dic.Entries);
  }
};

TEST_F(Load, PlainFileGivesSortedLowerCaseWordsWithoutRepeats) {
  EXPECT_THAT(LoadBytes("Zebra dog\r\nCAT, cat; dog's\n\nant"), ElementsAre("ant", "cat", "dog", "s", "zebra"));
  EXPECT_THAT(Items(dic.Entries), ElementsAre("\x80" "ant", "\x80" "cat", "\x80" "dog", "\x80" "s", "\x80" "zebra"));
  EXPECT_TRUE(dic.Loaded);
  EXPECT_FALSE(dic.Modified);
  EXPECT_EQ(dic.DicFileName, dir.Path("words.dic"));
  EXPECT_EQ(dic.MaxWordLen, 5);
  EXPECT_TRUE(dic.IsWord("zebra"));
  EXPECT_THAT(ui.busyCalls, ElementsAre(true, false));
}

TEST_F(Load, CodedFileGoesInLineForLine) {
  const std::string coded = CodedFile({"cat", "catch", "cater", "dog"});
  EXPECT_THAT(LoadBytes(coded), ElementsAre("cat", "catch", "cater", "dog"));
  EXPECT_THAT(Items(dic.Entries), ElementsAre("\x80" "cat", "\x83" "ch", "\x83" "er", "\x80" "dog"));
  EXPECT_TRUE(dic.IsWord("cater"));
}

TEST_F(Load, MissingFileShowsTheMessageAndKeepsTheDictionary) {
  LoadBytes("ant bee");
  const std::string missing = dir.Path("missing.dic");
  dic.LoadDicFile(missing);
  EXPECT_THAT(ui.messages, ElementsAre("Dictionary file " + missing + " not found"));
  EXPECT_THAT(DecodedWords(dic.Entries), ElementsAre("ant", "bee"));
  EXPECT_EQ(dic.DicFileName, dir.Path("words.dic"));
  EXPECT_TRUE(dic.IsWord("bee"));
  EXPECT_THAT(ui.busyCalls, ElementsAre(true, false));  // the failed load left the cursor alone
}

}  // namespace
