// The rarity table: read only when whole and of the lexicon's database,
// made again otherwise, and kept in the user's cache.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lexicon/Lexicon.h"
#include "search/Ranking.h"
#include "search/RarityTable.h"
#include "support/LexiconFixture.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> LinesOf(const TStringList& table) {
  std::vector<std::string> lines;
  for (std::int64_t i = 0; i < table.Count(); ++i) lines.emplace_back(table[i]);
  return lines;
}

std::string TextOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The lines with their last line made to fit them again: what a table
// that lies, rather than one damaged by chance, holds.
std::vector<std::string> Sealed(std::vector<std::string> lines) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    for (const char c : lines[i] + "\n") hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  char check[32];
  std::snprintf(check, sizeof check, "check %016llx", static_cast<unsigned long long>(hash));
  lines.back() = check;
  return lines;
}

class RarityTableTest : public ::testing::Test {
 protected:
  RarityTableTest() : lexicon_((WriteLexicon(dir_.Path(""), SmallLexicon()), dir_.Path(""))) {}

  // The form lines are lines 4 to the one before the last.
  std::vector<std::string> Good() { return LinesOf(MakeRarityTable(lexicon_)); }

  // Whether a table of these bytes is read, and that the ranking over it
  // scores as over the table made afresh when it is not.
  bool Accepted(const std::string& bytes) {
    WriteFile(dir_.Path("test.rarity"), bytes);
    TRarityTable table;
    const bool read = table.Read(dir_.Path("test.rarity"), lexicon_.Signature());
    if (!read) {
      TRanking ranking(lexicon_, dir_.Path("test.rarity"));
      for (const char* form : {"flower", "canvas", "marine", "a", "zzz"})
        EXPECT_DOUBLE_EQ(ranking.Rarity(form), reference_.Rarity(form)) << form;
    }
    return read;
  }

  TempDir dir_;
  TLexicon lexicon_;
  TRanking reference_{lexicon_};
};

TEST_F(RarityTableTest, AWholeTableIsReadAndACutOneIsMadeAgain) {
  const std::vector<std::string> good = Good();
  ASSERT_EQ(good[0], "tarnwise rarity 2");
  ASSERT_EQ(good[2], "glosses 11");
  ASSERT_EQ(good[3], "forms " + std::to_string(good.size() - 5));
  const std::string text = TextOf(good);
  EXPECT_TRUE(Accepted(text));
  // Cut anywhere: after the header, at any line end, inside any number.
  // Only the line breaks after the last line may go.
  for (std::size_t cut = 0; cut < text.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(Accepted(text.substr(0, cut)), cut >= text.size() - 2);
  }
}

TEST_F(RarityTableTest, ATableThatLiesIsMadeAgain) {
  const std::vector<std::string> good = Good();
  const std::size_t form = 5, last = good.size() - 2;
  struct TCase {
    const char* Name;
    std::function<void(std::vector<std::string>&)> Change;
  };
  const std::vector<TCase> cases = {
      {"another database", [](auto& l) { l[1] = "signature 1 2 3 4"; }},
      {"the former version", [](auto& l) { l[0] = "tarnwise rarity 1"; }},
      {"no glosses", [](auto& l) { l[2] = "glosses 0"; }},
      {"a count above the glosses", [&](auto& l) { l[form] = l[form].substr(0, l[form].find(' ')) + " 12"; }},
      {"a count of none", [&](auto& l) { l[form] = l[form].substr(0, l[form].find(' ')) + " 0"; }},
      {"a count with a sign", [&](auto& l) { l[form] = l[form].substr(0, l[form].find(' ')) + " +1"; }},
      {"a count with a leading zero", [&](auto& l) { l[form] = l[form].substr(0, l[form].find(' ')) + " 01"; }},
      {"a count of ten digits", [&](auto& l) { l[form] = l[form].substr(0, l[form].find(' ')) + " 1000000000"; }},
      {"two lines swapped", [&](auto& l) { std::swap(l[form], l[last]); }},
      {"a line twice", [&](auto& l) { l[form + 1] = l[form]; }},
      {"a line without its count", [&](auto& l) { l[form] = l[form].substr(0, l[form].find(' ')); }},
      {"a line without its form", [&](auto& l) { l[form] = l[form].substr(l[form].find(' ')); }},
      {"a form line fewer than counted", [&](auto& l) { l.erase(l.begin() + static_cast<long>(form)); }},
      {"a form line more than counted", [&](auto& l) { l.insert(l.end() - 1, "zzzzzz 1"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> lines = good;
    c.Change(lines);
    EXPECT_FALSE(Accepted(TextOf(Sealed(lines))));
  }
  // Numbers changed without the last line made to fit: every one is
  // caught, also where the count stays in bounds.
  for (const auto& [at, line] : std::vector<std::pair<std::size_t, std::string>>{
           {2, "glosses 999999999"}, {2, "glosses 12"}, {form, good[form].substr(0, good[form].find(' ')) + " 2"}}) {
    SCOPED_TRACE(line);
    std::vector<std::string> lines = good;
    lines[at] = line;
    EXPECT_FALSE(Accepted(TextOf(lines)));
  }
  // A NUL, which a list of lines would take for the end of the text.
  std::string text = TextOf(good);
  text.insert(text.find("\r\n", text.size() / 2), std::string(1, '\0') + "\r\nzz 1");
  EXPECT_FALSE(Accepted(text));
  EXPECT_TRUE(Accepted(TextOf(Sealed(good))));
}

TEST_F(RarityTableTest, ALargerFileIsRefusedByItsSizeBeforeItIsRead) {
  std::vector<std::string> lines = Good();
  std::vector<std::string> big(lines.begin(), lines.begin() + 4);
  char form[32];
  for (int i = 0; big.size() * 12 <= kMaxRarityFile; ++i) {
    std::snprintf(form, sizeof form, "f%07d 1", i);
    big.push_back(form);
  }
  big[3] = "forms " + std::to_string(big.size() - 4);
  big.push_back("check");
  big = Sealed(big);
  TStringList list;
  for (const std::string& line : big) list.Add(line);
  EXPECT_TRUE(TRarityTable().Take(list, lexicon_.Signature()));
  EXPECT_FALSE(Accepted(TextOf(big)));
}

TEST_F(RarityTableTest, MadeOnceIntoTheCacheAndReadFromThereAfter) {
  const std::string signature = lexicon_.Signature();
  const std::string cache = dir_.Path("cache/tarnwise/");
  const std::string cached = RarityCacheFile(cache, signature);
  EXPECT_EQ(RarityCacheFile(cache, "1 2 3 4"), cache + "Lexicon-1-2-3-4.rarity");
  // Made, and kept where the next run finds it; the folders made on the way.
  TRarityTable made;
  made.Load(lexicon_, dir_.Path("missing.rarity"), cache);
  EXPECT_EQ(made.Glosses(), 11);
  ASSERT_TRUE(TRarityTable().Read(cached, signature));
  struct stat st {};
  ASSERT_EQ(::stat(cache.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Read from there: a table of the same database with other counts shows
  // which one was taken.
  std::vector<std::string> other = Good();
  other[2] = "glosses 20";
  WriteFile(cached, TextOf(Sealed(other)));
  std::vector<std::string> elsewhere = Good();
  elsewhere[1] = "signature 1 2 3 4";
  WriteFile(dir_.Path("elsewhere.rarity"), TextOf(Sealed(elsewhere)));
  for (const char* beside : {"missing.rarity", "elsewhere.rarity"}) {
    SCOPED_TRACE(beside);
    TRarityTable table;
    table.Load(lexicon_, dir_.Path(beside), cache);
    EXPECT_EQ(table.Glosses(), 20);
  }
  // A whole table beside the program comes first, and the cache is left.
  other[2] = "glosses 30";
  WriteFile(dir_.Path("beside.rarity"), TextOf(Sealed(other)));
  {
    TRarityTable table;
    table.Load(lexicon_, dir_.Path("beside.rarity"), cache);
    EXPECT_EQ(table.Glosses(), 30);
    ASSERT_TRUE(table.Read(cached, signature));
    EXPECT_EQ(table.Glosses(), 20);
  }
  // A damaged cache is made again.
  WriteFile(cached, TextOf(Good()).substr(0, 40));
  {
    TRarityTable table;
    table.Load(lexicon_, "", cache);
    EXPECT_EQ(table.Glosses(), 11);
    EXPECT_EQ(ReadFile(cached), TextOf(Good()));
  }
  // One that cannot be written costs only the time.
  WriteFile(dir_.Path("file"), "not a folder");
  for (const std::string& unwritable : {dir_.Path("file/tarnwise/"), dir_.Path("file/")}) {
    TRarityTable table;
    table.Load(lexicon_, "", unwritable);
    EXPECT_EQ(table.Glosses(), 11);
    EXPECT_DOUBLE_EQ(table.Rarity("flower"), reference_.Rarity("flower"));
  }
}

}  // namespace
