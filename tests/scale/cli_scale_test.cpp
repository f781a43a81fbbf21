// tarnwise-cli on a passage of 100,000,000 bytes: "list" and "find" finish,
// give the right output, and keep their memory within a small multiple of
// the passage. And a dictionary file of more than 2^31 lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/LexiconFixture.h"
#include "support/Program.h"
#include "support/Sanitized.h"
#include "support/TempDir.h"

namespace {

constexpr std::size_t kPassageBytes = 100'000'000;
// Peak memory allowed, as a multiple of the passage.
constexpr double kMemoryFactor = 3.0;

// A stanza that hides "anemone" once, in reverse, across a word break.
const std::string kStanza = "You don't need to be phenomenally smart.\r\n";

std::size_t LineCount(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::size_t lines = 0;
  std::string line;
  while (std::getline(in, line)) ++lines;
  return lines;
}

class CliScale : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kSanitized) GTEST_SKIP() << "memory figures mean nothing under a sanitizer";
    std::ofstream out(Passage(), std::ios::binary);
    std::string block;
    while (block.size() + kStanza.size() <= (1 << 20)) block += kStanza;
    std::size_t written = 0;
    while (written + block.size() <= kPassageBytes) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      written += block.size();
    }
    stanzas_ = written / kStanza.size();
    const std::string rest(kPassageBytes - written, ' ');
    out.write(rest.data(), static_cast<std::streamsize>(rest.size()));
    ASSERT_TRUE(out.good());
    std::ofstream dict(dir.Path("words.txt"), std::ios::binary);
    dict << "anemone\nmone\nenom\n";
  }

  std::string Passage() const { return dir.Path("passage.txt"); }
  void ExpectBounded(const ProgramResult& r, const char* what) const {
    const double peak = static_cast<double>(r.maxRssKiB) * 1024;
    EXPECT_LE(peak, kMemoryFactor * kPassageBytes) << what << ": peak " << peak / 1e6 << " MB";
    std::printf("%s: peak memory %.0f MB for a passage of %.0f MB\n", what, peak / 1e6, kPassageBytes / 1e6);
  }

  TempDir dir;
  std::size_t stanzas_ = 0;
};

TEST_F(CliScale, ListRunsInBoundedMemory) {
  // Every run of seven, from the passage on standard input; counted, not kept.
  const ProgramResult r = RunProgram({.Argv = {TARNWISE_CLI_PATH, "list", "-n", "7"}, .StdinPath = Passage()});
  EXPECT_EQ(r.exitStatus, 0);
  ExpectBounded(r, "list");
}

TEST_F(CliScale, FindRunsInBoundedMemory) {
  const std::string out = dir.Path("found.txt");
  const ProgramResult r = RunProgram(
      {.Argv = {TARNWISE_CLI_PATH, "find", "-n", "7", "-d", dir.Path("words.txt"), Passage()}, .StdoutPath = out});
  EXPECT_EQ(r.exitStatus, 0);
  // One "anemone" a stanza, the reversed "enomena" of the first one aside.
  EXPECT_NEAR(static_cast<double>(LineCount(out)), static_cast<double>(stanzas_), 2.0);
  ExpectBounded(r, "find");
}

// find --rank holds the passage once: the search reads the mapped file where
// it lies, and the ranking's lowered copy is made after it, the file's pages
// let go as they are copied (the copy made before the search, beside the
// mapped file, took 2.4 times the passage). Beside the one copy stand the
// ranking's tables of the passage's words and the meaning sources, read
// whole on threads of their own: 0.55 to 0.7 times this passage. Each
// word's line shows its first run: the reverse ones in the last stanza, the
// forward one in the first.
TEST_F(CliScale, RankHoldsThePassageOnce) {
  if (!std::filesystem::exists("/usr/share/wordnet/index.noun")) GTEST_SKIP() << "needs the installed lexicon";
  const std::string out = dir.Path("ranked.txt");
  const ProgramResult r = RunProgram({.Argv = {TARNWISE_CLI_PATH, "find", "--rank", "-n", "2-10", "--forward",
                                               "--where", "-p", "-d", dir.Path("words.txt"), Passage()},
                                      .StdoutPath = out,
                                      .Env = {"WNSEARCHDIR=/usr/share/wordnet"}});
  EXPECT_EQ(r.exitStatus, 0);
  std::vector<std::string> shown;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) {
    const std::size_t score = line.find('\t', line.find('\t', line.find('\t') + 1) + 1);
    shown.push_back(line.substr(0, score) + line.substr(line.rfind('\t')));
  }
  const std::string last = std::to_string(stanzas_);
  EXPECT_EQ(shown, (std::vector<std::string>{"reverse\t7\tanemone\t" + last + ":24-" + last + ":30",
                                             "reverse\t4\tmone\t" + last + ":24-" + last + ":27",
                                             "forward\t4\tenom\t1:24-1:27"}));
  const double peak = static_cast<double>(r.maxRssKiB) * 1024;
  EXPECT_LE(peak, 2.0 * kPassageBytes) << "peak " << peak / 1e6 << " MB";
  std::printf("find --rank: peak memory %.0f MB for a passage of %.0f MB\n", peak / 1e6, kPassageBytes / 1e6);
}

// --where keeps a few bytes for each character that does not become one
// byte: 100,000,000 bytes of ellipses, each three bytes in and three full
// stops out, hold the input, the passage and their places.
TEST_F(CliScale, WhereOnEllipsesKeepsAFewBytesACharacter) {
  const std::string ellipses = dir.Path("ellipses.txt");
  {
    std::ofstream out(ellipses, std::ios::binary);
    std::string block;
    for (int i = 0; i < (1 << 18); ++i) block += "\xE2\x80\xA6";
    for (std::size_t written = 0; written < kPassageBytes; written += block.size())
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  const std::size_t bytes = std::filesystem::file_size(ellipses), characters = bytes / 3;
  const ProgramResult r = RunProgram({.Argv = {TARNWISE_CLI_PATH, "list", "-n", "7", "--where", ellipses}});
  EXPECT_EQ(r.exitStatus, 0);
  const double peak = static_cast<double>(r.maxRssKiB) * 1024;
  // The input and the passage, a byte each, and five bytes a character.
  EXPECT_LE(peak, 2.0 * static_cast<double>(bytes) + 5.0 * static_cast<double>(characters))
      << "peak " << peak / 1e6 << " MB";
  std::printf("list --where on ellipses: peak memory %.0f MB for %.0f MB\n", peak / 1e6, bytes / 1e6);
}

// A passage with no ASCII byte (50,000,000 é) is cut into pieces as ASCII
// is: find with every length and the positions, on one thread and on all,
// takes no more than three times as long as on the ASCII passage of the same
// size, and no more than twice the passage's memory.
TEST_F(CliScale, TextWithoutAsciiIsSearchedInPieces) {
  const std::string accents = dir.Path("accents.txt");
  {
    std::ofstream out(accents, std::ios::binary);
    std::string block;
    for (int i = 0; i < (1 << 19); ++i) block += "\xC3\xA9";
    for (std::size_t written = 0; written < kPassageBytes; written += block.size())
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  const double bytes = static_cast<double>(std::filesystem::file_size(accents));
  for (const char* threads : {"1", "all"}) {
    const auto run = [&](const std::string& passage) {
      std::vector<std::string> argv = {TARNWISE_CLI_PATH, "find", "-n", "2-10", "--where", "-d", dir.Path("words.txt")};
      if (threads != std::string("all")) argv.insert(argv.end(), {"--threads", threads});
      argv.push_back(passage);
      const auto start = std::chrono::steady_clock::now();
      const ProgramResult r = RunProgram({.Argv = argv});
      EXPECT_EQ(r.exitStatus, 0);
      return std::pair(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                       static_cast<double>(r.maxRssKiB) * 1024);
    };
    const auto [asciiSeconds, asciiPeak] = run(Passage());
    const auto [seconds, peak] = run(accents);
    EXPECT_LE(seconds, 3 * asciiSeconds + 0.5) << "threads " << threads;
    EXPECT_LE(peak, 2 * bytes) << "threads " << threads << ": peak " << peak / 1e6 << " MB";
    std::printf("find on %.0f MB without ASCII, threads %s: %.2f s, %.0f MB; on ASCII %.2f s, %.0f MB\n", bytes / 1e6,
                threads, seconds, peak / 1e6, asciiSeconds, asciiPeak / 1e6);
  }
}

// --where on a passage of line feeds alone: each piece finds its own lines,
// and no table of the passage's lines is kept.
TEST_F(CliScale, WhereOnLineFeedsKeepsNoTableOfLines) {
  const std::string feeds = dir.Path("feeds.txt");
  {
    std::ofstream out(feeds, std::ios::binary);
    const std::string block(1 << 20, '\n');
    for (std::size_t written = 0; written < kPassageBytes; written += block.size())
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  const double bytes = static_cast<double>(std::filesystem::file_size(feeds));
  const ProgramResult r = RunProgram({.Argv = {TARNWISE_CLI_PATH, "list", "-n", "7", "--where", feeds}});
  EXPECT_EQ(r.exitStatus, 0);
  const double peak = static_cast<double>(r.maxRssKiB) * 1024;
  EXPECT_LE(peak, 2 * bytes) << "peak " << peak / 1e6 << " MB";
  std::printf("list --where on line feeds: peak memory %.0f MB for %.0f MB\n", peak / 1e6, bytes / 1e6);
}

// A coded file of one entry and 2^31 line breaks after it, then a damaged
// entry: its line number passes 2^31 and is told as it stands, which a count
// of 32 bits could not hold. The empty lines are no entries, so the load holds
// nothing while it reads the 2 GB.
TEST(CliScaleDic, LineNumbersPastTwoToTheThirtyOne) {
  if (kSanitized) GTEST_SKIP() << "too slow under AddressSanitizer";
  TempDir dir;
  if (std::filesystem::space(dir.Path("")).available < (std::uintmax_t{4} << 30))
    GTEST_SKIP() << "needs 2 GiB of free disk for the file and as much to spare";
  const std::string dict = dir.Path("lines.dic");
  {
    std::ofstream out(dict, std::ios::binary);
    out << "\200a";
    const std::string block(std::size_t{1} << 24, '\n');
    for (int i = 0; i < 128; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    out << "\200A";
    ASSERT_TRUE(out.good());
  }
  const std::string err = dir.Path("err.txt");
  TProgramCall call;
  call.Argv = {TARNWISE_CLI_PATH, "dic", "stats", dict};
  call.StderrPath = err;
  const ProgramResult r = RunProgram(call);
  std::filesystem::remove(dict);
  EXPECT_EQ(r.exitStatus, 1);
  std::ifstream in(err);
  std::string message;
  std::getline(in, message);
  EXPECT_EQ(message, "tarnwise-cli: Dictionary file " + dict + " is damaged at line 2147483649");
  EXPECT_LT(r.maxRssKiB, 64 * 1024);
}

// find --define on a long passage: each distinct word is looked up once,
// so that the definitions cost little more than --known's check of each run.
TEST(CliScaleLexicon, DefineLooksUpEachWordOnce) {
  if (kSanitized) GTEST_SKIP() << "times mean nothing under a sanitizer";
  const std::filesystem::path cli(TARNWISE_CLI_PATH);
  if (!std::filesystem::exists(cli.parent_path() / "Full.Dic") ||
      !std::filesystem::exists("/usr/share/wordnet/data.noun"))
    GTEST_SKIP() << "needs the default dictionary and the installed lexicon";
  TempDir dir;
  std::string puzzles;
  for (const auto& entry : std::filesystem::directory_iterator(TARNWISE_TEST_DATA "/puzzles")) {
    std::ifstream in(entry.path(), std::ios::binary);
    puzzles.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  {
    std::ofstream out(dir.Path("passage.txt"), std::ios::binary);
    for (std::size_t written = 0; written < 3'000'000; written += puzzles.size()) out << puzzles;
  }
  auto seconds = [&](const char* option, const std::string& output) {
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult r =
        RunProgram({.Argv = {TARNWISE_CLI_PATH, "find", "-n", "4-10", option, dir.Path("passage.txt")},
                    .StdoutPath = dir.Path(output),
                    .Env = {"WNSEARCHDIR=/usr/share/wordnet"}});
    EXPECT_EQ(r.exitStatus, 0) << option;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const double known = seconds("--known", "known.txt"), define = seconds("--define", "define.txt");
  std::printf("find -n 4-10 on 3 MB: --known %.2f s, --define %.2f s\n", known, define);
  EXPECT_LE(define, 1.5 * known + 0.5);
  // Every run, each with its gloss when some source knows it: those are the
  // runs that --known keeps.
  std::ifstream in(dir.Path("define.txt"));
  std::size_t runs = 0, defined = 0;
  for (std::string line; std::getline(in, line); ++runs) defined += line.back() != '\t';
  EXPECT_EQ(defined, LineCount(dir.Path("known.txt")));
  EXPECT_GT(runs, defined);
}

// Whether find --rank's tests can run: the default dictionary beside the
// program and the installed lexicon.
bool RankCanRun() {
  const std::filesystem::path cli(TARNWISE_CLI_PATH);
  return std::filesystem::exists(cli.parent_path() / "Full.Dic") &&
         std::filesystem::exists("/usr/share/wordnet/index.noun");
}

// About bytes of the lexicon's nouns of a to z, drawn at random (the same on
// every call), in lines of some seventy characters.
std::string LexiconWords(std::size_t bytes) {
  std::vector<std::string> lemmas;
  std::ifstream in("/usr/share/wordnet/index.noun");
  for (std::string line; std::getline(in, line);) {
    const std::string lemma = line.substr(0, line.find(' '));
    if (!line.empty() && line[0] != ' ' &&
        std::all_of(lemma.begin(), lemma.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      lemmas.push_back(lemma);
  }
  EXPECT_GT(lemmas.size(), 10'000u);
  if (lemmas.empty()) return {};
  std::string text;
  std::uint64_t state = 7;
  std::size_t line = 0;
  while (text.size() < bytes) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const std::string& word = lemmas[(state >> 33) % lemmas.size()];
    const char* gap = line + word.size() > 70 ? "\r\n" : " ";
    line = *gap == ' ' ? line + word.size() + 1 : 0;
    text += word;
    text += gap;
  }
  return text;
}

// The peak memory of find --rank -n 2-10 --forward --where -p on the file
// at passage, its lines written to output.
double RankPeak(const std::string& passage, const std::string& output) {
  const ProgramResult r =
      RunProgram({.Argv = {TARNWISE_CLI_PATH, "find", "--rank", "-n", "2-10", "--forward", "--where", "-p", passage},
                  .StdoutPath = output,
                  .Env = {"WNSEARCHDIR=/usr/share/wordnet"}});
  EXPECT_EQ(r.exitStatus, 0) << passage;
  return static_cast<double>(r.maxRssKiB) * 1024;
}

// find --rank on a passage of a few MB of words drawn at random from the
// lexicon: each valid word meets thousands of the passage's words that
// score for it, but only the best three of them are shown, and only those
// are kept. The peak beyond that of a one-line clue (the lexicon and the
// meaning sources) stays within three times the passage and a few KiB for
// each distinct valid word (its meanings, glosses and links, read once);
// keeping every reason took some 30 KiB a word.
TEST(CliScaleLexicon, RankKeepsOnlyTheReasonsItShows) {
  if (kSanitized) GTEST_SKIP() << "memory figures mean nothing under a sanitizer";
  if (!RankCanRun()) GTEST_SKIP() << "needs the default dictionary and the installed lexicon";
  TempDir dir;
  std::ofstream(dir.Path("passage.txt"), std::ios::binary) << LexiconWords(3'000'000);
  std::ofstream(dir.Path("clue.txt")) << "a flower with tentacles: enomena\n";
  const double alone = RankPeak(dir.Path("clue.txt"), dir.Path("clue-out.txt"));
  const double ranked = RankPeak(dir.Path("passage.txt"), dir.Path("out.txt"));
  const double words = static_cast<double>(LineCount(dir.Path("out.txt")));
  const double bytes = static_cast<double>(std::filesystem::file_size(dir.Path("passage.txt")));
  std::printf("find --rank on %.0f MB: %.0f valid words, peak %.0f MB, %.0f MB on a clue\n", bytes / 1e6, words,
              ranked / 1e6, alone / 1e6);
  EXPECT_GT(words, 10'000);
  EXPECT_LE(ranked - alone, 3 * bytes + 16 * 1024 * words)
      << "beyond the clue: " << (ranked - alone) / words / 1024 << " KiB a word";
  // The best three reasons of every word, as before.
  std::ifstream in(dir.Path("out.txt"));
  std::size_t most = 0;
  for (std::string l; std::getline(in, l);) {
    const std::string why = l.substr(0, l.rfind('\t'));
    most = std::max<std::size_t>(most, static_cast<std::size_t>(std::count(why.begin(), why.end(), ',')) + 1);
  }
  EXPECT_EQ(most, 3u);
}

// find --rank keeps each distinct word's first run alone: the same words six
// times over rank the same words, and the peak grows by a few bytes for each
// byte added (the passage, and the ranking's tables of its words), however
// many runs they hold. Keeping every run took hundreds of bytes a byte.
TEST(CliScaleLexicon, RankHoldsEachWordOnceHoweverOftenItComes) {
  if (kSanitized) GTEST_SKIP() << "memory figures mean nothing under a sanitizer";
  if (!RankCanRun()) GTEST_SKIP() << "needs the default dictionary and the installed lexicon";
  TempDir dir;
  const std::string words = LexiconWords(2'000'000);
  std::ofstream(dir.Path("once.txt"), std::ios::binary) << words;
  {
    std::ofstream out(dir.Path("six.txt"), std::ios::binary);
    for (int i = 0; i < 6; ++i) out << words;
  }
  const double once = RankPeak(dir.Path("once.txt"), dir.Path("once-out.txt"));
  const double six = RankPeak(dir.Path("six.txt"), dir.Path("six-out.txt"));
  const double added = 5.0 * static_cast<double>(words.size());
  std::printf("find --rank on %.0f MB and six times that: peak %.0f MB and %.0f MB\n", words.size() / 1e6, once / 1e6,
              six / 1e6);
  // The runs across the joins of the copies are a few words more.
  const std::size_t ranked = LineCount(dir.Path("once-out.txt"));
  EXPECT_GT(ranked, 10'000u);
  EXPECT_NEAR(static_cast<double>(LineCount(dir.Path("six-out.txt"))), static_cast<double>(ranked), 100.0);
  EXPECT_LE(six - once, 3 * added) << "peak grew by " << (six - once) / added << " bytes a byte added";
}

// A rarity table beside the program far larger than any table is refused by
// its size, before it is read, and the table is made from the lexicon.
TEST(CliScaleLexicon, AnOutsizedRarityTableIsNotRead) {
  if (kSanitized) GTEST_SKIP() << "memory figures mean nothing under a sanitizer";
  TempDir dir;
  std::filesystem::create_directory(dir.Path("wn"));
  WriteLexicon(dir.Path("wn"), SmallLexicon());
  std::filesystem::create_directory(dir.Path("bin"));
  const std::string cli = dir.Path("bin/tarnwise-cli");
  std::filesystem::copy_file(TARNWISE_CLI_PATH, cli);
  {
    std::ofstream out(dir.Path("bin/Lexicon.rarity"), std::ios::binary);
    const std::string block(1 << 20, 'a');
    for (int i = 0; i < 300; ++i) out << block << '\n';
  }
  std::ofstream(dir.Path("words.txt")) << "anemone\n";
  std::ofstream(dir.Path("clue.txt")) << "a flower with tentacles: enomena\n";
  const ProgramResult r = RunProgram(
      {.Argv = {cli, "find", "--rank", "-d", dir.Path("words.txt"), "--lexicon", dir.Path("wn"), dir.Path("clue.txt")},
       .StdoutPath = dir.Path("out.txt"),
       .Env = {"XDG_CACHE_HOME=" + dir.Path("cache")}});
  EXPECT_EQ(r.exitStatus, 0);
  std::ifstream in(dir.Path("out.txt"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.substr(0, line.find('\t')), "anemone");
  EXPECT_LT(r.maxRssKiB, 64 * 1024) << "peak " << r.maxRssKiB / 1024 << " MiB";
  std::printf("a rarity table of 300 MB beside the program: peak memory %ld MiB\n", r.maxRssKiB / 1024);
}

}  // namespace
