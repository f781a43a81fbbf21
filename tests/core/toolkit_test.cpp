#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "search/Candidates.h"
#include "support/TempDir.h"
#include "toolkit/Errors.h"
#include "toolkit/Files.h"
#include "toolkit/Paths.h"
#include "toolkit/StringList.h"
#include "toolkit/Text.h"
#include "support/DicHelpers.h"
#include "support/Expect.h"

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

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
  EXPECT_THROW_WITH_MESSAGE(list.LoadFromFile(missing), EStreamError,
                            "Cannot open file \"" + missing + "\". No such file or directory");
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

// The environment variable for the scope, set or unset.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Paths, UserConfigDirFollowsTheEnvironment) {
  {
    EnvVar config("XDG_CONFIG_HOME", "/cfg/here");
    EnvVar home("HOME", "/home/u");
    EXPECT_EQ(UserConfigDir(), "/cfg/here/");
  }
  for (const char* config : {static_cast<const char*>(nullptr), "", "relative/cfg"}) {
    EnvVar unset("XDG_CONFIG_HOME", config);  // unset, empty or relative: ignored
    EnvVar home("HOME", "/home/u/");
    EXPECT_EQ(UserConfigDir(), "/home/u/.config/") << (config ? config : "unset");
  }
}

TEST(Paths, ForceDirectoriesMakesEveryMissingFolderForTheUser) {
  TempDir dir;
  const std::string deep = dir.Path("a/b/c/");
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_EQ(std::filesystem::status(dir.Path("a/b")).permissions(), std::filesystem::perms::owner_all);
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  WriteFile(dir.Path("file"), "x");
  EXPECT_FALSE(ForceDirectories(dir.Path("file")));
  EXPECT_FALSE(ForceDirectories(dir.Path("file/below")));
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

TEST(Text, EachByteKnowsWhereItCameFrom) {
  // "a…" then a line break, a surrogate pair and "b": the ellipsis is three
  // bytes of one unit, LF two bytes with crLf, the pair one byte of two units.
  const TAnsiText window = TAnsiText::FromUtf16(u"a\u2026\n\U0001F600b", true);
  EXPECT_EQ(window.Bytes(), "a...\r\n?b");
  const std::vector<std::pair<std::size_t, std::size_t>> units = {{0, 1}, {1, 2}, {1, 2}, {1, 2}, {2, 3},
                                                                  {2, 3}, {3, 5}, {5, 6}};
  for (std::size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(window.PlaceOf(i).Start, units[i].first) << i;
    EXPECT_EQ(window.PlaceOf(i).End, units[i].second) << i;
  }
  EXPECT_EQ(TAnsiText::FromUtf16(u"a\nb", false).Bytes(), "a\nb");

  // UTF-8 counts code points; bytes taken as they stand count bytes.
  bool wasUtf8 = false;
  const TAnsiText utf8 = TAnsiText::FromUtf8OrBytes("\xC3\xA9\xE2\x80\xA6x", wasUtf8);
  EXPECT_TRUE(wasUtf8);
  EXPECT_EQ(utf8.Bytes(), "\xE9...x");
  for (const auto& [offset, place] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {1, 1}, {3, 1}, {4, 2}})
    EXPECT_EQ(utf8.PlaceOf(offset).Start, place) << offset;
  const TAnsiText bytes = TAnsiText::FromUtf8OrBytes("\xFF\xE2\x80\xA6", wasUtf8);
  EXPECT_FALSE(wasUtf8);
  EXPECT_EQ(bytes.Bytes(), "\xFF\xE2\x80\xA6");
  EXPECT_EQ(bytes.PlaceOf(3).Start, 3u);
}

}  // namespace
