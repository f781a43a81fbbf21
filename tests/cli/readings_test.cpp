// tarnwise-cli find and list by the other readings: --reading.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "cli/RunCli.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;

namespace {

// Runs the command-line program on sample passages and compares its output and exit status with
// text worked out by hand or derived from a second run. Before each test the fixture writes a
// nine-word dictionary into its own temporary folder, and the find runs that should succeed are
// given it with -d. The list runs take no dictionary, so one test can use list's output as the
// reference for find.
class CliReadings : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(words, "aster\nbeta\nevil\nlive\nnap\npan\ntan\ntea\ncat\n"); }
  TempDir dir;
  // Members are initialised in declaration order, so dir has to stay above words, whose
  // initialiser calls it.
  const std::string words = dir.Path("words.txt");
};

TEST_F(CliReadings, FindByEachReading) {
  // In the first case the letters run on over the space and the line end: from l at 1:8, every
  // second letter gives i at 1:10, v at 2:1 and e at 2:3, and the same places backwards give evil.
  // With several readings each line starts with its reading, and a length range puts the length
  // next.
  ExpectCases({"find", "-d", words},
              {
                  {"alternate, both ways, with every letter's place",
                   {"-n", "4", "--reading", "alternate", "--where"},
                   "Wicked loin\nveer",
                   "live\t1:8,1:10,2:1,2:3\nevil\t2:3,2:1,1:10,1:8\n"},
                  {"alternate, odd letters", {"-n", "4", "--reading", "alternate"}, "Beef tea, oddly", "beta\n"},
                  {"initials, both ways",
                   {"-n", "3", "--reading", "initials", "--where"},
                   "Need a pick (3)",
                   "nap\t1:1,1:6,1:8\npan\t1:8,1:6,1:1\n"},
                  {"finals", {"-n", "3", "--reading", "finals"}, "At last bet the sofa (3)", "tea\n"},
                  {"forward alone, with no prefix and the span",
                   {"-n", "5", "--reading", "forward", "--where"},
                   "the last, eroded",
                   "aster\t1:6-1:12\n"},
                  {"hidden alone is the default search", {"-n", "3", "--reading", "hidden"}, "xx tac", "cat\n"},
                  {"several, comma-joined: each line names its reading, the readings in order",
                   {"-n", "3", "--reading", "initials,hidden"},
                   "Tired and nervous tac",
                   "hidden\tcat\ninitials\ttan\n"},
                  {"repeated, with a range",
                   {"-n", "3-4", "--reading", "finals", "--reading", "alternate"},
                   "bet the sofa beef tea",
                   "alternate\t4\tbeta\nfinals\t3\ttea\n"},
              });
}

TEST_F(CliReadings, AnyReadsEveryWay) {
  const TCliRun run =
      RunCli({"find", "-d", words, "-n", "3", "--reading", "any"}, "Tired and nervous tac bet the sofa");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_THAT(run.Out, HasSubstr("hidden\tcat\n"));
  EXPECT_THAT(run.Out, HasSubstr("initials\ttan\n"));
  EXPECT_THAT(run.Out, HasSubstr("finals\ttea\n"));
  // The readings come in their order.
  EXPECT_LT(run.Out.find("hidden\t"), run.Out.find("initials\t"));
  // A missing label makes find return npos, the largest size, so a lost finals line would pass
  // here; the HasSubstr check above is what catches it.
  EXPECT_LT(run.Out.find("initials\t"), run.Out.find("finals\t"));
}

TEST_F(CliReadings, ListShowsEveryRunAsItStands) {
  // The apostrophe does not start a new word: C'd gives only its C at 1:4, so the initials are A,
  // C, e, and each pair is printed forwards, then backwards.
  ExpectSuccess(RunCli({"list", "-n", "2", "--reading", "initials", "--where"}, "Ab C'd e"),
                "AC\t1:1,1:4\nCA\t1:4,1:1\nCe\t1:4,1:8\neC\t1:8,1:4\n");
  // Each é is two bytes but counts as one letter. The run éué reads the same both ways and is
  // still printed twice, since list does not drop duplicates.
  ExpectSuccess(RunCli({"list", "-n", "3", "--reading", "alternate"}, "r\xC3\xA9sum\xC3\xA9"),
                "rsm\nmsr\n\xC3\xA9u\xC3\xA9\n\xC3\xA9u\xC3\xA9\n");
}

TEST_F(CliReadings, ThreadsAndPiecesGiveOneOutput) {
  std::string passage;
  for (int i = 0; i < 20000; ++i) passage += "Wicked loin veer, need a pick; at last bet the sofa.\n";
  const TCliRun one =
      RunCli({"find", "-d", words, "-n", "3-4", "--reading", "any", "--where", "--threads", "1"}, passage);
  ASSERT_EQ(one.Status, 0) << one.Err;
  // Makes sure the comparison below covers a large output, not two nearly empty ones.
  EXPECT_GT(one.Out.size(), 1000000u);
  const TCliRun many =
      RunCli({"find", "-d", words, "-n", "3-4", "--reading", "any", "--where", "--threads", "7"}, passage);
  EXPECT_EQ(many.Out, one.Out);
}

// find's probe reads each line of a reading in one rolling pass each way and
// puts the runs back in the reading's order: its lines are list's (every
// run), lower-cased, of the runs that are words, in the same order, on one
// thread or several, each part of the steps cut where it falls.
TEST_F(CliReadings, FindGivesTheRunsOfListThatAreWords) {
  const std::vector<std::string> list = {"ant",  "are",  "ate", "bat", "beta", "cat", "ear", "eat", "era",
                                         "evil", "live", "nap", "pan", "sea",  "tan", "tea", "tee", "veer"};
  std::string text;
  for (const std::string& w : list) text += w + "\n";
  // Replaces the fixture's dictionary with the same words that filter list's output below; the two
  // must match.
  WriteFile(words, text);
  std::string passage;
  for (int i = 0; i < 3000; ++i)
    passage += i % 3 ? "Wicked loin VEER, need a pick; at last bet the sofa. Eat a tart at sea!\n"
                     : "A beta tan, Ned: Live evil era, tea ant - bat (3)\n";
  for (const char* reading : {"hidden", "forward", "alternate", "initials", "finals"})
    for (const char* threads : {"1", "3"}) {
      SCOPED_TRACE(std::string(reading) + " on " + threads);
      const TCliRun all = RunCli({"list", "-n", "3-4", "--reading", reading, "--where"}, passage);
      ASSERT_EQ(all.Status, 0) << all.Err;
      std::string expected;
      for (const std::string& line : Lines(all.Out)) {
        // LENGTH, the run, its places.
        const std::size_t tab = line.find('\t'), next = line.find('\t', tab + 1);
        // For a line starting "4", tab, "Live", tab, the tabs are at 1 and 6, so this takes 6 - 1
        // - 1 = 4 characters from position 2.
        std::string run = line.substr(tab + 1, next - tab - 1);
        for (char& c : run) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (std::find(list.begin(), list.end(), run) != list.end())
          expected += line.substr(0, tab + 1) + run + line.substr(next) + "\n";
      }
      // Without this, a reading that yields no words would pass by comparing empty with empty.
      ASSERT_FALSE(expected.empty());
      const TCliRun found =
          RunCli({"find", "-d", words, "-n", "3-4", "--reading", reading, "--where", "--threads", threads}, passage);
      ASSERT_EQ(found.Status, 0) << found.Err;
      EXPECT_EQ(found.Out, expected);
    }
}

TEST_F(CliReadings, UsageErrors) {
  // The first entry spells out its type because the loop deduces the list's element type from it;
  // bare braces cannot supply one.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"find", "--reading", "sideways"},
                                               {"find", "--reading", "forward", "--forward"},
                                               {"list", "--reading", ""}}) {
    const TCliRun run = RunCli(args, "abc");
    EXPECT_EQ(run.Status, 2) << args[2];
    EXPECT_TRUE(run.Out.empty());
  }
}

}  // namespace
