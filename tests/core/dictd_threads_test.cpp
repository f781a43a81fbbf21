// Many threads reading one dictzip database at once: its chunks are
// inflated a piece at a time and shared, more of them asked for than are
// kept, and every definition reads as it does on one thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lexicon/Dictd.h"
#include "support/DictdFixture.h"
#include "support/TempDir.h"

namespace {

TEST(DictdThreads, DefinitionsReadAtOnceAsOneByOne) {
  // Definitions of many lengths, a few spanning several chunks; the
  // headwords sort as dictd sorts them.
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 400; ++i) {
    std::string text = "word" + std::to_string(1000 + i) + " \\\\, n.\n";
    for (int j = 0; j < 1 + i % 37; ++j) text += "   sense " + std::to_string(i * 7 + j) + " of it.\n";
    entries.emplace_back("word" + std::to_string(1000 + i), std::move(text));
  }
  const TDictdFixture fixture = MakeDictd(entries);
  TempDir dir;
  const std::string index = dir.Path("many.index"), data = dir.Path("many.dict.dz");
  WriteFile(index, fixture.Index);
  // Chunks of 512 bytes: some 150 of them, each asked for by several words.
  WriteFile(data, MakeDictzip(fixture.Text, 512));
  TDictdDatabase db(index, data);
  db.LoadAll();
  constexpr int kThreads = 8;
  std::vector<std::vector<std::string>> read(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        // Each thread in its own order: some forward from their own start,
        // some backward, so that they meet in every chunk at every place.
        const std::size_t n = entries.size();
        std::vector<std::string> texts(n);
        for (std::size_t k = 0; k < n; ++k) {
          const std::size_t i = t % 2 ? (t * 53 + k) % n : (n - 1 - (t * 31 + k) % n);
          std::string text;
          for (const TDictdEntry& e : db.Lookup(entries[i].first)) text += e.Text;
          texts[i] = std::move(text);
        }
        read[t] = std::move(texts);
      });
  }
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(read[t].size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(read[t][i], entries[i].second) << entries[i].first;
  }
}

}  // namespace
