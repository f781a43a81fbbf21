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
  ExpectCases(
      {"find", "-d", words},
      {
          {"capitals looked up and listed lower-cased", {"-n", "3"}, "xx God is", "dog\n"},
          {"repeats kept, in the order of the runs", {"-n", "3"}, "god cat god", "dog\ndog\n"},
          {"digits and marks keep a run out", {"-n", "3"}, "g0d go!d g\xC2\264d", ""},
          {"accented letters fold, and the word is shown as looked up", {"-n", "3"}, "g\xC3\263d G\323D", "dog\ndog\n"},
          {"a run longer than every word", {"-n", "10"}, "enomenaxxxxxxx", ""},
          {"range", {"-n", "2-3"}, "si dog", "2\tis\n3\tgod\n"},
          {"forward",
           {"-n", "3", "--forward"},
           "god cat god",
           "reverse\tdog\nreverse\tdog\nforward\tgod\nforward\tcat\nforward\tgod\n"},
          {"where", {"-n", "3", "--where"}, "xx God is", "dog\t1:4-1:6\n"},
          {"where, across a line break", {"-n", "3", "--where"}, "xG\r\nod", "dog\t1:2-2:2\n"},
      });
}

// "A régal feast" hides lager: the run "lagér" is looked up, and shown, with
// its accented letter folded; list shows the run as it stands.
TEST(CliFind, AccentedLettersFoldInTheLookup) {
  TempDir dir;
  const std::string words = dir.Path("words.txt");
  WriteFile(words, "lager\nregal\n");
  const std::string passage = "A r\xC3\xA9gal feast";
  ExpectSuccess(RunCli({"find", "-n", "5", "--where", "-d", words}, passage), "lager\t1:3-1:7\n");
  ExpectSuccess(RunCli({"find", "-n", "5", "--forward", "-d", words}, passage), "reverse\tlager\nforward\tregal\n");
  EXPECT_THAT(Lines(RunCli({"list", "-n", "5"}, passage).Out), Contains("lag\xC3\xA9r"));
  // A letter that Windows-1252 cannot hold is read without its marks.
  ExpectSuccess(RunCli({"find", "-n", "5", "--where", "-d", words}, "A r\xC4\x93gal feast"), "lager\t1:3-1:7\n");
}

// The default puzzle, however its file is written, hides anemone in
// "phenomenally", and --where points at it.
TEST(CliFind, ThePuzzleInEveryEncodingFindsAnemone) {
  TempDir dir;
  const std::string words = dir.Path("words.txt");
  WriteFile(words, "anemone\n");
  const std::string line = "You don\xE2\x80\x99t need to be phenomenally smart";
  const auto utf16 = [](const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  const std::string ascii = "You don't need to be phenomenally smart";
  struct {
    const char* name;
    std::string input;
    std::string where;
  } cases[] = {
      {"UTF-8", line, "1:24-1:30"},
      {"an invalid byte first", "\xFF" + line, "1:25-1:31"},
      {"UTF-16 little-endian", utf16(ascii, false), "1:24-1:30"},
      {"UTF-16 big-endian", utf16(ascii, true), "1:24-1:30"},
      {"a soft hyphen inside the word", "You don't need to be pheno\xC2\255menally smart", "1:24-1:31"},
      {"a zero-width space inside the word", "You don't need to be phen\xE2\x80\x8Bomenally smart", "1:24-1:31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSuccess(RunCli({"find", "-d", words, "--where"}, c.input), "anemone\t" + c.where + "\n");
  }
}

// "t? Neve" hides event, and only when the question mark goes.
constexpr const char* kAcrossAMark = "Competition rising in cost? Never!";

TEST(CliFind, AllPunctuationOnRequest) {
  TempDir dir;
  const std::string words = dir.Path("words.txt");
  WriteFile(words, "event\nnever\ntab\n");
  ExpectCases(
      {"find", "-d", words},
      {
          {"without -p the question mark keeps event out", {"-n", "5"}, kAcrossAMark, ""},
          {"-p: found across the question mark", {"-n", "5", "-p"}, kAcrossAMark, "event\n"},
          {"where: the letters of \"t? Neve\"", {"-n", "5", "-p", "--where"}, kAcrossAMark, "event\t1:26-1:32\n"},
          {"forward", {"-n", "5", "--all-punctuation", "--forward"}, kAcrossAMark, "reverse\tevent\nforward\tnever\n"},
          {"forward with where",
           {"-n", "5", "-p", "--forward", "--where"},
           kAcrossAMark,
           "reverse\tevent\t1:26-1:32\nforward\tnever\t1:29-1:33\n"},
          {"a range", {"-n", "3-5", "-p"}, "(b)\ta\"t\"!", "3\ttab\n"},
          {"the same range without -p: the tab and marks stay", {"-n", "3-5"}, "(b)\ta\"t\"!", ""},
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
  WriteFile(dir.Path("damaged.dic"), "\200bee\r\n\200ant\r\n");
  const std::string program = dir.Path("tarnwise-cli");  // no Full.Dic beside it
  std::filesystem::copy_file(CliPath(), program);
  struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"missing", {"-d", dir.Path("none.dic")}, "Dictionary file " + dir.Path("none.dic") + " not found\n"},
      {"damaged",
       {"-d", dir.Path("damaged.dic"), "-"},
       "Dictionary file " + dir.Path("damaged.dic") + " is damaged at line 2\n"},
      {"the large dictionary, missing", {}, "Dictionary file " + dir.Path("Full.Dic") + " not found\n"},
      {"the lexicon, missing",
       {"--rank", "--lexicon", dir.Path("none"), "-d", dir.Path("damaged.dic")},
       "no lexicon in " + dir.Path("none") + " (install wordnet-base, or set WNSEARCHDIR)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"20",    "/bin/sh", "-c",  "f=$1; shift; exec \"$0\" \"$@\" <>\"$f\"",
                                     program, fifo,      "find"};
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
    return RunCli(TCliCall{
        {"find", "-n", "3"}, "xx God is", program, {}, dir.Path(""), {"XDG_CONFIG_HOME=" + dir.Path("config")}});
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
  const TCliRun run = RunCli(
      TCliCall{{"find", TestDataPath("default-puzzle.txt")}, "", {}, {}, {}, {"XDG_CONFIG_HOME=" + config.Path("")}});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "anemone\n");

  const auto find = [&](std::vector<std::string> args) {
    return RunCli(TCliCall{std::move(args), kAcrossAMark, {}, {}, {}, {"XDG_CONFIG_HOME=" + config.Path("")}});
  };
  EXPECT_THAT(Lines(find({"find", "-p", "-n", "5"}).Out), Contains("event"));
  EXPECT_THAT(Lines(find({"find", "-n", "5"}).Out), ::testing::Not(Contains("event")));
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
