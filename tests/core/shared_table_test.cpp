#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "toolkit/SharedTable.h"

// Threads add overlapping keys, some one at a time and some a batch at a
// time, copies of the same text among them: each text is held once, found
// by any copy of it, and nothing else is found.
TEST(TSharedSet, KeysAddedOnManyThreadsAreHeldOnceEach) {
  constexpr int kThreads = 8, kKeys = 20000;
  std::vector<std::vector<std::string>> texts(kThreads);
  for (int t = 0; t < kThreads; ++t)
    for (int k = t * kKeys / 2; k < t * kKeys / 2 + kKeys; ++k) texts[t].push_back("key" + std::to_string(k));
  TSharedSet<std::string_view> set;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        TSharedSet<std::string_view>::TBatch batch(set);
        for (std::size_t i = 0; i < texts[t].size(); ++i) {
          if (t % 2 == 0) set.Insert(texts[t][i]);
          else batch.Insert(texts[t][i]);
        }
        batch.Flush();
      });
  }
  std::map<std::string, int> held;
  set.ForEach([&](std::string_view key) { ++held[std::string(key)]; });
  const int distinct = kKeys / 2 * (kThreads + 1);
  EXPECT_EQ(held.size(), static_cast<std::size_t>(distinct));
  for (const auto& [text, times] : held) EXPECT_EQ(times, 1) << text;
  for (int k = 0; k < distinct; ++k) {
    const std::string text = "key" + std::to_string(k);
    const std::string_view* found = set.Find(std::string_view(text));
    ASSERT_NE(found, nullptr) << text;
    EXPECT_EQ(*found, text);
  }
  EXPECT_EQ(set.Find(std::string_view("key" + std::to_string(distinct))), nullptr);
  EXPECT_EQ(set.Find(std::string_view("")), nullptr);
  EXPECT_EQ(TSharedSet<std::string_view>().Find(std::string_view("key1")), nullptr);
}

// Threads ask for the same keys at once, numbers whose hash is the number
// itself among them: each key has one value, the one every thread was
// given, at the address it was given at however much the table grew after.
TEST(TSharedTable, EachKeyHasOneValueThatStaysPut) {
  constexpr int kThreads = 8;
  constexpr std::uint64_t kKeys = 30000;
  TSharedTable<std::uint64_t, std::string> table;
  std::vector<std::vector<const std::string*>> given(kThreads, std::vector<const std::string*>(kKeys));
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (std::uint64_t k = 0; k < kKeys; ++k) {
          // Keys 64 apart, each thread from its own start.
          const std::uint64_t key = ((k + t * kKeys / kThreads) % kKeys) << 6;
          given[t][key >> 6] = &table.Get(key, [&] { return "value " + std::to_string(key); });
        }
      });
  }
  for (std::uint64_t k = 0; k < kKeys; ++k) {
    const std::string& value = table.Get(k << 6, [] { return std::string("made again"); });
    EXPECT_EQ(value, "value " + std::to_string(k << 6));
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(given[t][k], &value);
  }
  TSharedTable<std::string, int, TStringViewHash> byText;
  byText.Get(std::string("word"), [] { return 1; });
  EXPECT_EQ(byText.Get(std::string_view("word"), [] { return 2; }), 1);
  EXPECT_EQ(byText.Get(std::string_view("other"), [] { return 3; }), 3);
}
