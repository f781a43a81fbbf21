#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "search/Candidates.h"
#include "support/TempDir.h"
#include "toolkit/Errors.h"
#include "toolkit/Files.h"
#include "toolkit/Paths.h"
#include "toolkit/StringList.h"
#include "toolkit/Text.h"

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

std::vector<std::string> Items(const TStringList& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.emplace_back(list[i]);
  return items;
}

TEST(TStringList, SplitsLinesAsALoadDoes) {
  struct Case {
    std::string text;
    std::vector<std::string> items;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"\n", {""}},
      {"", {}},
      {std::string("ab\0cd\nef", 8), {"ab"}},
      {"\x80x\r\n\x83y", {"\x80x", "\x83y"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_THAT(Items(list), ElementsAreArray(c.items)) << c.text;
  }
}

// The loaders read in pieces: wherever the pieces end (inside CR LF, at a
// NUL, inside a line), the lines are those of the text split whole.
TEST(LineSplitter, PiecesSplitAsTheWholeText) {
  const std::string texts[] = {"a\r\nb\r\n", "ab\r\rcd\n\r\nef", std::string("ab\r\0\ncd", 7), "\r\n\r", "abc"};
  for (const std::string& text : texts) {
    TStringList whole;
    whole.SetText(text);
    for (std::size_t size = 1; size <= text.size(); ++size) {
      std::vector<std::string> lines;
      const auto take = [&lines](std::string_view line) { lines.emplace_back(line); };
      TLineSplitter splitter;
      for (std::size_t at = 0; at < text.size() && splitter.Feed(std::string_view(text).substr(at, size), take);)
        at += size;
      splitter.Finish(take);
      EXPECT_THAT(lines, ElementsAreArray(Items(whole))) << text << " in pieces of " << size;
    }
  }
}

TEST(TStringList, SavesCrLfAfterEveryItemAndLoadsItBack) {
  TempDir dir;
  TStringList list;
  for (const char* s : {"one", "", "three"}) list.Add(s);
  const std::string path = dir.Path("list.txt");
  list.SaveToFile(path);
  EXPECT_EQ(ReadFile(path), "one\r\n\r\nthree\r\n");

  TStringList loaded;
  loaded.Add("stale");
  loaded.LoadFromFile(path);
  EXPECT_THAT(Items(loaded), ElementsAreArray({"one", "", "three"}));
}

TEST(TStringList, SortsByUnsignedBytesAndKeepsRepeats) {
  TStringList list;
  for (const char* s : {"b", "\xE9", "ab", "a", "B", "ab"}) list.Add(s);
  list.Sort();
  EXPECT_THAT(Items(list), ElementsAreArray({"B", "a", "ab", "ab", "b", "\xE9"}));
}

TEST(TStringList, MissingFileRaisesAndKeepsTheItems) {
  TempDir dir;
  TStringList list;
  list.Add("kept");
  const std::string missing = dir.Path("missing.dic");
  try {
    list.LoadFromFile(missing);
    FAIL() << "no error";
  } catch (const EStreamError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". No such file or directory");
  }
  EXPECT_THAT(Items(list), ElementsAreArray({"kept"}));
}

TEST(Paths, ExistsDirectoryAndExtension) {
  TempDir dir;
  WriteFile(dir.Path("f.dic"), "x");
  EXPECT_TRUE(FileExists(dir.Path("f.dic")));
  EXPECT_FALSE(FileExists(dir.Path("")));  // a folder
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(dir.Path("nothing")));

  struct Case {
    const char* path;
    const char* dir;
    const char* ext;
  } cases[] = {
      {"/a/b/c.txt", "/a/b/", ".txt"},  {"c.TXT", "", ".TXT"},       {"/a.b/c", "/a.b/", ""},
      {"/a/b.tar.gz", "/a/", ".gz"},    {"/a/b/", "/a/b/", ""},      {"noext", "", ""},
      {".hidden", "", ".hidden"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.dir) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
  }
  EXPECT_EQ(IncludeTrailingPathDelimiter("/x"), "/x/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/x/"), "/x/");
}

TEST(Text, LowerCasings) {
  EXPECT_EQ(AsciiLowerCase("AbZ\xC9@["), "abz\xC9@[");
  EXPECT_EQ(AnsiLowerCase("AbZ\xC9\xD7\xDE\x8A\x9F"), "abz\xE9\xD7\xFE\x9A\xFF");
}

TEST(Text, UnicodeFoldsSeparatorMarksToEightBitText) {
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"don\u2019t", "don't"},     {u"\u2018a\u201Bb\u2032", "'a'b'"},
      {u"a\u2010b\u2011c\u2012d\u2013e\u2014f\u2015g\u2212h", "a-b-c-d-e-f-g-h"},
      {u"a\u00A0b\u2007c\u202Fd", "a b c d"},
      {u"wait\u2026", "wait..."},   {u"caf\u00E9 \u20AC5", "caf\xE9 \x80" "5"},
      {u"\u201Cq\u201D", "\x93q\x94"},
      {u"\u4E2D", "?"},             {u"\U0001F600!", "?!"},
      {std::u16string(1, char16_t(0xD800)) + u"x", "?x"},
      {u"\u0081\u008D\u0080", "\x81\x8D?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnicodeToAnsi(c.in), c.out);
    // The same text in UTF-8 folds the same way (a lone surrogate has no UTF-8 form).
    if (c.in[0] != 0xD800) {
      std::string utf8, ansi;
      std::u16string_view v = c.in;
      for (std::size_t i = 0; i < v.size(); ++i) {
        char32_t cp = v[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) cp = 0x10000 + ((cp - 0xD800) << 10) + (v[++i] - 0xDC00);
        if (cp < 0x80) utf8 += char(cp);
        else if (cp < 0x800) utf8 += {char(0xC0 | cp >> 6), char(0x80 | (cp & 0x3F))};
        else if (cp < 0x10000) utf8 += {char(0xE0 | cp >> 12), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
        else utf8 += {char(0xF0 | cp >> 18), char(0x80 | ((cp >> 12) & 0x3F)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
      }
      ASSERT_TRUE(Utf8ToAnsi(utf8, ansi));
      EXPECT_EQ(ansi, c.out);
    }
  }
}

TEST(Text, HiddenWordAcrossACurlyApostrophe) {
  // "... snow’t ..." hides "twons" reversed only once the apostrophe folds.
  const std::string passage = UnicodeToAnsi(u"sno\u2019wt");
  EXPECT_EQ(ExtractCandidates(passage, 5), std::vector<std::string>{"twons"});
}

TEST(Text, InvalidUtf8IsRefused) {
  std::string out = "untouched";
  for (const char* bad : {"\xFF", "a\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
    EXPECT_FALSE(Utf8ToAnsi(bad, out)) << bad;
    EXPECT_EQ(out, "untouched");
  }
}

TEST(Text, EveryByteHasItsOwnCharacter) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::u16string wide = AnsiToUnicode(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(std::set<char16_t>(wide.begin(), wide.end()).size(), 256u);
  EXPECT_EQ(wide[0x80], u'\u20AC');
  EXPECT_EQ(wide[0x81], u'\u0081');
  EXPECT_EQ(wide[0xE9], u'\u00E9');
  // Back to bytes: each survives, but for the marks that fold to a separator.
  const std::string folded = "\x85\x91\x92\x96\x97\xA0";
  for (int b = 0; b < 256; ++b) {
    if (folded.find(static_cast<char>(b)) != std::string::npos) continue;
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(byte)), byte) << b;
    std::string back;
    ASSERT_TRUE(Utf8ToAnsi(AnsiToUtf8(byte), back));
    EXPECT_EQ(back, byte) << b;
  }
}

}  // namespace
