// The dictionary checked against a simple model: a sorted set of words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "UDict/UDict.h"
#include "support/DicHelpers.h"
#include "support/FakeUserInterface.h"
#include "support/TempDir.h"
#include "support/WordModel.h"
#include "toolkit/Paths.h"

using ::testing::ElementsAreArray;

namespace {

TEST(DicModel, WalksAndLookupsMatchASortedSet) {
  std::mt19937 random(20240601);
  const std::string letters = "abcdeqz";
  std::vector<std::string> written;
  for (int i = 0; i < 3000; ++i) {
    std::string word;
    const int length = 1 + static_cast<int>(random() % 20);
    for (int k = 0; k < length; ++k) word += letters[random() % (k == 0 ? letters.size() : 3)];
    if (random() % 5 == 0) word[0] = static_cast<char>(word[0] - 32);  // a capital
    written.push_back(word);
    if (random() % 4 == 0) written.push_back(word);  // a repeat
  }
  std::string text;
  for (const std::string& w : written) text += w + (random() % 3 ? " " : "\r\n");
  const std::set<std::string> model = ModelWords(text);

  TempDir dir;
  FakeUserInterface ui;
  WriteFile(dir.Path("words.txt"), text);
  TDic dic(false, dir.Path(""));
  dic.LoadDicFile(dir.Path("words.txt"));
  ASSERT_THAT(DecodedWords(dic.Entries), ElementsAreArray(model));

  for (unsigned char first : {'a', 'b', 'c', 'e', 'q', 'z'})
    for (unsigned char last : {'a', 'c', 'd', 'q', 'y', 'z'})
      for (auto [minLen, maxLen] : {std::pair<uint8_t, uint8_t>{1, 20}, {3, 3}, {5, 9}, {17, 255}, {0, 0}}) {
        std::vector<std::string> expected;
        for (const std::string& w : model)
          if (w[0] >= first && w[0] <= last && w.size() >= minLen && w.size() <= maxLen) expected.push_back(w);
        EXPECT_THAT(Walk(dic, first, minLen, last, maxLen), ElementsAreArray(expected))
            << first << last << int(minLen) << int(maxLen);
      }

  for (const std::string& w : model) ASSERT_TRUE(dic.IsWord(w)) << w;
  for (int i = 0; i < 2000; ++i) {
    std::string probe;
    const int length = 1 + static_cast<int>(random() % 21);
    for (int k = 0; k < length; ++k) probe += letters[random() % letters.size()];
    EXPECT_EQ(dic.IsWord(probe), model.count(probe) == 1) << probe;
  }
}

// A list of a few megabytes is cleaned and sorted on several threads, cut
// at blanks: the same words as the model, with line breaks of either kind.
TEST(DicModel, ALongListLoadsAsTheModelSays) {
  std::mt19937 random(7);
  std::string words;
  while (words.size() < (2u << 20)) {
    const int length = 1 + static_cast<int>(random() % 14);
    for (int k = 0; k < length; ++k) words += static_cast<char>((random() % 6 == 0 ? 'A' : 'a') + random() % 26);
    words += random() % 9 == 0 ? "'s\n" : random() % 7 == 0 ? " 12 " : "\n";
  }
  std::string crLf;
  for (const char c : words) crLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  TempDir dir;
  FakeUserInterface ui;
  for (const std::string* text : {&words, &crLf}) {
    WriteFile(dir.Path("words.txt"), *text);
    TDic dic(false, dir.Path(""));
    dic.LoadDicFile(dir.Path("words.txt"));
    ASSERT_THAT(DecodedWords(dic.Entries), ElementsAreArray(ModelWords(*text))) << (text == &crLf ? "CR LF" : "LF");
  }
}

// A list that is nearly in order, as most lists are: runs in order with a
// few words out of place between them, long and short, sorted whole or a
// letter at a time. The same words as the model, in order.
TEST(DicModel, ANearlySortedListLoadsInOrder) {
  std::mt19937 random(11);
  TempDir dir;
  FakeUserInterface ui;
  for (const std::size_t count : {300u, 5000u, 120000u}) {
    std::vector<std::string> sorted;
    std::set<std::string> distinct;
    while (distinct.size() < count) {
      std::string word;
      const int length = 1 + static_cast<int>(random() % 12);
      for (int k = 0; k < length; ++k) word += static_cast<char>('a' + random() % 26);
      distinct.insert(word);
    }
    sorted.assign(distinct.begin(), distinct.end());
    for (const std::size_t every : {std::size_t{0}, count / 40, count / 3}) {
      // Capitals first, as a list sorted without regard to case has them;
      // then every so often a word out of place.
      std::string text;
      for (std::size_t i = 0; i < sorted.size(); i += 2)
        text += static_cast<char>(sorted[i][0] - 32) + sorted[i].substr(1) + "\n";
      for (std::size_t i = 1; i < sorted.size(); i += 2) {
        text += sorted[i] + "\n";
        if (every && i % every == 1) text += sorted[random() % sorted.size()] + "\n";
      }
      WriteFile(dir.Path("words.txt"), text);
      TDic dic(false, dir.Path(""));
      dic.LoadDicFile(dir.Path("words.txt"));
      ASSERT_THAT(DecodedWords(dic.Entries), ElementsAreArray(sorted)) << count << " words, " << every;
    }
  }
}

// Debian's word list: about a hundred thousand words, with capitals and
// apostrophes.
TEST(DicModel, AFullWordListLoadsSavesAndReloads) {
  const std::string list = "/usr/share/dict/american-english";
  if (!FileExists(list)) GTEST_SKIP() << list << " is not installed";
  const std::set<std::string> model = ModelWords(ReadFile(list));
  ASSERT_GT(model.size(), 50000u);

  TempDir dir;
  FakeUserInterface ui;
  TDic dic(false, dir.Path(""));
  dic.LoadDicFile(list);
  ASSERT_THAT(DecodedWords(dic.Entries), ElementsAreArray(model));
  EXPECT_TRUE(dic.IsWord("anemone"));
  EXPECT_TRUE(dic.IsWord("Zyuganov"));
  EXPECT_FALSE(dic.IsWord("anemones's"));
  EXPECT_FALSE(dic.IsWord("anemonf"));

  for (const char* name : {"full.dic", "full.txt"}) {
    dic.SaveDicFile(dir.Path(name));
    TDic again(false, dir.Path(""));
    again.LoadDicFile(dir.Path(name));
    EXPECT_EQ(again.Entries.Text(), dic.Entries.Text()) << name;
    EXPECT_EQ(IndexText(again), IndexText(dic)) << name;
    EXPECT_TRUE(again.IsWord("anemone")) << name;
  }
}

}  // namespace
