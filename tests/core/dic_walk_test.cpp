// The letter index and the range walk over coded entries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "UDict/UDict.h"
#include "support/DicHelpers.h"
#include "support/TempDir.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// A dictionary holding the words, coded in the order given, indexed.
std::unique_ptr<TDic> DicOf(const std::vector<std::string>& words) {
  static TempDir dir;  // no Dic.ini and no default files
  auto dic = std::make_unique<TDic>(false, dir.Path(""));
  dic->Entries = CodedEntries(words);
  dic->BuildLetterIndex();
  return dic;
}

std::array<int32_t, 27> Slots(std::initializer_list<std::pair<char, int32_t>> from) {
  // Each pair sets its letter's slot and every slot after it.
  std::array<int32_t, 27> slots{};
  for (auto [letter, value] : from)
    for (int c = letter; c <= '{'; ++c) slots[c - 'a'] = value;
  return slots;
}

TEST(LetterIndex, WorkedExample) {
  auto dic = DicOf({"an", "and", "ant", "bee", "been", "cab"});
  EXPECT_THAT(Items(dic->Entries), ElementsAre("\200an", "\202d", "\202t", "\200bee", "\203n", "\200cab"));
  EXPECT_EQ(dic->LetterIndex, Slots({{'a', 0}, {'b', 3}, {'c', 5}, {'d', 6}}));
  EXPECT_EQ(dic->MaxWordLen, 4);
  EXPECT_EQ(dic->EntryCount, 6);
  EXPECT_EQ(dic->Mark40Count + dic->Mark20Count + dic->Mark10Count, 0);
  EXPECT_FALSE(dic->IndexStale);
}

TEST(LetterIndex, LettersWithoutWordsShareTheNextSlot) {
  auto dic = DicOf({"an", "cab"});
  EXPECT_EQ(dic->LetterIndex, Slots({{'a', 0}, {'b', 1}, {'d', 2}}));
  EXPECT_THAT(Walk(*dic, 'b', 1, 'b', 10), IsEmpty());
}

TEST(LetterIndex, EmptyListAndMarkCounts) {
  auto empty = DicOf({});
  EXPECT_EQ(empty->LetterIndex, Slots({{'a', -1}, {'b', 0}}));
  EXPECT_EQ(empty->MaxWordLen, 0);
  EXPECT_THAT(Walk(*empty, 'a', 0, 'z', 255), IsEmpty());

  auto marked = DicOf({});
  marked->Entries.Add("\320dog");    // 40 and 10
  marked->Entries.Add("\242t");      // 20: dot
  marked->Entries.Add("\360zebra");  // all three
  marked->BuildLetterIndex();
  EXPECT_EQ(marked->Mark40Count, 2);
  EXPECT_EQ(marked->Mark20Count, 2);
  EXPECT_EQ(marked->Mark10Count, 2);
  EXPECT_EQ(marked->MaxWordLen, 5);
  EXPECT_EQ(marked->LetterIndex, Slots({{'a', 0}, {'e', 2}, {'{', 3}}));
}

TEST(RangeWalk, DeliversTheRangeInListOrder) {
  auto dic = DicOf({"an", "and", "ant", "bee", "been", "cab"});
  struct Case {
    unsigned char first;
    uint8_t minLen;
    unsigned char last;
    uint8_t maxLen;
    std::vector<std::string> words;
  } cases[] = {
      {'a', 3, 'a', 3, {"and", "ant"}},
      {'b', 1, 'c', 10, {"bee", "been", "cab"}},
      {'a', 1, 'z', 4, {"an", "and", "ant", "bee", "been", "cab"}},
      {'c', 1, 'c', 255, {"cab"}},  // the last letter group is walked to its end
      {'c', 1, 'a', 255, {}},       // first after last
      {'a', 4, 'z', 3, {}},         // minimum above maximum
      {'d', 1, 'z', 255, {}},       // past the last group
  };
  for (const Case& c : cases)
    EXPECT_THAT(Walk(*dic, c.first, c.minLen, c.last, c.maxLen), ElementsAreArray(c.words))
        << c.first << int(c.minLen) << c.last << int(c.maxLen);
}

TEST(RangeWalk, StartsWhereTheLetterBeginsAndHandsOutMarks) {
  auto dic = DicOf({});
  dic->Entries.Add("\200cat");
  dic->Entries.Add("\303ch");  // catch, Mark40
  dic->Entries.Add("\200dog");
  dic->BuildLetterIndex();
  dic->SetRange('c', 5, 'c', 5);
  EXPECT_EQ(dic->CurIndex, -1);
  EXPECT_EQ(dic->StartLetter, 'c');
  EXPECT_EQ(dic->StartMinLen, 5);
  std::string word = "before";
  bool m40 = false, m20 = true, m10 = true;
  ASSERT_TRUE(dic->GetNextWord(word, m40, m20, m10));
  EXPECT_EQ(word, "catch");
  EXPECT_TRUE(m40);
  EXPECT_FALSE(m20);
  EXPECT_FALSE(m10);
  // At the end the caller's word stays; the walk stops at d's slot.
  EXPECT_FALSE(dic->GetNextWord(word, m40, m20, m10));
  EXPECT_EQ(word, "catch");
  EXPECT_EQ(dic->CurIndex, 2);
  EXPECT_FALSE(dic->GetNextWord(word, m40, m20, m10));
}

TEST(RangeWalk, NonLetterBoundsGiveAnEmptyWalkAndKeepTheRange) {
  auto dic = DicOf({"an", "bee"});
  dic->SetRange('a', 1, 'b', 9);
  for (unsigned char bad : std::string("1{`AZ\xE9\0", 7)) {
    dic->SetRange(bad, 2, 'z', 3);
    EXPECT_EQ(dic->CurIndex, 2);
    EXPECT_EQ(dic->RangeFirst, 'a');
    EXPECT_EQ(dic->RangeLast, 'b');
    EXPECT_EQ(dic->RangeMinLen, 1);
    EXPECT_EQ(dic->RangeMaxLen, 9);
    std::string word = "kept";
    bool m = false;
    EXPECT_FALSE(dic->GetNextWord(word, m, m, m));
    EXPECT_EQ(word, "kept");
    dic->SetRange('a', 1, bad, 9);
    EXPECT_FALSE(dic->GetNextWord(word, m, m, m));
  }
}

TEST(RangeWalk, BuildsAStaleIndexFirst) {
  TempDir dir;
  TDic dic(false, dir.Path(""));
  dic.Entries = CodedEntries({"ant", "bee"});
  ASSERT_TRUE(dic.IndexStale);
  EXPECT_THAT(Walk(dic, 'b', 1, 'b', 9), ElementsAre("bee"));
  EXPECT_FALSE(dic.IndexStale);
}

TEST(RangeWalk, WordsOver255LettersAreNeverDelivered) {
  const std::string longWord(256, 'q');
  auto dic = DicOf({"q", longWord});
  EXPECT_EQ(dic->MaxWordLen, 256);
  EXPECT_THAT(Walk(*dic, 'q', 0, 'q', 255), ElementsAre("q"));
  EXPECT_THAT(Walk(*dic, 'q', 0, 'q', 0), IsEmpty());  // 256 as a byte is 0
}

TEST(RangeWalk, SaveAndRestoreKeepTheBoundsOnly) {
  auto dic = DicOf({"an", "and"});
  dic->SetRange('a', 2, 'b', 7);
  dic->SaveRange();
  dic->SetRange('c', 1, 'd', 3);
  dic->RestoreRange();
  EXPECT_EQ(dic->RangeFirst, 'a');
  EXPECT_EQ(dic->RangeLast, 'b');
  EXPECT_EQ(dic->RangeMinLen, 2);
  EXPECT_EQ(dic->RangeMaxLen, 7);
}

// Entries put in by hand may break every rule; the walk and the build must
// still read nothing outside an entry or the slots (the sanitizer build
// checks this) and deliver only what the rules give.
TEST(RangeWalk, OddEntriesAreWalkedSafely) {
  auto dic = DicOf({});
  for (const char* entry : {"", "\x80", "\217x", "\200Zed", "\200\377ff", "\005raw", "\200apt", "\200{", "\200bat"})
    dic->Entries.Add(entry);
  dic->BuildLetterIndex();
  for (int32_t slot : dic->LetterIndex) {
    EXPECT_GE(slot, 0);
    EXPECT_LE(slot, dic->Entries.Count());
  }
  // Whatever the entries, a walk delivers only words of its letters.
  for (unsigned char first = 'a'; first <= 'z'; ++first) {
    for (unsigned char last = first; last <= 'z'; ++last) {
      for (const std::string& word : Walk(*dic, first, 0, last, 255)) {
        ASSERT_FALSE(word.empty()) << first << last;
        EXPECT_GE(static_cast<unsigned char>(word[0]), first) << word;
        EXPECT_LE(static_cast<unsigned char>(word[0]), last) << word;
      }
    }
  }
}

// Over a sound list, every walk of letters first to last and lengths minLen to
// maxLen gives the words of the sorted set that it covers, in order.
TEST(RangeWalk, EveryLetterRangeMatchesTheSortedSet) {
  const std::set<std::string> model = {"a",    "an",   "and",  "ant",   "apt",   "bat",   "bee",  "been",
                                       "cab",  "cat",  "dog",  "emu",   "hive",  "ink",   "jam",  "mango",
                                       "moon", "oak",  "pear", "quart", "queen", "ruby",  "sea",  "tea",
                                       "ugly", "vine", "wax",  "xenon", "yak",   "zebra", "zone", "zoological"};
  auto dic = DicOf(std::vector<std::string>(model.begin(), model.end()));
  const std::pair<uint8_t, uint8_t> lengths[] = {{0, 255}, {3, 3}, {2, 4}, {5, 255}};
  int walks = 0;
  for (unsigned char first = 'a'; first <= 'z'; ++first) {
    for (unsigned char last = first; last <= 'z'; ++last) {
      for (const auto& [minLen, maxLen] : lengths) {
        std::vector<std::string> expected;
        for (const std::string& w : model)
          if (static_cast<unsigned char>(w[0]) >= first && static_cast<unsigned char>(w[0]) <= last &&
              w.size() >= minLen && w.size() <= maxLen)
            expected.push_back(w);
        EXPECT_EQ(Walk(*dic, first, minLen, last, maxLen), expected)
            << first << "-" << last << " " << int(minLen) << "-" << int(maxLen);
        ++walks;
      }
    }
  }
  EXPECT_EQ(walks, 351 * 4);
}

}  // namespace
