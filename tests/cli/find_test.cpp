// tarnwise-cli find: the runs that the dictionary holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "UDict/UDict.h"
#include "cli/RunCli.h"
#include "search/Candidates.h"
#include "search/ValidWords.h"
#include "support/TempDir.h"

using ::testing::Contains;

namespace {

constexpr const char* kWordList = "/usr/share/dict/american-english";

TEST(CliFind, ValidWordsOfThePassage) {
  TempDir dir;
  const std::string words = dir.Path("words.txt");
  WriteFile(words, "dog god cat\r\nIS anemone\r\n");
  ExpectCases({"find", "-d", words}, {
      {"capitals looked up and listed lower-cased", {"-n", "3"}, "xx God is", "dog\n"},
      {"repeats kept, in the order of the runs", {"-n", "3"}, "god cat god", "dog\ndog\n"},
      {"digits, marks and accented letters keep a run out", {"-n", "3"}, "g0d go!d g\xC3\xB3" "d", ""},
      {"a run longer than every word", {"-n", "10"}, "enomenaxxxxxxx", ""},
      {"range", {"-n", "2-3"}, "si dog", "2\tis\n3\tgod\n"},
      {"forward", {"-n", "3", "--forward"}, "god cat god",
       "reverse\tdog\nreverse\tdog\nforward\tgod\nforward\tcat\nforward\tgod\n"},
      {"where", {"-n", "3", "--where"}, "xx God is", "dog\t1:4-1:6\n"},
      {"where, across a line break", {"-n", "3", "--where"}, "xG\r\nod", "dog\t1:2-2:2\n"},
  });
}

TEST(CliFind, MissingDictionaryIsAnError) {
  TempDir dir;
  const std::string missing = dir.Path("none.dic");
  TCliRun run = RunCli({"find", "-d", missing}, "some passage");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "tarnwise-cli: Dictionary file " + missing + " not found\n");
  EXPECT_EQ(run.Out, "");

  // An empty name is a name, not the default dictionary: nobody is asked.
  run = RunCli({"find", "-d", ""}, "some passage");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "tarnwise-cli: Dictionary file  not found\n");
}

// The dictionary is loaded before the passage is read: standard input here
// never ends (a FIFO that the program holds open for writing too, so that a
// read of it waits for ever), and each command must end at once with the
// dictionary's error. A command that read first is stopped by the timeout.
TEST(CliFind, TheDictionaryIsCheckedBeforeThePassageIsRead) {
  TempDir dir;
  const std::string fifo = dir.Path("endless");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteFile(dir.Path("damaged.dic"), "\x80" "bee\r\n\x80" "ant\r\n");
  const std::string program = dir.Path("tarnwise-cli");  // no Full.Dic beside it
  std::filesystem::copy_file(CliPath(), program);
  struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"missing", {"-d", dir.Path("none.dic")}, "Dictionary file " + dir.Path("none.dic") + " not found\n"},
      {"damaged", {"-d", dir.Path("damaged.dic"), "-"},
       "Dictionary file " + dir.Path("damaged.dic") + " is damaged at line 2\n"},
      {"the large dictionary, missing", {}, "Dictionary file " + dir.Path("Full.Dic") + " not found\n"},
      {"the lexicon, missing", {"--rank", "--lexicon", dir.Path("none"), "-d", dir.Path("damaged.dic")},
       "no lexicon in " + dir.Path("none") + " (install wordnet-base, or set WNSEARCHDIR)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"20", "/bin/sh", "-c", "f=$1; shift; exec \"$0\" \"$@\" <>\"$f\"", program,
                                     fifo, "find"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TCliRun run =
        RunCli(TCliCall{args, "", "/usr/bin/timeout", {}, {}, {"XDG_CONFIG_HOME=" + dir.Path("config")}});
    EXPECT_EQ(run.Status, 1) << "124: the command waited for its passage";
    EXPECT_EQ(run.Err, "tarnwise-cli: " + c.err);
    EXPECT_EQ(run.Out, "");
  }
}

// Without -d, the large dictionary is found as the window finds it: through
// "Dic.ini" (beside the program, or in the user's folder in a build that keeps
// it there), or "Full.Dic" beside the program. The program is copied to a
// folder of its own to have a "beside" to fill.
TEST(CliFind, LargeDictionaryBesideTheProgram) {
  TempDir dir;
  const std::string program = dir.Path("tarnwise-cli");
  std::filesystem::copy_file(CliPath(), program);
#ifdef TARNWISE_USER_SETTINGS
  const std::string ini = dir.Path("config/tarnwise/Dic.ini");
  std::filesystem::create_directories(dir.Path("config/tarnwise"));
  // Beside the program it is not looked at.
  WriteFile(dir.Path("Dic.ini"), "[Files]\r\nLarge Dictionary=" + dir.Path("gone.dic") + "\r\n");
#else
  const std::string ini = dir.Path("Dic.ini");
#endif
  const auto find = [&] {
    return RunCli(TCliCall{{"find", "-n", "3"}, "xx God is", program, {}, dir.Path(""),
                           {"XDG_CONFIG_HOME=" + dir.Path("config")}});
  };

  TCliRun run = find();
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "tarnwise-cli: Dictionary file " + dir.Path("Full.Dic") + " not found\n");
  EXPECT_FALSE(std::filesystem::exists(ini)) << "nobody was asked, so nothing is written";

  WriteFile(dir.Path("Full.Dic"), "dog\r\n");
  run = find();
  EXPECT_EQ(run.Out, "dog\n");
  EXPECT_EQ(run.Status, 0);

  WriteFile(dir.Path("other.txt"), "sid\r\n");
  WriteFile(ini, "[Files]\r\nLarge Dictionary=" + dir.Path("other.txt") + "\r\n");
  run = find();
  EXPECT_EQ(run.Out, "sid\n");
  EXPECT_EQ(run.Status, 0);

  WriteFile(ini, "[Files]\r\nLarge Dictionary=" + dir.Path("gone.dic") + "\r\n");
  run = find();
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "tarnwise-cli: Dictionary file " + dir.Path("gone.dic") + " not found\n");
}

#ifdef TARNWISE_SHIPPED_DIC
// The built program stands beside the shipped Full.Dic, as when installed:
// find solves the default puzzle with no dictionary named.
TEST(CliFind, DefaultPuzzleWithTheShippedDictionary) {
  ASSERT_EQ(std::filesystem::path(TARNWISE_SHIPPED_DIC).parent_path(), std::filesystem::path(CliPath()).parent_path());
  TempDir config;
  const TCliRun run = RunCli(TCliCall{{"find", TestDataPath("default-puzzle.txt")}, "", {}, {}, {},
                                      {"XDG_CONFIG_HOME=" + config.Path("")}});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "anemone\n");
}
#endif

// The default puzzle against Debian's word list, coded with the program's
// own convert: anemone is found, and every length gives what the window's
// filter gives.
TEST(CliFind, DefaultPuzzleWithTheWordList) {
  if (!std::filesystem::exists(kWordList)) GTEST_SKIP() << kWordList << " is not installed";
  TempDir dir;
  const std::string coded = dir.Path("Full.Dic");
  const TCliRun convert = RunCli({"dic", "convert", kWordList, coded});
  ASSERT_EQ(convert.Status, 0) << convert.Err;

  const std::string puzzle = TestDataPath("default-puzzle.txt");
  const TCliRun run = RunCli({"find", "-d", coded, puzzle});
  EXPECT_EQ(run.Status, 0);
  EXPECT_THAT(Lines(run.Out), Contains("anemone"));

  TDic dic(false);
  dic.LoadDicFile(coded);
  ASSERT_TRUE(dic.Loaded);
  const std::string passage = ReadFile(puzzle);
  std::string expected;
  for (int n = 2; n <= 10; ++n)
    for (const std::string& w : FilterValidWords(ExtractCandidates(passage, n), dic))
      expected += std::to_string(n) + "\t" + w + "\n";
  EXPECT_EQ(RunCli({"find", "-n", "2-10", "-d", coded, puzzle}).Out, expected);
}

}  // namespace
