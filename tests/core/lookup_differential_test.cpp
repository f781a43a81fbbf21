// FindWord takes a faster route where a letter group is in order; it must
// leave exactly what the plain walk leaves: the result, the marks, the cursor
// and the range, for any entries and any target.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "UDict/UDict.h"
#include "search/ValidWords.h"
#include "support/TempDir.h"

namespace {

struct Snapshot {
  bool found;
  bool mark40, mark20, mark10;
  int32_t curIndex;
  std::string curWord, prevWord;
  unsigned char rangeFirst, rangeLast, startLetter;
  uint8_t rangeMinLen, rangeMaxLen, startMinLen;
  bool operator==(const Snapshot&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
  return os << "found=" << s.found << " marks=" << s.mark40 << s.mark20 << s.mark10 << " cur=" << s.curIndex
            << " curWord=" << s.curWord << " prevWord=" << s.prevWord << " start=" << int(s.startLetter) << "/"
            << int(s.startMinLen);
}

Snapshot Lookup(TDic& dic, const std::string& target, bool byWalk, bool marksBefore) {
  Snapshot s{};
  s.mark40 = s.mark20 = s.mark10 = marksBefore;
  s.found = byWalk ? dic.FindWordByWalk(target, s.mark40, s.mark20, s.mark10)
                   : dic.FindWord(target, s.mark40, s.mark20, s.mark10);
  s.curIndex = dic.CurIndex;
  s.curWord = dic.CurWord;
  s.prevWord = dic.PrevWord;
  s.rangeFirst = dic.RangeFirst;
  s.rangeLast = dic.RangeLast;
  s.startLetter = dic.StartLetter;
  s.rangeMinLen = dic.RangeMinLen;
  s.rangeMaxLen = dic.RangeMaxLen;
  s.startMinLen = dic.StartMinLen;
  return s;
}

std::string RandomWord(std::mt19937& rng, const std::string& letters, std::size_t maxLength) {
  std::string w(1 + rng() % maxLength, 'a');
  for (char& c : w) c = letters[rng() % letters.size()];
  return w;
}

// A dictionary of random words with random marks; each letter group sorted,
// unless spoiled is set, in which case some groups are disturbed.
void Fill(TDic& dic, std::mt19937& rng, bool spoiled) {
  std::vector<std::string> words;
  const int count = 1 + static_cast<int>(rng() % 300);
  for (int i = 0; i < count; ++i) {
    std::string w = RandomWord(rng, "abcdez", 1 + rng() % 20);
    if (rng() % 40 == 0) w = "internationalization" + RandomWord(rng, "ab", 4);  // long shared prefixes
    if (rng() % 60 == 0) w = std::string(250 + rng() % 10, 'b');                 // near and past 255 letters
    words.push_back(w);
    if (rng() % 10 == 0) words.push_back(w);  // repeats
  }
  std::sort(words.begin(), words.end());
  if (spoiled) {
    for (int k = 0; k < 3; ++k) {
      const std::size_t a = rng() % words.size(), b = rng() % words.size();
      std::swap(words[a], words[b]);
    }
    if (rng() % 2) words.insert(words.begin() + rng() % words.size(), "Zebra");
    if (rng() % 3 == 0) words.insert(words.begin() + rng() % words.size(), "");
    if (rng() % 4 == 0) words.insert(words.begin() + rng() % words.size(), std::string("ab\0c", 4));
  }
  std::string prev;
  dic.Entries.Clear();
  for (const std::string& w : words) {
    dic.Entries.Add(EncodeEntry(prev, w, rng() % 2, rng() % 2, rng() % 2));
    prev = w;
  }
  if (spoiled && rng() % 3 == 0) dic.Entries.Add("");  // an item with no header
  if (rng() % 4) dic.BuildLetterIndex();               // otherwise the first lookup builds it
}

std::vector<std::string> Targets(TDic& dic, std::mt19937& rng) {
  std::vector<std::string> targets;
  bool m;
  std::string w;
  dic.SetRange('a', 1, 'z', 255);
  while (dic.GetNextWord(w, m, m, m)) {
    targets.push_back(w);
    std::string changed = w;
    changed.back() = changed.back() == 'a' ? 'z' : static_cast<char>(changed.back() - 1);
    targets.push_back(changed);
    targets.push_back(w + "a");
    std::string capital = w;
    capital.back() = static_cast<char>(capital.back() - 32);  // looked up lower-cased
    targets.push_back(capital);
    if (w.size() > 1) targets.push_back(w.substr(0, w.size() - 1));
  }
  for (int i = 0; i < 200; ++i) targets.push_back(RandomWord(rng, "abcdefyz", 1 + rng() % 22));
  for (const char* odd : {"A", "Abc", "aBc", "dE", "{ab", "`a", "1ab", "\xE9t\xE9", "a'b", "zz", "z", "y", "f"})
    targets.push_back(odd);
  targets.push_back(std::string(256, 'b'));
  targets.push_back(std::string(257, 'b'));
  targets.push_back("b" + std::string(258, 'a'));
  targets.push_back(std::string("ab\0c", 4));
  return targets;
}

TEST(FindWord, GivesExactlyWhatTheWalkGives) {
  std::mt19937 rng(20261222);
  int fastLookups = 0;
  for (int round = 0; round < 300; ++round) {
    const bool spoiled = round % 3 == 2;
    TDic fast(round % 5 == 0, "/nonexistent/"), walk(fast.SkipWordCheck, "/nonexistent/");
    Fill(fast, rng, spoiled);
    walk.Entries = fast.Entries;
    walk.LetterIndex = fast.LetterIndex;
    walk.IndexStale = fast.IndexStale;
    walk.MaxWordLen = fast.MaxWordLen;
    TDic probe = fast;
    const auto targets = Targets(probe, rng);
    for (const std::string& target : targets) {
      const bool marks = rng() % 2;
      const Snapshot a = Lookup(fast, target, false, marks);
      const Snapshot b = Lookup(walk, target, true, marks);
      ASSERT_EQ(a, b) << "round " << round << " target " << target;
      ASSERT_EQ(fast.Contains(target), b.found) << "round " << round << " target " << target;
      fastLookups += a.found;
    }
    // Entries changed after lookups: the faster route must notice.
    fast.Entries.Add(EncodeEntry("", "zzz", true, false, true));
    walk.Entries = fast.Entries;
    for (const char* target : {"zzz", "zz", "a"})
      ASSERT_EQ(Lookup(fast, target, false, false), Lookup(walk, target, true, false)) << target;
  }
  EXPECT_GT(fastLookups, 1000);  // the rounds did find words
}

// A list large enough that the lookup structures are built on several
// threads, letter groups of very different sizes, some of them out of order
// or holding a zero byte or an outsized word: every lookup still gives what
// the walk gives.
TEST(FindWord, GivesWhatTheWalkGivesWhenBuiltOnThreads) {
  std::mt19937 rng(99);
  std::vector<std::string> words;
  for (int i = 0; i < 90000; ++i) {
    // Skewed first letters, so that a few groups hold most words.
    std::string w = RandomWord(rng, "abcdefghijklmnopqrstuvwxyz", 14);
    if (rng() % 3 == 0) w[0] = "sscp"[rng() % 4];
    words.push_back(w);
  }
  for (int i = 0; i < 40; ++i) words.push_back("q" + std::string(250 + rng() % 60, 'u'));  // past 255 letters
  std::sort(words.begin(), words.end());
  std::array<std::ptrdiff_t, 26> starts;
  for (int letter = 0; letter < 26; ++letter)
    starts[letter] = std::lower_bound(words.begin(), words.end(), std::string(1, 'a' + letter)) - words.begin();
  // A word out of order in 'm', and a zero byte in 't' (inserted first, so
  // that the place in 'm' stays); their lookups take the walk.
  const std::ptrdiff_t outOfOrder = (starts['m' - 'a'] + starts['n' - 'a']) / 2;
  const std::ptrdiff_t zeroByte = (starts['t' - 'a'] + starts['u' - 'a']) / 2 + 1;
  words.insert(words.begin() + zeroByte - 1, std::string("tu\0v", 4));
  words.insert(words.begin() + outOfOrder, "mzzzzz");
  std::string prev;
  TDic fast(false, "/nonexistent/");
  for (const std::string& w : words) {
    fast.Entries.Add(EncodeEntry(prev, w, rng() % 2, rng() % 2, rng() % 2));
    prev = w;
  }
  fast.BuildLetterIndex();
  TDic walk = fast;

  // Words drawn at random, and every word near the spoiled places and near
  // the ends of each group.
  std::vector<std::size_t> near;
  const auto addNear = [&](std::ptrdiff_t at, std::ptrdiff_t before, std::ptrdiff_t after) {
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(0, at - before); i < std::min(std::ssize(words), at + after); ++i)
      near.push_back(static_cast<std::size_t>(i));
  };
  addNear(outOfOrder, 40, 400);  // the walk stops at "mzzzzz" for the words of six letters after it
  addNear(zeroByte, 40, 40);
  for (const std::ptrdiff_t start : starts) addNear(start, 3, 3);
  for (int i = 0; i < 1500; ++i) near.push_back(rng() % words.size());
  std::vector<std::string> targets;
  for (const std::size_t at : near) {
    const std::string& w = words[at];
    targets.push_back(w);
    std::string changed = w;
    changed.back() = changed.back() == 'a' ? 'z' : static_cast<char>(changed.back() - 1);
    targets.push_back(changed);
    targets.push_back(w + "e");
    targets.push_back(RandomWord(rng, "abcdefghijklmnopqrstuvwxyz", 14));
  }
  int found = 0;
  for (const std::string& target : targets) {
    const Snapshot a = Lookup(fast, target, false, false);
    const Snapshot b = Lookup(walk, target, true, false);
    ASSERT_EQ(a, b) << target;
    ASSERT_EQ(fast.Contains(target), b.found) << target;
    found += a.found;
  }
  EXPECT_GT(found, 2000);
}

}  // namespace

// The filter answers each candidate quickly, and leaves the dictionary as
// asking IsWord of each candidate in turn would.
TEST(FilterValidWords, LeavesTheDictionaryAsLookupsOneByOneWould) {
  std::mt19937 rng(7);
  for (int round = 0; round < 100; ++round) {
    TDic quick(false, "/nonexistent/");
    Fill(quick, rng, round % 3 == 2);
    quick.BuildLetterIndex();
    TDic slow = quick;
    std::vector<std::string> candidates;
    for (int i = 0; i < 50; ++i) candidates.push_back(RandomWord(rng, "abcdeABz1", 1 + rng() % 8));
    std::vector<std::string> expected;
    for (const std::string& c : candidates) {
      std::string w = c;
      for (char& ch : w) ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
      if (slow.IsValidWord(w) && slow.IsWord(w)) expected.push_back(w);
    }
    EXPECT_EQ(FilterValidWords(candidates, quick), expected);
    EXPECT_EQ(quick.CurIndex, slow.CurIndex);
    EXPECT_EQ(quick.CurWord, slow.CurWord);
    EXPECT_EQ(quick.PrevWord, slow.PrevWord);
    EXPECT_EQ(quick.StartLetter, slow.StartLetter);
    EXPECT_EQ(quick.StartMinLen, slow.StartMinLen);
    EXPECT_EQ(quick.SavedRange, slow.SavedRange);
  }
}

// Over a cleaned text, the filter finds the same words at the runs they came
// from, and leaves the dictionary the same way.
TEST(FindValidRuns, MatchesTheFilterOverTheRuns) {
  std::mt19937 rng(11);
  for (int round = 0; round < 50; ++round) {
    TDic byRuns(round % 4 == 0, "/nonexistent/");
    Fill(byRuns, rng, round % 3 == 2);
    byRuns.BuildLetterIndex();
    TDic byList = byRuns;
    const std::string clean = RandomWord(rng, "abcdeAz1", 200);
    const int n = 1 + static_cast<int>(rng() % 6);
    std::vector<std::string> runs;
    for (std::size_t i = 0; i + n <= clean.size(); ++i) runs.push_back(clean.substr(i, n));
    const std::vector<std::string> expected = FilterValidWords(runs, byList);
    std::vector<std::string> found;
    for (const std::size_t start : FindValidRuns(clean, n, byRuns)) {
      std::string w = clean.substr(start, n);
      for (char& ch : w) ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
      found.push_back(w);
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(byRuns.CurIndex, byList.CurIndex);
    EXPECT_EQ(byRuns.CurWord, byList.CurWord);
    EXPECT_EQ(byRuns.PrevWord, byList.PrevWord);
    EXPECT_EQ(byRuns.StartLetter, byList.StartLetter);
    EXPECT_EQ(byRuns.SavedRange, byList.SavedRange);
  }
}

// A probe answers every run as IsWord answers the run as a string, for every
// length it was made for, on dictionaries in order and out of it, and
// leaves the dictionary's cursor and range where they were.
TEST(TRunProbe, AnswersAsIsWordDoes) {
  std::mt19937 rng(13);
  std::size_t found = 0;
  for (int round = 0; round < 200; ++round) {
    TDic dic(round % 5 == 0, "/nonexistent/");
    Fill(dic, rng, round % 3 == 2);
    TDic reference = dic;
    bool m;
    std::string w;
    dic.SetRange('c', 2, 'd', 5);
    dic.GetNextWord(w, m, m, m);
    const TDic before = dic;
    std::vector<std::string> runs = Targets(reference, rng);
    const std::size_t minLength = 1 + rng() % 6, maxLength = minLength + rng() % 16;
    for (int i = 0; i < 300; ++i) runs.push_back(RandomWord(rng, "abcdeABZz1'\xE9", maxLength));
    const TRunProbe probe(dic, minLength, maxLength);
    EXPECT_EQ(dic.CurIndex, before.CurIndex);
    EXPECT_EQ(dic.CurWord, before.CurWord);
    EXPECT_EQ(dic.PrevWord, before.PrevWord);
    EXPECT_EQ(dic.RangeFirst, before.RangeFirst);
    EXPECT_EQ(dic.RangeMaxLen, before.RangeMaxLen);
    EXPECT_EQ(dic.StartLetter, before.StartLetter);
    EXPECT_EQ(dic.SavedRange, before.SavedRange);
    for (const std::string& run : runs) {
      if (run.size() < minLength || run.size() > maxLength) continue;
      const bool expected = reference.IsWord(run);
      ASSERT_EQ(probe.Contains(run.data(), run.size()), expected) << "round " << round << " run " << run;
      found += expected;
    }
    // FindWords over a text of the runs and bytes that are no letters gives
    // the runs that Contains takes, read either way.
    std::string text;
    for (std::size_t i = 0; i < runs.size() && text.size() < 2000; ++i) text += runs[i] + (i % 7 ? "" : "'");
    for (std::size_t n = minLength; n <= maxLength && n <= text.size(); ++n)
      for (const bool backwards : {false, true}) {
        const std::size_t count = text.size() - n + 1 - (n < text.size() ? rng() % 3 : 0);
        std::vector<std::size_t> expected, starts = {12345};
        for (std::size_t j = 0; j < count; ++j) {
          std::string run = text.substr(j, n);
          if (backwards) std::reverse(run.begin(), run.end());
          if (probe.Contains(run.data(), n)) expected.push_back(j);
        }
        probe.FindWords(text.data(), count, n, backwards, starts);
        ASSERT_EQ(starts.front(), 12345u);
        starts.erase(starts.begin());
        ASSERT_EQ(starts, expected) << "round " << round << " length " << n << " backwards " << backwards;
      }
  }
  EXPECT_GT(found, 500u);
}

// Every string of letters of the shortest lengths, and the words of a real
// list of every length, with capitals; of the list as made, and as a coded
// load gives it back, whose probe reads the entries a stretch at a time.
TEST(TRunProbe, AnswersEveryShortRunAndEveryWord) {
  TDic dic(false, "/nonexistent/");
  std::vector<std::string> words;
  std::mt19937 rng(5);
  // Enough words for the probe to decode the letter groups on several threads.
  for (int i = 0; i < 60000; ++i) words.push_back(RandomWord(rng, "abcdefghijklmnopqrstuvwxyz", 12));
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  std::string prev;
  for (const std::string& word : words) {
    dic.Entries.Add(EncodeEntry(prev, word, false, false, false));
    prev = word;
  }
  dic.BuildLetterIndex();
  TDic reference = dic;
  const TempDir dir;
  dic.SaveDicFile(dir.Path("words.dic"));
  TDic loaded(false, dir.Path(""));
  loaded.LoadDicFile(dir.Path("words.dic"));
  for (TDic* asked : {&dic, &loaded}) {
    for (const auto& [minLength, maxLength] : {std::pair<std::size_t, std::size_t>{1, 12}, {7, 7}, {9, 12}}) {
      SCOPED_TRACE((asked == &dic ? "made, " : "loaded, ") + std::to_string(minLength) + "-" +
                   std::to_string(maxLength));
      const TRunProbe probe(*asked, minLength, maxLength);
      std::string run;
      for (std::size_t n = std::max<std::size_t>(minLength, 1); n <= 3 && n <= maxLength; ++n) {
        run.assign(n, 'a');
        for (;;) {
          ASSERT_EQ(probe.Contains(run.data(), n), reference.IsWord(run)) << run;
          std::size_t i = n;
          while (i > 0 && run[i - 1] == 'z') run[--i] = 'a';
          if (i == 0) break;
          ++run[i - 1];
        }
      }
      for (std::string word : words) {
        if (word.size() < minLength || word.size() > maxLength) continue;
        ASSERT_TRUE(probe.Contains(word.data(), word.size())) << word;
        word[0] = static_cast<char>(word[0] - 32);
        ASSERT_TRUE(probe.Contains(word.data(), word.size())) << word;
        word.back() = word.back() == 'z' ? '{' : static_cast<char>(word.back() + 1);
        ASSERT_EQ(probe.Contains(word.data(), word.size()), reference.IsWord(word)) << word;
      }
    }
  }
}
