// tarnwise-cli list and find on threads: the passage cut into pieces, each
// searched on its own thread, must give exactly the one-thread output, with
// every option, wherever the cuts fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <set>

#include "cli/RunCli.h"
#include "support/LexiconFixture.h"
#include "support/TempDir.h"
#include "toolkit/Text.h"

namespace {

// Words with capitals, short and long, so that runs of every length 2 to 10
// are words across the cuts.
const char* const kWords[] = {"Anemone",  "is",       "dog", "god",   "ox",    "Tarn",    "wise", "enomena",
                              "stressed", "desserts", "a",   "I",     "level", "racecar", "pan",  "nap",
                              "deliver",  "reviled",  "ace", "cease", "noise", "easy",    "zoo"};
// Words of the list that a passage writes with accents, and those spellings
// in UTF-8 (and one in bytes that are not UTF-8), either way round, so that
// find folds them in both readings.
const char* const kAccentedWords[] = {"cafe", "naive", "ete", "creme", "noel", "oeuvre", "pilsner"};
const char* const kAccented[] = {"caf\xC3\xA9",
                                 "\xC3\251fac",
                                 "CAF\xC3\x89",
                                 "na\xC3\xAFve",
                                 "ev\xC3\257an",
                                 "\xC3\xA9t\xC3\xA9",
                                 "\xE9t\xE9",
                                 "cr\xC3\xA8me",
                                 "em\xC3\xA8rc",
                                 "No\xC3\xABl",
                                 "l\xC3\253oN",
                                 "\xC5\x93uvre",
                                 "P\xC3\xAFLSN\xC3\x88R",
                                 "R\xC3\x88NSL\xC3\x8FP",
                                 "pi\xC5\x82sner",
                                 "n\xC5\215el",
                                 "\xC3\x86on",
                                 "\xC3\237e"};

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
  // Accented words among the plain ones, joined by characters of two, three
  // and four bytes that are no letters, so that such a character stands
  // across every cut.
  const auto accented = [&](std::size_t words) {
    std::string text;
    static const char* const kJoins[] = {
        " ",        "\xE2\x80\x94", "\xE2\x80\xA6", "\xC2\xA0", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\xC2\xAD", "\r\n",         "\xC2\xBF",     ", "};
    for (std::size_t i = 0; i < words; ++i) {
      text += rng() % 2 ? kAccented[rng() % std::size(kAccented)] : kWords[rng() % std::size(kWords)];
      text += kJoins[rng() % std::size(kJoins)];
    }
    return text;
  };
  // Text with no ASCII byte at all: words of accented letters only, which
  // fold to words of the list, either way round, joined by characters that
  // are separators, dropped or neither, of two, three and four bytes; with
  // raw, bytes that are no part of a sequence and sequences cut short among
  // them. A cut can fall only where a character begins, and the cuts of
  // pieces smaller than a character fall inside one.
  const auto noAscii = [&](std::size_t words, bool raw) {
    static const char* const kSpelled[] = {"\xC3\x80\xC3\x87\xC3\x89",
                                           "\xC3\xA9\xC3\xA7\xC3\xA0",
                                           "\xC3\xA7\xC3\xA9\xC3\xA0\xC5\xA1\xC3\xA9",
                                           "\xC3\xA9\xC5\xA1\xC3\xA0\xC3\xA9\xC3\xA7",
                                           "\xC3\x91\xC3\x96\xC3\x8F\xC5\xA0\xC3\x89",
                                           "\xC3\xA9\xC5\xA1\xC3\xAF\xC3\xB6\xC3\xB1",
                                           "\xC3\xA9\xC3\xA0\xC5\xA1\xC3\xBD",
                                           "\xC3\xBD\xC5\xA1\xC3\xA0\xC3\xA9",
                                           "\xC5\xBE\xC3\xB6\xC3\xB6",
                                           "\xC3\xB6\xC3\xB6\xC5\xBE",
                                           "\xC3\x8F\xC5\xA0",
                                           "\xC3\xA0"};
    static const char* const kJoins[] = {"\xC2\xA0",     "\xE2\x80\x94",     "\xE2\x80\xA6", "\xE2\x80\x99",
                                         "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC2\xAD",     "\xEF\xBB\xBF",
                                         "\xC4\x80",     "\xC2\xBF"};
    static const char* const kRaw[] = {"\xE9", "\x80", "\xE2\x82", "\xFF\xFE", "\xF0\x9F\x98", "\xBF\xBF", "\xC3"};
    std::string text = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < words; ++i) {
      text += kSpelled[rng() % std::size(kSpelled)];
      text += raw && rng() % 3 == 0 ? kRaw[rng() % std::size(kRaw)] : kJoins[rng() % std::size(kJoins)];
    }
    return text;
  };
  // Line breaks of every kind, characters that are dropped and bytes that
  // are not UTF-8, side by side in any order: a dropped character opening a
  // line, or standing between a CR and an LF (which are then two line
  // breaks), wherever the cuts fall.
  const auto breaks = [&](std::size_t tokens) {
    static const char* const kTokens[] = {"\r", "\n", "\r\n", "\xC2\xAD", "\xE2\x80\x8B", "\xEF\xBB\xBF", "\xC3\xA9",
                                          "\xE2\x80\xA6", " ",
                                          // Bytes that are no part of a sequence, a sequence cut short, and
                                          // characters of four bytes and outside Windows-1252.
                                          "\xFF", "\xE2\x82", "\xE9t\xE9", "\xF0\x9F\x98\x80", "\xC4\x80"};
    std::string text;
    for (std::size_t i = 0; i < tokens; ++i)
      text += rng() % 3 ? kTokens[rng() % std::size(kTokens)] : kWords[rng() % std::size(kWords)];
    return text;
  };
  // Lines longer than the stretch that a piece reads on into before it, each
  // opened by a character that is dropped (one that would be a byte-order
  // mark at the text's start among them), so that the letters a piece's
  // last runs read on into stand on a line that begins before them.
  const auto longLines = [&] {
    std::string text = "xxxxxxxxxx\n";
    for (const char* open : {"\xEF\xBB\xBF", "\xEF\xBB\xBF", "\xC2\xAD", "\xEF\xBB\xBF"}) {
      text += open;
      for (int k = 0; k < 40; ++k) text += std::string(kWords[k % 8]) + " ";
      text += "\n";
    }
    return text;
  };
  return {
      {"ASCII prose", prose(120, false)},
      {"long lines opened by dropped characters", longLines()},
      {"line breaks and dropped characters", breaks(400)},
      {"accented letters and characters of several bytes", accented(150)},
      {"UTF-8 with marks that fold to separators", "\xEF\xBB\xBF" + prose(120, true)},
      {"bytes that are not UTF-8", prose(80, false) + "\xE9t\xE9\x81" + prose(40, false)},
      {"no ASCII byte", noAscii(150, false)},
      {"no ASCII byte, bytes that are not UTF-8 among them", noAscii(150, true).substr(3)},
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
      // Pieces of one byte up to more than a run, and up to more than a
      // line, on one thread and on several, read from the file and from
      // standard input.
      const std::pair<const char*, const char*> cuts[] = {{"1", "1"},   {"5", "1"},  {"5", "2"},  {"3", "3"},
                                                          {"1", "6"},   {"5", "7"},  {"4", "10"}, {"5", "64"},
                                                          {"3", "150"}, {"2", "300"}};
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

// find writes what list writes for the same passage and options, less the
// runs that are no word: each run is looked up lower-cased and its accented
// letters folded one for one, and written so. This holds find to what a
// filter of list's runs makes of them, wherever the text's bytes came from.
TEST_P(CliThreads, FindWritesTheListedRunsThatFoldToWords) {
  const auto [name, passage] = Passages()[GetParam()];
  SCOPED_TRACE(name);
  TempDir dir;
  std::string list;
  for (const char* word : kWords) list += std::string(word) + "\n";
  for (const char* word : kAccentedWords) list += std::string(word) + "\n";
  const std::string words = dir.Path("words.txt");
  WriteFile(words, list);
  std::set<std::string> known;
  for (const std::string& word : Lines(RunOk({"dic", "words", words}).Out)) known.insert(word);
  const std::string file = dir.Path("passage.txt");
  WriteFile(file, passage);

  const std::vector<std::vector<std::string>> searches = {
      {"-n", "2-10", "--forward", "--where"}, {"-n", "4"}, {"-p", "-n", "3-6", "--forward"}};
  std::size_t found = 0;
  for (const auto& search : searches) {
    std::vector<std::string> args = {"list"};
    args.insert(args.end(), search.begin(), search.end());
    args.insert(args.end(), {"--threads", "1", file});
    const bool forward = std::find(search.begin(), search.end(), "--forward") != search.end();
    const bool range = search[search[0] == "-p" ? 2 : 1].find('-') != std::string::npos;
    const std::size_t field = (forward ? 1 : 0) + (range ? 1 : 0);
    std::string expected;
    for (const std::string& line : Lines(RunOk(args).Out)) {
      std::vector<std::string> fields;
      for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab - from));
        if (tab == std::string::npos) break;
        from = tab + 1;
      }
      std::string run = Utf8ToAnsi(fields[field]);
      FoldAccentsInPlace(run);
      if (!known.count(run)) continue;
      fields[field] = AnsiToUtf8(run);
      for (std::size_t f = 0; f < fields.size(); ++f) expected += (f ? "\t" : "") + fields[f];
      expected += "\n";
    }
    found += Lines(expected).size();
    for (const char* threads : {"1", "3"}) {
      std::vector<std::string> find = {"find"};
      find.insert(find.end(), search.begin(), search.end());
      find.insert(find.end(), {"-d", words, "--threads", threads, "--piece-bytes", "7", file});
      SCOPED_TRACE(find[1] + " " + find[2] + " on " + threads);
      EXPECT_EQ(RunOk(find).Out, expected);
    }
  }
  if (passage.size() > 100) {
    EXPECT_GT(found, 20u);  // words were found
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

// find with the lexicon searches on the threads too: the words it keeps, their
// order, where they stand, and the ranking, which reads where each run
// begins in the cleaned passage, all as on one thread.
TEST(CliThreadsLexicon, RankKnownAndDefineGiveTheOneThreadOutput) {
  TempDir dir;
  WriteFile(dir.Path("words.txt"), "anemone\ngoose\ntent\ntnet\ndessert\nstressed\nwolf\n");
  std::filesystem::create_directory(dir.Path("wn"));
  WriteLexicon(dir.Path("wn"), SmallLexicon());
  // Each word that scores for anemone stands once, one at the passage's
  // end, far from the one run of anemone: a run placed wrongly in the
  // cleaned passage takes that word for one that hides it, and the score
  // changes.
  const std::string passage =
      "Uncover a seven-letter word in reverse, a creature with tentacles: tnet, enomena esoog.\r\n"
      "Stressed by r\xC3\253wolf, ESOOG\xC3\xA9 stressed a tent - terrestrial flower";
  WriteFile(dir.Path("passage.txt"), passage);
  const std::vector<std::vector<std::string>> searches = {
      {"-n", "4-8", "--rank"},
      {"-n", "4-8", "--rank", "--known", "--where", "--define", "--forward"},
      {"-n", "4-7", "--known", "--forward", "--where"},
      {"-n", "5-7", "-p", "--define", "--rank"},
      {"-n", "auto", "--rank", "-q"},
  };
  for (const auto& search : searches) {
    std::vector<std::string> args = {"find", "-d", dir.Path("words.txt"), "--lexicon", dir.Path("wn")};
    args.insert(args.end(), search.begin(), search.end());
    std::vector<std::string> one = args;
    one.insert(one.end(), {"--threads", "1", dir.Path("passage.txt")});
    const std::string expected = RunOk(one).Out;
    EXPECT_NE(expected, "");
    for (const auto& [threads, pieceBytes] : {std::pair{"1", "5"}, {"3", "1"}, {"4", "7"}, {"2", "64"}}) {
      std::vector<std::string> cut = args;
      cut.insert(cut.end(), {"--threads", threads, "--piece-bytes", pieceBytes, dir.Path("passage.txt")});
      SCOPED_TRACE(search[1] + " " + search[2] + " in pieces of " + pieceBytes + " on " + threads);
      EXPECT_EQ(RunOk(cut).Out, expected);
    }
  }
}

// A write that fails stops the threads and is reported as on one thread.
TEST(CliThreadCount, FailedWriteStopsTheThreads) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TCliCall call{
      {"list", "-n", "2-10", "--threads", "4", "--piece-bytes", "1000"}, std::string(300000, 'x'), {}, "/dev/full", {}};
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
