// tarnwise-cli with the lexicon: find --rank, --known, --define, define,
// -n auto, and the lexicon missing; then invented puzzles against the
// installed database and Debian's largest American word list.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "cli/RunCli.h"
#include "lexicon/Lexicon.h"
#include "search/Ranking.h"
#include "support/LexiconFixture.h"
#include "support/Sanitized.h"
#include "support/TempDir.h"

using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace {

// The tests of which answer comes first rank hundreds of clues and long
// puzzles on one thread: under ThreadSanitizer they take minutes and check no
// thread more; the ranking's threads are checked by
// CliRankClues.TheOrderIsTheSameOnOneThreadAsOnMany.
constexpr const char* kOneThreadsRanking = "one thread's ranking: too slow under ThreadSanitizer, and no thread more";

constexpr const char* kPuzzle =
    "uncover a seven-letter word in reverse that may be defined as a terrestrial flower "
    "or a creature armed with tentacles: tnet, enomena esoog";

// The small lexicon's tests see no other meaning source: the folder that
// stands for /usr/share holds none.
class CliRank : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.Path("words.txt"), "anemone\r\ngoose\r\ntent\r\ntnet\r\nzzz\r\nxyz\r\n");
    std::filesystem::create_directory(dir_.Path("share"));
    setenv("TARNWISE_DATA_DIR", dir_.Path("share").c_str(), 1);
  }
  void TearDown() override { unsetenv("TARNWISE_DATA_DIR"); }
  std::vector<std::string> Find(std::vector<std::string> args) {
    std::vector<std::string> all = {"find", "-d", dir_.Path("words.txt"), "--lexicon", dir_.Path("wn")};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  TempDir dir_;
};

TEST_F(CliRank, FindWithTheLexicon) {
  std::filesystem::create_directory(dir_.Path("wn"));
  WriteLexicon(dir_.Path("wn"), SmallLexicon());
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {"plain find is unchanged", {"-n", "4-7"}, "4\ttent\n4\ttnet\n5\tgoose\n7\tanemone\n"},
      {"known: the lexicon's words only, in order", {"-n", "4-7", "--known"}, "4\ttent\n5\tgoose\n7\tanemone\n"},
      {"rank: best first, each once, unknown last",
       {"-n", "4-7", "--rank"},
       "7\tanemone\t" + std::string("SCORE") +
           "\tflower: hypernym 1,tentacles: gloss\n4\ttent\t0\t-\n5\tgoose\t0\t-\n4\ttnet\tunknown\t-\n"},
      {"rank, the reasons in words",
       {"-n", "7", "--rank", "--why"},
       "anemone\t" + std::string("SCORE") +
           "\tflower: it is a kind of \u201cflower\u201d, one level up; tentacles: \u201ctentacles\u201d is in its "
           "definition\n"},
      {"rank known where define",
       {"-n", "4", "--rank", "--known", "--where", "--define"},
       "tent\t0\t-\t1:120-1:123\ta portable shelter of canvas\n"},
      {"define without rank", {"-n", "5", "--define"}, "goose\ta web-footed aquatic bird\n"},
      {"auto, quiet: the length the passage names", {"-n", "auto", "-q"}, "anemone\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TCliRun run = RunCli(Find(c.args), kPuzzle);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Status, 0);
    const std::size_t score = c.expected.find("SCORE");
    if (score == std::string::npos) {
      EXPECT_EQ(run.Out, c.expected);
    } else {
      // The score itself is the ranking test's business: here its form.
      ASSERT_THAT(run.Out, StartsWith(c.expected.substr(0, score)));
      const std::string rest = run.Out.substr(score);
      const std::size_t tab = rest.find('\t');
      EXPECT_THAT(rest.substr(0, tab), ::testing::MatchesRegex("[1-9][0-9]*\\.[0-9][0-9]"));
      EXPECT_EQ(rest.substr(tab), c.expected.substr(score + 5));
    }
  }
}

TEST_F(CliRank, AllPunctuationCombinesWithTheLexicon) {
  std::filesystem::create_directory(dir_.Path("wn"));
  WriteLexicon(dir_.Path("wn"), SmallLexicon());
  const std::string passage = "es? (oog)";
  const std::vector<std::string> args = {"-n", "5", "--rank", "--known", "--where", "--define"};
  ExpectSuccess(RunCli(Find(args), passage), "");
  std::vector<std::string> all = args;
  all.push_back("-p");
  ExpectSuccess(RunCli(Find(all), passage), "goose\t0\t-\t1:1-1:8\ta web-footed aquatic bird\n");
}

// What a terminal shows: the names of the columns first; a pipe has none.
TEST_F(CliRank, HeaderOnATerminalOnly) {
  std::filesystem::create_directory(dir_.Path("wn"));
  WriteLexicon(dir_.Path("wn"), SmallLexicon());
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  const TCliRun run = RunCli(TCliCall{Find({"-n", "4-7", "--forward", "--rank", "--where"}), kPuzzle, {}, terminal});
  EXPECT_EQ(run.Status, 0) << run.Err;
  std::string shown(4096, '\0');
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  const ssize_t got = ::read(master, shown.data(), shown.size());
  ::close(master);
  ASSERT_GT(got, 0);
  shown.resize(static_cast<std::size_t>(got));
  EXPECT_THAT(shown, StartsWith("# reading length word score why where\r\nreverse\t7\tanemone\t"));
  EXPECT_THAT(RunCli(Find({"-n", "4-7", "--rank"}), kPuzzle).Out, StartsWith("7\tanemone\t"));
}

// --define with --rank: the gloss of the sense that the passage points to.
TEST_F(CliRank, DefineGivesTheSenseThatMatched) {
  std::filesystem::create_directory(dir_.Path("wn"));
  WriteLexicon(dir_.Path("wn"), SmallLexicon());
  const auto gloss = [&](const std::string& passage) {
    const std::string line = RunCli(Find({"-n", "7", "--rank", "--define"}), passage).Out;
    return line.substr(line.rfind('\t') + 1);
  };
  EXPECT_EQ(gloss("a creature armed with tentacles: enomena"),
            "marine polyps that resemble flowers but have oral rings of tentacles\n");
  EXPECT_EQ(gloss("a terrestrial flower: enomena"), "any woodland plant grown for its beautiful flowers\n");
  EXPECT_EQ(gloss("nothing to see: enomena"), "any woodland plant grown for its beautiful flowers\n");
}

TEST_F(CliRank, LengthNamedByThePassage) {
  std::filesystem::create_directory(dir_.Path("wn"));
  WriteLexicon(dir_.Path("wn"), SmallLexicon());
  const struct {
    std::string passage, expected, said;
  } cases[] = {
      {"a 4-letter word: tnet", "tent\n", "length 4, from \"4-letter\""},
      {"four letters: tnet", "tent\n", "length 4, from \"four letters\""},
      {"a 4 letters word, esoog tnet", "tent\n", "length 4, from \"4 letters\""},
      {"Five-Letter: esoog tnet", "goose\n", "length 5, from \"Five-Letter\""},
      {"a 12-letter word, then five letters: esoog", "goose\n", "length 5, from \"five letters\""},
      {"no length named: esoog tnet", "4\ttent\n5\tgoose\n", "lengths 4-10, as the passage names no length"},
      {"a clue's length in brackets: esoog tnet (4)", "tent\n", "length 4, from \"(4)\""},
      {"(5) esoog (x) tnet (12)", "goose\n", "length 5, from \"(5)\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.passage);
    const TCliRun run = RunCli({"find", "-d", dir_.Path("words.txt"), "-n", "auto"}, c.passage);
    EXPECT_EQ(run.Out, c.expected);
    EXPECT_EQ(run.Err, "tarnwise-cli: " + c.said + "\n");
    const TCliRun list = RunCli({"list", "-n", "auto", "--quiet"}, c.passage);
    EXPECT_EQ(list.Status, 0);
    EXPECT_EQ(list.Err, "");
  }
}

TEST_F(CliRank, DefineEveryWordAndReportTheUnknown) {
  std::filesystem::create_directory(dir_.Path("wn"));
  WriteLexicon(dir_.Path("wn"), SmallLexicon());
  TCliRun run = RunCli({"define", "--lexicon", dir_.Path("wn"), "anemones", "zzz", "ran", "fast"});
  EXPECT_EQ(run.Out,
            "anemones: see anemone\n"
            "anemone\tn.\t1\tany woodland plant grown for its beautiful flowers\n"
            "anemone\tn.\t2\tmarine polyps that resemble flowers but have oral rings of tentacles\n"
            "ran: see run\n"
            "run\tv.\t1\tmove fast by using one's feet\n"
            "fast\tadv.\t1\tquickly\n");
  EXPECT_EQ(run.Err, "tarnwise-cli: zzz: not in the lexicon\n");
  EXPECT_EQ(run.Status, 1);

  run = RunCli({"define", "--lexicon", dir_.Path("wn"), "glad"});
  EXPECT_EQ(run.Out, "glad\tadj.\t1\tshowing joy\n");
  EXPECT_EQ(run.Status, 0);

  // Near words of the lexicon for one it does not know: within two edits,
  // the nearest first.
  run = RunCli({"define", "--lexicon", dir_.Path("wn"), "tnet", "gooose", "flowxyz"});
  EXPECT_EQ(run.Err,
            "tarnwise-cli: tnet: not in the lexicon; did you mean tent?\n"
            "tarnwise-cli: gooose: not in the lexicon; did you mean goose?\n"
            "tarnwise-cli: flowxyz: not in the lexicon\n");
  EXPECT_EQ(run.Status, 1);
}

TEST_F(CliRank, NoLexiconWhereItIsLookedFor) {
  const std::string empty = dir_.Path("empty");
  std::filesystem::create_directory(empty);
  const char* saved = std::getenv("WNSEARCHDIR");
  const std::string keep = saved ? saved : "";
  setenv("WNSEARCHDIR", empty.c_str(), 1);
  const std::string message = "tarnwise-cli: no lexicon in " + empty + " (install wordnet-base, or set WNSEARCHDIR)\n";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"find", "-d", dir_.Path("words.txt"), "--rank"},
                                               {"find", "-d", dir_.Path("words.txt"), "--known"},
                                               {"find", "-d", dir_.Path("words.txt"), "--define"},
                                               {"define", "anemone"}}) {
    SCOPED_TRACE(args[args.size() - 1]);
    const TCliRun run = RunCli(args, kPuzzle);
    EXPECT_EQ(run.Err, message);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Status, 1);
  }
  // --lexicon names the folder in the message, and everything else works.
  EXPECT_EQ(RunCli({"define", "--lexicon", dir_.Path("none"), "x"}).Err,
            "tarnwise-cli: no lexicon in " + dir_.Path("none") + " (install wordnet-base, or set WNSEARCHDIR)\n");
  EXPECT_EQ(RunCli({"find", "-d", dir_.Path("words.txt"), "-n", "4"}, "tnet").Out, "tent\n");
  if (saved) setenv("WNSEARCHDIR", keep.c_str(), 1);
  else unsetenv("WNSEARCHDIR");
}

TEST_F(CliRank, DamagedLexiconIsNamed) {
  std::filesystem::create_directory(dir_.Path("wn"));
  WriteLexicon(dir_.Path("wn"), SmallLexicon());
  WriteFile(dir_.Path("wn/index.noun"), "  1 licence\nanemone n\n");
  const TCliRun run = RunCli(Find({"--rank"}), kPuzzle);
  EXPECT_EQ(run.Err, "tarnwise-cli: Lexicon file " + dir_.Path("wn/index.noun") + " is damaged at line 2\n");
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Status, 1);

  // The lexicon is read while the word list loads and the passage is
  // searched: a failure there is the one told, never hidden by the
  // lexicon's; and with every file sound, the damage of the lexicon alone.
  WriteFile(dir_.Path("bad.dic"), "\200bee\r\n\200ant\r\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"passage missing",
       {"find", "-d", dir_.Path("words.txt"), "--lexicon", dir_.Path("wn"), "--rank", dir_.Path("nosuch.txt")},
       "tarnwise-cli: " + dir_.Path("nosuch.txt") + ": No such file or directory\n"},
      {"word list damaged",
       {"find", "-d", dir_.Path("bad.dic"), "--lexicon", dir_.Path("wn"), "--rank", "-"},
       "tarnwise-cli: Dictionary file " + dir_.Path("bad.dic") + " is damaged at line 2\n"},
      {"known with the ranking", Find({"--rank", "--known"}),
       "tarnwise-cli: Lexicon file " + dir_.Path("wn/index.noun") + " is damaged at line 2\n"},
      {"on one thread", Find({"--rank", "--threads", "1"}),
       "tarnwise-cli: Lexicon file " + dir_.Path("wn/index.noun") + " is damaged at line 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TCliRun failed = RunCli(c.args, kPuzzle);
    EXPECT_EQ(failed.Err, c.err);
    EXPECT_EQ(failed.Out, "");
    EXPECT_EQ(failed.Status, 1);
  }
}

// Built alone, the program has no rarity table beside it: it makes the
// table once into the user's cache and reads it from there afterwards.
TEST_F(CliRank, WithoutATableBesideItTheTableIsKeptInTheCache) {
  std::filesystem::create_directory(dir_.Path("wn"));
  WriteLexicon(dir_.Path("wn"), SmallLexicon());
  std::filesystem::create_directory(dir_.Path("alone"));
  const std::string alone = dir_.Path("alone/tarnwise-cli");
  std::filesystem::copy_file(CliPath(), alone);
  std::filesystem::permissions(alone, std::filesystem::perms::owner_all);
  const std::vector<std::string> args = Find({"-n", "4-7", "--rank"});
  const TCliRun expected = RunCli(args, kPuzzle);
  ASSERT_EQ(expected.Status, 0) << expected.Err;
  auto run = [&](const std::string& cache) {
    return RunCli(TCliCall{args, kPuzzle, alone, {}, {}, {"XDG_CACHE_HOME=" + cache}});
  };
  ExpectSuccess(run(dir_.Path("cache")), expected.Out);
  const std::vector<std::string> kept = FilesIn(dir_.Path("cache/tarnwise"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_THAT(kept[0], StartsWith("Lexicon-"));
  const std::string table = dir_.Path("cache/tarnwise/" + kept[0]);
  const std::string made = ReadFile(table);
  struct stat before {
  }, after{};
  ASSERT_EQ(::stat(table.c_str(), &before), 0);
  // Read, not made and saved again: the save would put a new file there.
  ExpectSuccess(run(dir_.Path("cache")), expected.Out);
  ASSERT_EQ(::stat(table.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFile(table), made);
  // A cache that cannot be written costs only the time.
  WriteFile(dir_.Path("not-a-folder"), "");
  ExpectSuccess(run(dir_.Path("not-a-folder")), expected.Out);
}

// The installed database and wamerican-insane, coded once a test.
class CliRankClues : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/share/wordnet/index.noun")) GTEST_SKIP() << "no WordNet database";
    if (!std::filesystem::exists(kWordList)) GTEST_SKIP() << kWordList << " is not installed";
    ASSERT_EQ(RunCli({"dic", "convert", kWordList, dic_}).Status, 0);
  }
  static constexpr const char* kWordList = "/usr/share/dict/american-english-insane";
  TempDir dir_;
  const std::string dic_ = dir_.Path("insane.dic");
};

class CliRankPuzzles : public CliRankClues {};

// Invented puzzles, each hiding a reversed word that it defines, against
// the installed database and wamerican-insane.
TEST_F(CliRankPuzzles, TheIntendedAnswerRanksFirst) {
  if (kThreadSanitized) GTEST_SKIP() << kOneThreadsRanking;
  const struct {
    const char* file;
    const char* answer;
    // The first word with -n 4-10: the answer, or its own inflection tied
    // with it or above it.
    const char* firstOverRange;
  } cases[] = {
      {"anemone", "anemone", "anemone"}, {"lemon", "lemon", "lemon"},        {"tiger", "tiger", "tiger"},
      {"eagle", "eagle", "eagle"},       {"piano", "piano", "piano"},        {"horse", "horse", "horse"},
      {"carrot", "carrot", "carrot"},    {"spider", "spider", "spider"},     {"garden", "garden", "garden"},
      {"snake", "snake", "snake"},       {"stressed", "stressed", "stress"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string passage = TestDataPath(std::string("puzzles/") + c.file + ".txt");
    const TCliRun stated = RunCli({"find", "--rank", "-d", dic_, "-n", "auto", passage});
    ASSERT_EQ(stated.Status, 0) << stated.Err;
    const std::vector<std::string> lines = Lines(stated.Out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(0, lines[0].find('\t')), c.answer);
    const TCliRun range = RunCli({"find", "--rank", "-d", dic_, "-n", "4-10", passage});
    const std::vector<std::string> rangeLines = Lines(range.Out);
    ASSERT_FALSE(rangeLines.empty());
    const std::string first = rangeLines[0].substr(rangeLines[0].find('\t') + 1);
    EXPECT_EQ(first.substr(0, first.find('\t')), c.firstOverRange);
  }
  // The default puzzle at length 7 too, as the window's users ask it.
  const TCliRun seven = RunCli({"find", "--rank", "-d", dic_, "-n", "7", TestDataPath("puzzles/anemone.txt")});
  EXPECT_THAT(seven.Out, StartsWith("anemone\t"));
}

// Long puzzles whose framing words ("backwards", "seven", "letter", ...)
// hide valid words of their own: none of those comes first over 4-10, and
// the answer comes first at the length the passage names.
TEST_F(CliRankPuzzles, NoWordHiddenInAFramingWordComesFirst) {
  if (kThreadSanitized) GTEST_SKIP() << kOneThreadsRanking;
  std::size_t framedWords = 0;
  for (const auto& [file, answer] : {std::pair<const char*, const char*>{"framed-tulip", "tulip"},
                                     {"framed-falcon", "falcon"},
                                     {"framed-rabbit", nullptr}}) {
    SCOPED_TRACE(file);
    const std::string path = TestDataPath(std::string("puzzles/") + file + ".txt");
    const std::string passage = ReadFile(path);
    // The valid words of each framing word alone.
    std::set<std::string> framed;
    std::string token;
    for (const char c : passage + ' ') {
      if (std::isalpha(static_cast<unsigned char>(c))) {
        token += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        continue;
      }
      if (!token.empty() && IsFramingOrStopWord(token))
        for (const std::string& line : Lines(RunCli({"find", "-d", dic_, "-n", "4-10"}, token).Out))
          framed.insert(line.substr(line.find('\t') + 1));
      token.clear();
    }
    framedWords += framed.size();
    const TCliRun range = RunCli({"find", "--rank", "-d", dic_, "-n", "4-10", path});
    ASSERT_EQ(range.Status, 0) << range.Err;
    const std::vector<std::string> lines = Lines(range.Out);
    ASSERT_FALSE(lines.empty());
    const std::string first = lines[0].substr(lines[0].find('\t') + 1);
    EXPECT_EQ(framed.count(first.substr(0, first.find('\t'))), 0u) << lines[0];
    if (!answer) continue;
    const TCliRun stated = RunCli({"find", "--rank", "-d", dic_, "-n", "auto", path});
    EXPECT_THAT(stated.Out, StartsWith(std::string(answer) + "\t"));
  }
  // "draw" in "backwards", at least.
  EXPECT_GE(framedWords, 3u);
}

}  // namespace

namespace {

struct TClue {
  std::string Answer, Text;
  int Length = 0;
};

// The invented short clues: ANSWER<TAB>CLUE, the length in brackets at the
// clue's end (and in the corpus a tab and the link after it). tuneOnly:
// the corpus's tuning half alone, the answers whose FNV-1a hash is even.
std::vector<TClue> Clues(const std::string& file = "clues.txt", bool tuneOnly = false) {
  std::vector<TClue> clues;
  for (const std::string& line : Lines(ReadFile(TestDataPath(file)))) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    const std::size_t end = line.find('\t', tab + 1);
    TClue c{line.substr(0, tab), line.substr(tab + 1, end == std::string::npos ? end : end - tab - 1)};
    c.Length = std::stoi(c.Text.substr(c.Text.rfind('(') + 1));
    std::uint32_t hash = 2166136261u;
    for (const char ch : c.Answer)
      hash = (hash ^ static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(ch)))) * 16777619u;
    if (!tuneOnly || hash % 2 == 0) clues.push_back(c);
  }
  return clues;
}

// The word's place (from 1) in --rank's lines, 0 when missing; column is the
// word's column.
std::size_t RankOf(const std::string& out, const std::string& word, std::size_t column) {
  const std::vector<std::string> lines = Lines(out);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < column; ++k) at = lines[i].find('\t', at) + 1;
    if (lines[i].substr(at, lines[i].find('\t', at) - at) == word) return i + 1;
  }
  return 0;
}

// Crossword clues of the reversed-hidden kind: a definition at one end, the
// hiding words, a word that says "backwards".
TEST_F(CliRankClues, TheIntendedAnswerRanksFirst) {
  if (kThreadSanitized) GTEST_SKIP() << kOneThreadsRanking;
  const std::vector<TClue> clues = Clues();
  ASSERT_GE(clues.size(), 25u);
  std::size_t firstOverRange = 0;
  for (const TClue& c : clues) {
    SCOPED_TRACE(c.Text);
    const TCliRun stated = RunCli({"find", "--rank", "-d", dic_, "-n", std::to_string(c.Length)}, c.Text);
    ASSERT_EQ(stated.Status, 0) << stated.Err;
    EXPECT_EQ(RankOf(stated.Out, c.Answer, 0), 1u) << stated.Out.substr(0, 300);
    const TCliRun range = RunCli({"find", "--rank", "-d", dic_, "-n", "4-10"}, c.Text);
    firstOverRange += RankOf(range.Out, c.Answer, 1) == 1;
  }
  EXPECT_GE(firstOverRange * 10, clues.size() * 8) << firstOverRange << " of " << clues.size();
}

// What each signal of the ranking decides: the clues whose answer is first
// with every signal and not without that one, over the invented clues and
// the corpus's tuning half; the table is printed.
TEST_F(CliRankClues, EachSignalDecidesAFew) {
  if (kThreadSanitized) GTEST_SKIP() << kOneThreadsRanking;
  std::vector<TClue> clues = Clues();
  for (TClue& c : Clues("clues/hidden.txt", true)) clues.push_back(std::move(c));
  TLexicon lexicon(TLexicon::DefaultDir());
  const std::string rarity = std::filesystem::path(TARNWISE_CLI_PATH).parent_path().append("Lexicon.rarity").string();
  TRanking ranking(lexicon, rarity);
  const struct {
    unsigned signal;
    const char* name;
  } signals[] = {{kSignalFurtherOut, "further out"},
                 {kSignalClueWords, "from the clue's words"},
                 {kSignalHidingWords, "hiding words left out"},
                 {kSignalReversalWords, "reversal words framed"},
                 {kSignalLongerRun, "longer run on a tie"},
                 {kSignalFramingRun, "runs inside a framing word last"},
                 {kSignalClueEnds, "the clue's ends"}};
  // The valid words as find lists them, each once, by clue and by length
  // (stated, or 4 to 10).
  std::map<std::pair<std::size_t, bool>, std::vector<std::string>> found;
  for (std::size_t i = 0; i < clues.size(); ++i)
    for (const bool range : {false, true}) {
      const TCliRun run =
          RunCli({"find", "-d", dic_, "-n", range ? "4-10" : std::to_string(clues[i].Length)}, clues[i].Text);
      std::vector<std::string>& words = found[{i, range}];
      for (const std::string& line : Lines(run.Out)) {
        const std::string word = line.substr(line.find('\t') + 1);
        if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
      }
    }
  // The answer's rank, and its score in score.
  auto rankWith = [&](std::size_t i, bool range, unsigned signals, double* score = nullptr) {
    const std::vector<TRankedWord> ranked =
        ranking.Rank(clues[i].Text, found[{i, range}], {}, TRankOptions{signals, TSeparators::Usual});
    for (std::size_t k = 0; k < ranked.size(); ++k)
      if (ranked[k].Word == clues[i].Answer) {
        if (score) *score = ranked[k].Score;
        return k + 1;
      }
    return std::size_t{0};
  };
  std::ostringstream table;
  table << "signal | changes the answer's score | decides at the stated length | over 4-10 | ranks without it\n";
  for (const auto& s : signals) {
    std::size_t stated = 0, range = 0, changed = 0;
    std::string without;
    for (std::size_t i = 0; i < clues.size(); ++i) {
      double with = 0, off = 0;
      rankWith(i, false, kAllSignals, &with);
      rankWith(i, false, kAllSignals & ~s.signal, &off);
      changed += std::abs(with - off) > 1e-9;
      for (const bool overRange : {false, true}) {
        if (rankWith(i, overRange, kAllSignals) != 1) continue;
        const std::size_t rank = rankWith(i, overRange, kAllSignals & ~s.signal);
        if (rank == 1) continue;
        (overRange ? range : stated) += 1;
        without += " " + clues[i].Answer + (overRange ? " (4-10)" : "") + ": " + std::to_string(rank);
      }
    }
    table << s.name << " | " << changed << " | " << stated << " | " << range << " |" << without << "\n";
    EXPECT_GE(stated + range, 1u) << s.name;
  }
  std::cout << table.str();
}

// Clues of each reading ranked with --reading any: the first line names the
// reading, the answer and every letter it was read from. "Sneak ..." and
// "Hunter's ..." score nothing from their definitions: the reversal word and
// "openers" put their readings' words first.
TEST_F(CliRankClues, EachReadingsAnswerFirstAmongAllReadings) {
  if (kThreadSanitized) GTEST_SKIP() << kOneThreadsRanking;
  const struct {
    const char* clue;
    const char* reading;
    const char* answer;
    const char* where;
  } cases[] = {
      {"Buffalo with chino sibling returned (5)", "hidden", "bison", "1:17-1:22"},
      {"Sneak in sales, a ewe coming back (6)", "hidden", "weasel", "1:12-1:20"},
      {"Cat found in art I germinated (5)", "forward", "tiger", "1:16-1:22"},
      {"Flower held by a stern warden (5)", "forward", "aster", "1:16-1:21"},
      {"Bird in Exmouth regularly (3)", "alternate", "emu", "1:9,1:11,1:13"},
      {"Rodent found in liver matter oddly (3)", "alternate", "rat", "1:21,1:24,1:26"},
      {"Cat: tall in grass, eyes roving, initially (5)", "initials", "tiger", "1:6,1:11,1:14,1:21,1:26"},
      {"Hunter's openers: he overtakes rivals, surely easily (5)", "initials", "horse", "1:19,1:22,1:32,1:40,1:47"},
      {"Rodent: her idea lost, finally (3)", "finals", "rat", "1:11,1:16,1:21"},
      {"Insect: extra clean, fit, in the end (3)", "finals", "ant", "1:13,1:19,1:24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clue);
    const TCliRun run =
        RunCli({"find", "--rank", "-p", "-n", "auto", "--reading", "any", "--where", "-d", dic_}, c.clue);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> cols;
    std::stringstream line(lines[0]);
    for (std::string col; std::getline(line, col, '\t');) cols.push_back(col);
    ASSERT_GE(cols.size(), 3u) << lines[0];
    EXPECT_EQ(cols[0], c.reading) << lines[0];
    EXPECT_EQ(cols[1], c.answer) << lines[0];
    EXPECT_EQ(cols.back(), c.where) << lines[0];
  }
}

}  // namespace

namespace {

// The same passage ranked as the heap lays its memory out in three ways:
// the lines are the same, the relation each names included. Every seventh
// word of the list, 600,000 bytes of them, holds enough ties between
// relations of equal weight for an order that followed the memory's to show.
// (The list's words of ASCII only, as a passage generator would take them.)
TEST_F(CliRankClues, TheRankingDoesNotFollowWhereMemoryLies) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator takes no layout settings";
  std::string passage;
  std::size_t n = 0;
  for (const std::string& word : Lines(ReadFile(kWordList))) {
    if (!std::all_of(word.begin(), word.end(), [](unsigned char c) { return c < 128; }) || ++n % 7 != 0) continue;
    passage += word + ' ';
    if (passage.size() >= 600'000) break;
  }
  std::string first;
  for (const char* layout : {"", "glibc.malloc.mmap_threshold=4096", "glibc.malloc.tcache_count=0"}) {
    SCOPED_TRACE(layout);
    TCliCall call;
    call.Args = {"find", "-n", "3-5", "--forward", "--rank", "-d", dic_};
    call.Input = passage;
    call.Env = {std::string("GLIBC_TUNABLES=") + layout};
    const TCliRun run = RunCli(call);
    ASSERT_EQ(run.Status, 0) << run.Err;
    ASSERT_FALSE(run.Out.empty());
    if (first.empty()) first = run.Out;
    EXPECT_TRUE(run.Out == first) << "the lines differ from those of the first layout";
  }
}

// The ranking gathers each valid word's meanings on the process's threads:
// on one thread and on six, the lines are the same, the score and the
// relations of every word included.
TEST_F(CliRankClues, TheOrderIsTheSameOnOneThreadAsOnMany) {
  std::string passage;
  std::size_t n = 0;
  for (const std::string& word : Lines(ReadFile(kWordList))) {
    if (!std::all_of(word.begin(), word.end(), [](unsigned char c) { return c < 128; }) || ++n % 11 != 0) continue;
    passage += word + ' ';
    if (passage.size() >= 120'000) break;
  }
  const TCliRun one = RunCli({"find", "-n", "4-7", "--rank", "--threads", "1", "-d", dic_}, passage);
  ASSERT_EQ(one.Status, 0) << one.Err;
  EXPECT_GT(Lines(one.Out).size(), 2000u);
  const TCliRun many = RunCli({"find", "-n", "4-7", "--rank", "--threads", "6", "-d", dic_}, passage);
  ASSERT_EQ(many.Status, 0) << many.Err;
  EXPECT_TRUE(many.Out == one.Out) << "the lines differ from those on one thread";
}

}  // namespace
