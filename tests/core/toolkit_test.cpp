/*
 * Checks the string list, the line splitter, the file reader and its mapping, and the path
 * helpers, mostly against files in a temporary folder. The list's own split of a whole text is the
 * standard that the splitter's pieces are held to. Work that needs a process of its own, to
 * measure peak memory or to die by a signal, runs in a child. The item limit and the environment
 * variables are state of the whole process, so scoped objects set them for a block.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "support/Child.h"
#include "support/DicHelpers.h"
#include "support/Expect.h"
#include "support/TempDir.h"
#include "toolkit/Errors.h"
#include "toolkit/Files.h"
#include "toolkit/Paths.h"
#include "toolkit/StringList.h"

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// LF, CR and CR LF each end one line, so "a\n\r\nb" has one empty line and not two. A last break
// starts no further item, and a NUL ends the text: "ab\0cd\nef" gives "ab" alone.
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
// A regular file is read into room of its size: the buffer does not double
// at the end of the file. (Memory figures mean nothing under the address
// sanitizer, which keeps memory of its own for every byte.)
TEST(TFileReader, ARegularFileIsReadIntoRoomOfItsSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "memory figures mean nothing under AddressSanitizer";
#endif
  constexpr std::size_t kSize = 64 << 20;
  TempDir dir;
  WriteFile(dir.Path("big.txt"), std::string(kSize, 'x'));
  // The child's peak is measured apart from the test program's, and the string written above is
  // already freed when it starts.
  const ChildResult r = RunInChild({}, [&] {
    TFileReader file;
    if (const int error = file.Open(dir.Path("big.txt"), TFileReader::TKind::Any)) return std::to_string(error);
    // Text already in the buffer must stay in front of what is read, so the result is two bytes
    // longer than the file.
    std::string text = "ab";
    if (const int error = file.ReadAll(text)) return std::to_string(error);
    return std::to_string(text.size()) + (text.substr(0, 3) == "abx" && text.back() == 'x' ? " ok" : " wrong");
  });
  EXPECT_EQ(r.output, std::to_string(kSize + 2) + " ok");
  // The bound is 80 + 24 = 104 MiB. Moving a full 64 MiB buffer into a larger one would touch
  // both, at least 128 MiB.
  EXPECT_LT(r.maxRssKiB * 1024.0, 1.25 * kSize + (24 << 20));
}

// A mapped file that another program cuts: its lost pages read as zeros, the
// mapping says it changed, and nothing crashes. A bus error that is no
// mapping's still ends the process.
TEST(TFileMapping, AFileCutWhileItIsMappedReadsAsZerosAndIsChanged) {
  TempDir dir;
  const std::string path = dir.Path("cut.txt");
  const std::size_t size = 5 * 4096 + 100;
  // The cuts leave nothing, part of the first 4096 bytes, exactly those, all but one byte, and the
  // whole file; the last is the control that must not count as changed.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{10}, std::size_t{4096}, size - 1, size}) {
    WriteFile(path, std::string(size, 'x'));
    TFileReader file;
    ASSERT_EQ(file.Open(path, TFileReader::TKind::Any), 0);
    TFileMapping mapping;
    ASSERT_TRUE(file.MapInto(mapping));
    // The mapping has to work on after its file is closed.
    file.Close();
    EXPECT_FALSE(mapping.Changed());
    std::filesystem::resize_file(path, cut);
    const std::string_view bytes = mapping.Bytes();
    // Counting reads each byte, and so touches the lost pages before Changed is asked again.
    const auto xs = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), 'x'));
    const auto zeros = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\0'));
    EXPECT_EQ(xs + zeros, size) << cut;
    // What lies before the cut must still be there; past it, either an x or a zero is accepted.
    EXPECT_GE(xs, cut) << cut;
    EXPECT_EQ(mapping.Changed(), cut < size) << cut;
  }
  // Each exit in the block has status 0, which a death test does not accept as a death, so a
  // failed setup cannot pass for one. The read goes through a volatile pointer to keep it from
  // being optimised away, and a mapping of the reader's kind is alive meanwhile, so its handling
  // of bus errors must let this one through.
  EXPECT_DEATH(
      {
        WriteFile(path, std::string(4096, 'x'));
        TFileReader file;
        TFileMapping mapping;
        if (file.Open(path, TFileReader::TKind::Any) != 0 || !file.MapInto(mapping)) std::exit(0);
        void* other = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, ::open(path.c_str(), O_RDONLY), 0);
        std::filesystem::resize_file(path, 0);
        std::exit(static_cast<const volatile char*>(other)[0] == 'x' ? 0 : 0);
      },
      "");
}

TEST(LineSplitter, PiecesSplitAsTheWholeText) {
  const std::string texts[] = {"a\r\nb\r\n", "ab\r\rcd\n\r\nef", std::string("ab\r\0\ncd", 7), "\r\n\r", "abc"};
  for (const std::string& text : texts) {
    TStringList whole;
    whole.SetText(text);
    for (std::size_t size = 1; size <= text.size(); ++size) {
      std::vector<std::string> lines;
      const auto take = [&lines](std::string_view line) { lines.emplace_back(line); };
      TLineSplitter splitter;
      // In pieces of two, "a\r\nb\r\n" arrives as "a\r", "\nb", "\r\n", with the first CR LF cut
      // in half. The loop ends early once Feed returns false.
      for (std::size_t at = 0; at < text.size() && splitter.Feed(std::string_view(text).substr(at, size), take);)
        at += size;
      // Finish hands over a last line that no break ended, such as "abc".
      splitter.Finish(take);
      EXPECT_THAT(lines, ElementsAreArray(Items(whole))) << text << " in pieces of " << size;
    }
  }
}

// A list taken whole from its bytes and ends; ends that do not describe the
// bytes are refused and the list keeps what it held.
TEST(TStringList, AdoptsBytesAndEndsOrRefusesThem) {
  const auto bytes = [](std::string_view text) { return TStringList::TBytes(text.begin(), text.end()); };
  TStringList list;
  // Each end is the offset just past its item, so two equal ends make an empty item: "ant" is 0 to
  // 3, "" is 3 to 3, "bee" is 3 to 6.
  list.Adopt(bytes("antbeecat"), {3, 3, 6, 9});
  EXPECT_THAT(Items(list), testing::ElementsAre("ant", "", "bee", "cat"));
  const uint64_t version = list.Version();
  // Over three bytes, these ends go backwards, stop short, run past the bytes, or leave bytes that
  // belong to no item.
  for (const TStringList::TEnds& ends : {TStringList::TEnds{3, 2}, {1, 2}, {1, 4}, {}})
    EXPECT_THROW(list.Adopt(bytes("abc"), ends), std::length_error) << ends.size();
  EXPECT_THAT(Items(list), testing::ElementsAre("ant", "", "bee", "cat"));
  EXPECT_EQ(list.Version(), version);
  // No bytes with no ends is a valid empty list, and adopting it counts as a change of version.
  list.Adopt({}, {});
  EXPECT_EQ(list.Count(), 0);
  EXPECT_NE(list.Version(), version);
}

TEST(TStringList, SavesCrLfAfterEveryItemAndLoadsItBack) {
  TempDir dir;
  TStringList list;
  for (const char* s : {"one", "", "three"}) list.Add(s);
  const std::string path = dir.Path("list.txt");
  list.SaveToFile(path);
  EXPECT_EQ(ReadFile(path), "one\r\n\r\nthree\r\n");

  TStringList loaded;
  // Loading replaces the items and does not add to them, so this one must be gone.
  loaded.Add("stale");
  loaded.LoadFromFile(path);
  EXPECT_THAT(Items(loaded), ElementsAreArray({"one", "", "three"}));
}

// As a signed char, \xE9 would be negative and sort first; as a byte it comes last. Capitals come
// before small letters.
TEST(TStringList, SortsByUnsignedBytesAndKeepsRepeats) {
  TStringList list;
  for (const char* s : {"b", "\xE9", "ab", "a", "B", "ab"}) list.Add(s);
  list.Sort();
  EXPECT_THAT(Items(list), ElementsAreArray({"B", "a", "ab", "ab", "b", "\xE9"}));
}

// A list holds at most 2^31 - 1 items, so that its counts and positions fit
// the 32-bit fields built over it; counted in 64 bits, no count wraps. Seen
// under a lower limit, since 2^31 items take gigabytes.
TEST(TStringList, RefusesAnItemPastItsLimit) {
  static_assert(TStringList::kMaxCount == INT32_MAX);
  static_assert(std::is_same_v<decltype(TStringList().Count()), std::int64_t>);
  EXPECT_EQ(TStringList::MaxCount(), INT32_MAX);
  TStringList list;
  {
    // The limit holds for lists in this block, and the refused item must leave the three before it
    // untouched.
    const TStringListLimitForTesting limit(3);
    for (const char* s : {"a", "", "c"}) list.Add(s);
    try {
      list.Add("d");
      FAIL() << "added";
    } catch (const std::length_error& e) {
      EXPECT_EQ(std::string(e.what()), "String list holds more than 3 items");
    }
    EXPECT_THAT(Items(list), ElementsAreArray({"a", "", "c"}));
    TStringList lines;
    EXPECT_THROW(lines.SetText("1\n2\n3\n4"), std::length_error);
  }
  // With the limit's scope over, the same list takes its fourth item.
  list.Add("d");
  EXPECT_EQ(list.Count(), 4);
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
      {"/a/b/c.txt", "/a/b/", ".txt"}, {"c.TXT", "", ".TXT"}, {"/a.b/c", "/a.b/", ""},    {"/a/b.tar.gz", "/a/", ".gz"},
      {"/a/b/", "/a/b/", ""},          {"noext", "", ""},     {".hidden", "", ".hidden"},
  };
  // The folder part keeps its slash, and the extension runs from the last dot after the last
  // slash: "/a.b/c" has none, while ".hidden" is all extension.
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
    // The old value is copied because setenv may overwrite the storage that getenv points to.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Kept as a bare pointer, so the name must outlive the object; the literals used here do.
  const char* name_;
  // Empty when the variable was unset, which the destructor restores differently from a variable
  // set to "".
  std::optional<std::string> old_;
};

TEST(Paths, TheUsersFoldersFollowTheEnvironment) {
  struct TCase {
    const char* Variable;
    std::string (*Dir)();
    const char* InHome;
  };
  for (const TCase& c : {TCase{"XDG_CONFIG_HOME", UserConfigDir, "/home/u/.config/"},
                         TCase{"XDG_CACHE_HOME", UserCacheDir, "/home/u/.cache/"}}) {
    SCOPED_TRACE(c.Variable);
    {
      EnvVar set(c.Variable, "/set/here");
      EnvVar home("HOME", "/home/u");
      EXPECT_EQ(c.Dir(), "/set/here/");
    }
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
      EnvVar unset(c.Variable, value);  // unset, empty or relative: ignored
      // HOME ends in a slash here, and the result must not double it.
      EnvVar home("HOME", "/home/u/");
      EXPECT_EQ(c.Dir(), c.InHome) << (value ? value : "unset");
    }
  }
}

TEST(Paths, ForceDirectoriesMakesEveryMissingFolderForTheUser) {
  TempDir dir;
  const std::string deep = dir.Path("a/b/c/");
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  // A folder made on the way must also be closed to group and others, not just the last one.
  EXPECT_EQ(std::filesystem::status(dir.Path("a/b")).permissions(), std::filesystem::perms::owner_all);
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  WriteFile(dir.Path("file"), "x");
  EXPECT_FALSE(ForceDirectories(dir.Path("file")));
  EXPECT_FALSE(ForceDirectories(dir.Path("file/below")));
}

}  // namespace
