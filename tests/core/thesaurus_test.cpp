// The thesaurus reader on small files written by the test, whole, cut at
// every length and with bytes flipped, and on the installed data.
#include "lexicon/Thesaurus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/DictdFixture.h"
#include "support/Expect.h"
#include "support/TempDir.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Word numbers: 0 Abandon, 1 desert, 2 give up, 3 leave, 4 quit, 5 go.
const std::vector<std::string> kWords = {"Abandon", "desert", "give up", "leave", "quit", "go"};
// Two title numbers open each record and its members follow, so {0, 1, 0, 1, 2} joins Abandon,
// desert and give up. Give up and quit each stand in two records, which lets the tests tell a
// shared meaning from a chain of them.
const std::vector<std::vector<std::uint16_t>> kMeanings = {
    {0, 1, 0, 1, 2},  // titles abandon, desert
    {3, 4, 3, 4, 5},  // titles leave, quit
    {4, 2, 4, 2},
};

void Write(const TempDir& dir, const TThesaurusFixture& files) {
  WriteFile(dir.Path("words.dat"), files.Words);
  WriteFile(dir.Path("meanings.dat"), files.Meanings);
}

TEST(Thesaurus, WordsLinkedByTheMeaningsTheyShare) {
  TempDir dir;
  Write(dir, MakeThesaurus(kWords, kMeanings));
  ASSERT_TRUE(TThesaurus::Present(dir.Path("")));
  TThesaurus thesaurus(dir.Path(""));
  EXPECT_TRUE(thesaurus.Linked("abandon", "Desert"));
  EXPECT_TRUE(thesaurus.Linked("desert", "give up"));
  EXPECT_TRUE(thesaurus.Linked("quit", "give up"));
  EXPECT_TRUE(thesaurus.Linked("leave", "go"));
  // Give up and quit lead from one to the other, but no single record holds both, and links do not
  // chain.
  EXPECT_FALSE(thesaurus.Linked("abandon", "leave"));
  EXPECT_FALSE(thesaurus.Linked("quit", "quit"));
  EXPECT_FALSE(thesaurus.Linked("abandon", "absent"));
  // Record by record, not by word number: leave (3) and go (5) from the second, then give up (2)
  // from the third. The word asked for is left out.
  EXPECT_THAT(thesaurus.Synonyms("QUIT"), ElementsAre("leave", "go", "give up"));
  EXPECT_THAT(thesaurus.Synonyms("give up"), ElementsAre("abandon", "desert", "quit"));
  EXPECT_THAT(thesaurus.Synonyms("absent"), IsEmpty());
  EXPECT_TRUE(thesaurus.Knows("Go"));
  EXPECT_FALSE(thesaurus.Knows("give"));
  EXPECT_FALSE(TThesaurus::Present(dir.Path("none")));
}

TEST(Thesaurus, DamageNamesTheFileAndTheByte) {
  const TThesaurusFixture good = MakeThesaurus(kWords, kMeanings);
  // Gives the message from the file name on, so the expected texts need not hold the temporary
  // directory's path. The files are read at the first question, so the throw comes from Knows,
  // inside the try, and not from the constructor.
  auto error = [](const TThesaurusFixture& files) {
    TempDir dir;
    Write(dir, files);
    TThesaurus thesaurus(dir.Path(""));
    try {
      thesaurus.Knows("quit");
    } catch (const EThesaurusDamaged& e) {
      std::string message = e.what();
      return message.replace(0, message.find(dir.Path("")) + dir.Path("").size(), "");
    }
    return std::string("no error");
  };
  // A member past the words, a title past them, a record without its end,
  // an odd byte over, a word without its zero byte.
  EXPECT_EQ(error(MakeThesaurus(kWords, {{0, 1, 0, 6}})), "meanings.dat is damaged at byte 6");
  // Numbers take two bytes each, so the 9 at index 1 is byte 2, as the 6 at index 3 above is byte
  // 6; with six words, 5 is the last valid number.
  EXPECT_EQ(error(MakeThesaurus(kWords, {{0, 9, 0}})), "meanings.dat is damaged at byte 2");
  TThesaurusFixture files = good;
  files.Meanings.resize(files.Meanings.size() - 2);
  EXPECT_EQ(error(files), "meanings.dat is damaged at byte " + std::to_string(files.Meanings.size()));
  files = good;
  files.Meanings += 'x';
  EXPECT_EQ(error(files), "meanings.dat is damaged at byte " + std::to_string(good.Meanings.size()));
  files = good;
  files.Words = "Abandon";
  // The byte named is where the unended word starts, not the end of the file at 7.
  EXPECT_EQ(error(files), "words.dat is damaged at byte 0");

  TempDir dir;
  TThesaurus missing(dir.Path("none"));
  EXPECT_THROW_WITH_MESSAGE(missing.Knows("quit"), EThesaurusError,
                            "Thesaurus file " + dir.Path("none/words.dat") + " is missing or not a regular file");
}

TEST(Thesaurus, CutOrFlippedFilesFailWithTheirNameOrReadAsTheyStand) {
  const TThesaurusFixture good = MakeThesaurus(kWords, kMeanings);
  auto ask = [](const TThesaurusFixture& files) {
    TempDir dir;
    Write(dir, files);
    TThesaurus thesaurus(dir.Path(""));
    try {
      // Files that still read must give two-way links. A word the damage has removed has no
      // synonyms, so nothing is checked for it.
      for (const std::string& word : kWords)
        for (const std::string& other : thesaurus.Synonyms(word)) EXPECT_TRUE(thesaurus.Linked(other, word));
    } catch (const EThesaurusDamaged& e) {
      // Either name will do, whichever file was damaged: a shortened words.dat can leave numbers
      // in an intact meanings.dat past its words.
      EXPECT_THAT(e.what(),
                  ::testing::MatchesRegex("Thesaurus file .*(words|meanings)\\.dat is damaged at byte [0-9]+"));
    }
  };
  for (const bool meanings : {false, true}) {
    const std::string& bytes = meanings ? good.Meanings : good.Words;
    // Runs from the empty file up to the whole one, which is undamaged.
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
      TThesaurusFixture files = good;
      (meanings ? files.Meanings : files.Words) = bytes.substr(0, length);
      ask(files);
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      TThesaurusFixture files = good;
      std::string& flipped = meanings ? files.Meanings : files.Words;
      // Flipping all eight bits changes the byte whatever it held; a zero byte that ends a word
      // becomes 0xFF, for one.
      flipped[at] = static_cast<char>(flipped[at] ^ 0xFF);
      ask(files);
    }
  }
}

TEST(Thesaurus, Installed) {
  if (!TThesaurus::Present(TThesaurus::DefaultDir())) GTEST_SKIP() << "libaiksaurus-1.2-data is not installed";
  TThesaurus thesaurus(TThesaurus::DefaultDir());
  EXPECT_TRUE(thesaurus.Linked("retreat", "withdrawal"));
  EXPECT_TRUE(thesaurus.Knows("a cappella"));
  EXPECT_FALSE(thesaurus.Knows("xyzzy"));
}

}  // namespace
