// tarnwise-cli list and find on threads: the passage cut into pieces, each
// searched on its own thread, must give exactly the one-thread output, with
// every option, wherever the cuts fall.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <random>

#include "cli/RunCli.h"
#include "support/TempDir.h"

namespace {

// Words with capitals, short and long, so that runs of every length 2 to 10
// are words across the cuts.
const char* const kWords[] = {"Anemone", "is", "dog", "god", "ox", "Tarn", "wise", "enomena", "stressed",
                              "desserts", "a", "I", "level", "racecar", "pan", "nap", "deliver", "reviled"};

// Passages whose bytes make the cuts awkward: long stretches of separators
// (longer than a piece, so that a run reads across several), separators
// side by side with CR LF and lone CRs, and text that is not plain ASCII.
std::vector<std::pair<const char*, std::string>> Passages() {
  std::mt19937 rng(17);
  const auto prose = [&](std::size_t words, bool marks) {
    std::string text;
    static const char* const kJoins[] = {" ", "\r\n", ", ", "-", ". ", "'", "\r", "\n", "  ...  ", " ,.-' "};
    static const char* const kMarks[] = {"\xC3\xA9", "\xE2\x80\x99", "\xE2\x80\xA6", "\xE2\x80\x94", "\xC2\xA0"};
    for (std::size_t i = 0; i < words; ++i) {
      text += kWords[rng() % std::size(kWords)];
      if (marks && rng() % 5 == 0) text += kMarks[rng() % std::size(kMarks)];
      text += kJoins[rng() % std::size(kJoins)];
      if (rng() % 40 == 0) text += std::string(1 + rng() % 30, rng() % 2 ? ' ' : '.');
    }
    return text;
  };
  return {
      {"ASCII prose", prose(120, false)},
      {"UTF-8 with marks that fold to separators", "\xEF\xBB\xBF" + prose(120, true)},
      {"bytes that are not UTF-8", prose(80, false) + "\xE9t\xE9\x81" + prose(40, false)},
      {"separators at both ends", " ,.\r\n" + prose(50, false) + "- '\r\n\r\n"},
      {"shorter than the longest run", "A-n e.m"},
      {"separators alone", " ,.-'\r\n"},
  };
}

TCliRun RunOk(const std::vector<std::string>& args) {
  const TCliRun run = RunCli(args);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  return run;
}

class CliThreads : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CliThreads, PiecesGiveTheOneThreadOutputWhereverTheCutsFall) {
  const auto [name, passage] = Passages()[GetParam()];
  TempDir dir;
  std::string list;
  for (const char* word : kWords) list += std::string(word) + "\n";
  WriteFile(dir.Path("words.txt"), list);
  const std::vector<std::vector<std::string>> searches = {
      {"list", "-n", "7"},
      {"list", "-n", "2-10", "--forward", "--where"},
      {"find", "-n", "2-10", "--forward", "--where", "-d", dir.Path("words.txt")},
      {"find", "-n", "7", "-d", dir.Path("words.txt")},
      {"find", "-n", "3", "--where", "-d", dir.Path("words.txt")},
      {"list", "-p", "-n", "2-10", "--forward", "--where"},
      {"find", "-p", "-n", "2-5", "-d", dir.Path("words.txt")},
  };
  std::size_t lines = 0;
  {
    SCOPED_TRACE(name);
    const std::string file = dir.Path("passage.txt");
    WriteFile(file, passage);
    for (const auto& search : searches) {
      std::vector<std::string> args = search;
      args.push_back("--threads");
      args.push_back("1");
      args.push_back(file);
      const std::string expected = RunOk(args).Out;
      lines += Lines(expected).size();
      // Pieces of one byte up to more than a run, on one thread and on
      // several, read from the file and from standard input.
      const std::pair<const char*, const char*> cuts[] = {{"1", "1"}, {"5", "1"}, {"5", "2"}, {"1", "6"},
                                                          {"5", "7"}, {"4", "10"}, {"5", "64"}};
      for (const auto& [threads, pieceBytes] : cuts) {
        SCOPED_TRACE(args[0] + " " + args[2] + " in pieces of " + pieceBytes + " on " + threads);
        std::vector<std::string> cut = search;
        cut.insert(cut.end(), {"--threads", threads, "--piece-bytes", pieceBytes, file});
        ASSERT_EQ(RunOk(cut).Out, expected);
      }
      std::vector<std::string> piped = search;
      piped.insert(piped.end(), {"--threads", "3", "--piece-bytes", "5"});
      const TCliRun run = RunCli(piped, passage);
      ASSERT_EQ(run.Status, 0) << run.Err;
      ASSERT_EQ(run.Out, expected) << "from standard input";
    }
  }
  if (passage.size() > 100) {
    EXPECT_GT(lines, 1000u);  // the searches did write lines
  }
}

INSTANTIATE_TEST_SUITE_P(Passages, CliThreads, ::testing::Range<std::size_t>(0, Passages().size()),
                         [](const auto& info) {
                           std::string name = Passages()[info.param].first;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// A write that fails stops the threads and is reported as on one thread.
TEST(CliThreadCount, FailedWriteStopsTheThreads) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TCliCall call{{"list", "-n", "2-10", "--threads", "4", "--piece-bytes", "1000"}, std::string(300000, 'x'), {},
                "/dev/full", {}};
  const TCliRun run = RunCli(call);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "tarnwise-cli: Cannot write to standard output. No space left on device\n");
}

TEST(CliThreadCount, ThreadCountIsCheckedLikeEveryOption) {
  for (const char* bad : {"0", "-1", "many", "1025"}) {
    const TCliRun run = RunCli({"list", "--threads", bad}, "abcdefgh");
    EXPECT_EQ(run.Status, 2) << bad;
    EXPECT_NE(run.Err.find("--threads"), std::string::npos) << run.Err;
  }
  EXPECT_EQ(RunCli({"list", "--threads", "4"}, "abcdefgh").Out, "hgfedcb\ngfedcba\n");
}

}  // namespace
