// tarnwise-cli list: the runs of the reversed passage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "cli/RunCli.h"
#include "search/Candidates.h"
#include "support/TempDir.h"

namespace {

// Feeds passages to the list command and compares its whole output, byte for byte. The first tests
// are tables of short inputs with results written out by hand, covering cleaning, encodings,
// length ranges, directions and positions. The later ones use longer passages and build the
// expected text from the extraction functions called directly, so the command and the library must
// agree on each run and its order. Positions are worked out a second time by a helper here rather
// than taken from the command.
TEST(CliList, RunsOfThePassage) {
  ExpectCases({"list"},
              {
                  {"separators out, case, digits and marks kept", {"-n", "3"}, "Top 10!", "!01\n01p\n1po\npoT\n"},
                  {"seven when no length is given", {}, "abc de\r\nfgh", "hgfedcb\ngfedcba\n"},
                  {"repeats stay", {"-n", "2"}, "aaaa", "aa\naa\naa\n"},
                  {"a tab is no separator", {"-n", "3"}, "a\tb", "b\ta\n"},
                  {"shorter than the length: nothing", {"-n", "4"}, "a-b-c", ""},
                  {"empty input: nothing", {}, "", ""},
                  {"long option", {"--length", "2"}, "abc", "cb\nba\n"},
              });
}

// Many bytes are written in octal because a hex escape takes in every hex digit after it:
// "\xA9fac" would be one escape, while "\251fac" is a byte and three letters. The UTF-16 inputs
// give their length of 8, since they hold zero bytes at which a plain literal would end.
TEST(CliList, InputTextBecomesEightBitTextAndComesBackAsUtf8) {
  ExpectCases(
      {"list"},
      {
          {"UTF-8 through Windows-1252", {"-n", "4"}, "caf\xC3\xA9", "\xC3\251fac\n"},
          {"invalid UTF-8 byte for byte", {"-n", "4"}, "caf\xE9", "\xC3\251fac\n"},
          {"curly apostrophe is a separator", {"-n", "4"}, "don\xE2\x80\x99t", "tnod\n"},
          {"em dash is a separator", {"-n", "2"}, "a\xE2\x80\224b", "ba\n"},
          {"ellipsis is a separator", {"-n", "2"}, "a\xE2\x80\246b", "ba\n"},
          {"no-break space is a separator", {"-n", "2"}, "a\xC2\240b", "ba\n"},
          {"euro sign kept, a character outside Windows-1252 becomes ?",
           {"-n", "4"},
           "a\xE2\x82\254b\xE2\x9C\x93",
           "?b\xE2\x82\254a\n"},
          {"undefined Windows-1252 byte comes back as its control character", {"-n", "3"}, "a\201b", "b\xC2\201a\n"},
          {"byte-order mark dropped", {"-n", "3"}, "\xEF\xBB\277abc", "cba\n"},
          {"byte-order mark dropped before invalid UTF-8", {"-n", "3"}, "\xEF\xBB\277ab\xE9", "\xC3\251ba\n"},
          {"a zero-width no-break space further in is dropped", {"-n", "2"}, "a\xEF\xBB\277b", "ba\n"},
          {"one invalid byte leaves the rest UTF-8", {"-n", "3"}, "\xFF\xC3\xA9t", "t\xC3\xA9\xC3\xBF\n"},
          {"soft hyphen and zero-width characters dropped",
           {"-n", "4"},
           "a\xC2\255b\xE2\x80\213c\xE2\x81\240d",
           "dcba\n"},
          {"a letter outside Windows-1252 without its marks", {"-n", "5"}, "Ky\xC5\x8Dto", "otoyK\n"},
          {"UTF-16 little-endian after its mark", {"-n", "3"}, std::string("\xFF\376a\0b\0\xE9\0", 8), "\xC3\251ba\n"},
          {"UTF-16 big-endian after its mark", {"-n", "3"}, std::string("\xFE\xFF\0a\0b\0\xE9", 8), "\xC3\251ba\n"},
      });
}

// A cleaned text of m characters has m - n + 1 runs of length n, and none when n is larger. For
// "abcd" and 3-10 that makes two runs of 3 and one of 4; the lengths from 5 up add nothing and are
// no error.
TEST(CliList, LengthRangesAndDirections) {
  ExpectCases(
      {"list"},
      {
          {"range: each length in turn, shortest first",
           {"-n", "2-3"},
           "abcd",
           "2\tdc\n2\tcb\n2\tba\n3\tdcb\n3\tcba\n"},
          {"a range of one length is still a range", {"-n", "3-3"}, "abcd", "3\tdcb\n3\tcba\n"},
          {"range with lengths too long for the passage", {"-n", "3-10"}, "abcd", "3\tdcb\n3\tcba\n4\tdcba\n"},
          {"forward after all reverse runs",
           {"-n", "3", "--forward"},
           "ab cd",
           "reverse\tdcb\nreverse\tcba\nforward\tabc\nforward\tbcd\n"},
          {"direction before length",
           {"-n", "2-3", "--forward"},
           "abc",
           "reverse\t2\tcb\nreverse\t2\tba\nreverse\t3\tcba\nforward\t2\tab\nforward\t2\tbc\nforward\t3\tabc\n"},
      });
}

// The place nearer the start of the input comes first, even though a reversed run begins at the
// other end. In "ab, c-d.e" the run "cb" has b in column 2 and c in column 5, hence 1:2-1:5. Where
// a run ends in a tab, as "a\t" does, the first tab in the expected line belongs to the run and
// the second parts the columns.
TEST(CliList, WhereGivesLinesAndColumnsOfTheInput) {
  ExpectCases(
      {"list"},
      {
          {"separators counted as columns",
           {"-n", "2", "--where"},
           "ab, c-d.e",
           "ed\t1:7-1:9\ndc\t1:5-1:7\ncb\t1:2-1:5\nba\t1:1-1:2\n"},
          {"LF", {"-n", "2", "--where"}, "ab\ncd", "dc\t2:1-2:2\ncb\t1:2-2:1\nba\t1:1-1:2\n"},
          {"CR LF is one line end", {"-n", "2", "--where"}, "ab\r\ncd", "dc\t2:1-2:2\ncb\t1:2-2:1\nba\t1:1-1:2\n"},
          {"lone CR", {"-n", "2", "--where"}, "ab\rcd", "dc\t2:1-2:2\ncb\t1:2-2:1\nba\t1:1-1:2\n"},
          {"lone CR, then CR LF: an empty line between",
           {"-n", "2", "--where"},
           "ab\r\r\ncd",
           "dc\t3:1-3:2\ncb\t1:2-3:1\nba\t1:1-1:2\n"},
          {"a tab is one column", {"-n", "2", "--where"}, "\tab", "ba\t1:2-1:3\na\t\t1:1-1:2\n"},
          {"UTF-8: a character is one column, the ellipsis too",
           {"-n", "2", "--where"},
           "\xC3\251a\xE2\x80\246b",
           "ba\t1:2-1:4\na\xC3\xA9\t1:1-1:2\n"},
          {"UTF-8: a character outside the basic plane is one column",
           {"-n", "2", "--where"},
           "\xF0\x9F\x98\200ab",
           "ba\t1:2-1:3\na?\t1:1-1:2\n"},
          {"byte for byte: a byte is one column",
           {"-n", "2", "--where"},
           "\xE9\xE9x",
           "x\xC3\xA9\t1:2-1:3\n\xC3\xA9\xC3\xA9\t1:1-1:2\n"},
          {"byte-order mark not counted", {"-n", "2", "--where"}, "\xEF\xBB\277ab", "ba\t1:1-1:2\n"},
          {"a soft hyphen is a column of its own", {"-n", "2", "--where"}, "a\xC2\255b", "ba\t1:1-1:3\n"},
          {"an invalid byte is one column, and UTF-8 after it one a character",
           {"-n", "2", "--where"},
           "\xFF\xC3\xA9x",
           "x\xC3\xA9\t1:2-1:3\n\xC3\xA9\xC3\xBF\t1:1-1:2\n"},
          {"UTF-16: a character is one column, its mark none",
           {"-n", "2", "--where"},
           std::string("\xFF\376a\0\n\0b\0\x26\040c\0", 12),
           "cb\t2:1-2:3\nba\t1:1-2:1\n"},
          {"forward runs, and the order of the columns",
           {"-n", "2-3", "--forward", "--where"},
           "ab\nc",
           "reverse\t2\tcb\t1:2-2:1\nreverse\t2\tba\t1:1-1:2\nreverse\t3\tcba\t1:1-2:1\n"
           "forward\t2\tab\t1:1-1:2\nforward\t2\tbc\t1:2-2:1\nforward\t3\tabc\t1:1-2:1\n"},
      });
}

// In the first case only a, b, c, d, 1 and é are left, six characters and so three runs of 4. The
// same kind of text without -p keeps its question mark, tab and exclamation mark as part of the
// runs. Positions still count what was removed: in "ab?\r\n(c)" the c is at 2:2, behind the
// bracket.
TEST(CliList, AllPunctuationLeavesOnlyLettersAndDigits) {
  ExpectCases(
      {"list"},
      {
          {"marks, tab and symbols go; digits and accented letters stay",
           {"-p", "-n", "4"},
           "a?b\t!c;\"d\"(1)\xC3\xA9\xE2\x82\xAC",
           "\xC3\2511dc\n1dcb\ndcba\n"},
          {"the same without -p", {"-n", "4"}, "a?b\t!", "!\tb?\n\tb?a\n"},
          {"long option", {"--all-punctuation", "-n", "3"}, "x: y! z", "zyx\n"},
          {"a character outside Windows-1252 goes too", {"-p", "-n", "2"}, "a\xE2\x9C\223b", "ba\n"},
          {"nothing but punctuation: nothing", {"-p"}, "?!;:\t()", ""},
          {"where: columns of the input, the marks between counted",
           {"-p", "-n", "3", "--where"},
           "ab?\r\n(c)",
           "cba\t1:1-2:2\n"},
          {"forward and a range",
           {"-p", "-n", "2-3", "--forward"},
           "a;b:c",
           "reverse\t2\tcb\nreverse\t2\tba\nreverse\t3\tcba\nforward\t2\tab\nforward\t2\tbc\nforward\t3\tabc\n"},
          {"forward with where",
           {"-p", "-n", "2", "--forward", "--where"},
           "a!\tb",
           "reverse\tba\t1:1-1:4\nforward\tab\t1:1-1:4\n"},
      });
}

TEST(CliList, FileDashAndStandardInputAgree) {
  TempDir dir;
  const std::string passage = "The quick brown fox\r\njumps over the lazy dog.\r\n";
  WriteFile(dir.Path("passage.txt"), passage);
  const TCliRun fromFile = RunCli({"list", "-n", "5", dir.Path("passage.txt")});
  EXPECT_EQ(fromFile.Status, 0);
  EXPECT_EQ(Lines(fromFile.Out).size(), 31u);  // 35 letters, runs of 5
  // A dash and no file name at all both mean standard input. The spaces, the full stop and the
  // line ends are dropped, which leaves 35 - 5 + 1 = 31 runs.
  EXPECT_EQ(RunCli({"list", "-n", "5", "-"}, passage).Out, fromFile.Out);
  EXPECT_EQ(RunCli({"list", "-n", "5"}, passage).Out, fromFile.Out);
}

TEST(CliList, DefaultPuzzleGivesTheWindowsList) {
  const std::string path = TestDataPath("default-puzzle.txt");
  const TCliRun run = RunCli({"list", path});
  ASSERT_EQ(run.Status, 0);
  const auto lines = Lines(run.Out);
  // The exact count is asserted first because the lines below index as far as 209. With the
  // default length of 7, 227 runs mean 233 characters after cleaning.
  ASSERT_EQ(lines.size(), 227u);
  EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              ::testing::ElementsAre("selcatn", "elcatne", "lcatnet", "catneth"));
  EXPECT_EQ(lines[209], "anemone");
  // The reversed text ends with the start of the passage, so the last run is the first seven
  // letters, "Youdont", turned round.
  EXPECT_EQ(lines.back(), "tnoduoY");

  // Every length against the extraction the window runs.
  const std::string puzzle = ReadFile(path);
  std::string expected;
  for (int n = 2; n <= 10; ++n)
    for (const std::string& c : ExtractCandidates(puzzle, n)) expected += std::to_string(n) + "\t" + c + "\n";
  EXPECT_EQ(RunCli({"list", "-n", "2-10", path}).Out, expected);

  // anemone, read backwards inside "phenomenally" on the second line.
  EXPECT_EQ(Lines(RunCli({"list", "--where", path}).Out)[209], "anemone\t2:24-2:30");
}

// "L:C" of every byte of a text in which a byte is a character.
std::vector<std::string> BytePositions(const std::string& text) {
  std::vector<std::string> positions;
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    positions.push_back(std::to_string(line) + ":" + std::to_string(column));
    // The CR of a CR LF pair does not end the line; it takes a column and the LF after it ends the
    // line. In "a\r\nb" the places are 1:1, 1:2, 1:3 and 2:1. A CR followed by anything else, or
    // by nothing, ends the line itself.
    const bool lineEnd = text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    column = lineEnd ? 1 : column + 1;
    line += lineEnd ? 1 : 0;
  }
  return positions;
}

// Every length, both directions, with positions, under both cleaning rules,
// against the extraction and the positions its cleaning reports: the forward
// runs are those of the passage turned round.
TEST(CliList, WhereAgreesWithTheCleanedTextsOrigins) {
  // The passages must hold one byte a character, as the position helper counts bytes. The two
  // written here mix lone CR, LF, CR LF and tabs with marks that only one of the rules removes.
  const std::string passages[] = {
      ReadFile(TestDataPath("default-puzzle.txt")),
      "..a-b\r\rc, d\n\n'e'f\r\ngh - i. \tj\n",
      "(x)? \"y\"; z!\t\r\n[1] w: v/u\n",
  };
  for (const auto rule : {TSeparators::Usual, TSeparators::AllPunctuation}) {
    for (const std::string& passage : passages) {
      SCOPED_TRACE(passage);
      const bool all = rule == TSeparators::AllPunctuation;
      SCOPED_TRACE(all ? "all punctuation" : "usual separators");
      const std::vector<std::string> at = BytePositions(passage);
      // The extraction always reverses what it is given, so handing it the passage already turned
      // round yields the forward runs.
      const std::string turned(passage.rbegin(), passage.rend());
      std::string expected;
      // Reverse comes first, and all lengths of one direction precede the other, as the command
      // writes them.
      for (const bool forward : {false, true}) {
        std::vector<std::size_t> origin;
        CleanReversed(forward ? turned : passage, rule, &origin);
        // A byte's offset in the passage, for a byte of the cleaned text.
        const auto offset = [&](std::size_t k) { return forward ? passage.size() - 1 - origin[k] : origin[k]; };
        for (int n = 2; n <= 10; ++n) {
          const auto runs = ExtractCandidates(forward ? turned : passage, n, rule);
          for (std::size_t i = 0; i < runs.size(); ++i) {
            // Run i covers the cleaned bytes i to i + n - 1. In the reverse direction the last of
            // them lies earliest in the passage, in the forward direction the first does, so the
            // smaller and larger offset are picked below.
            const std::size_t a = offset(i + n - 1), b = offset(i);
            expected += std::string(forward ? "forward" : "reverse") + "\t" + std::to_string(n) + "\t" + runs[i] +
                        "\t" + at[std::min(a, b)] + "-" + at[std::max(a, b)] + "\n";
          }
        }
      }
      std::vector<std::string> args = {"list", "-n", "2-10", "--forward", "--where"};
      if (all) args.push_back("-p");
      EXPECT_EQ(RunCli(args, passage).Out, expected);
    }
  }
}

// Every ASCII byte, in a text long enough to be cleaned many bytes at a time,
// capitals and separators of both rules side by side in any order: list
// gives the extraction's runs, and find those of them that are words,
// lower-cased.
TEST(CliList, EveryAsciiByteIsCleanedAsTheExtractionCleansIt) {
  // The seed is fixed and the numbers are taken straight from the generator, whose sequence the
  // standard defines, so each run of the test sees the same passage.
  std::mt19937 rng(29);
  std::string passage;
  for (int i = 0; i < 4000; ++i) {
    const unsigned pick = rng() % 4;
    // About a quarter of the bytes are any ASCII value from 1 to 127, zero left out; a quarter are
    // A to D and half are a to d. So few letters make runs repeat often, which the comparison with
    // find needs.
    passage += pick == 0 ? static_cast<char>(1 + rng() % 127) : static_cast<char>((pick == 1 ? 'A' : 'a') + rng() % 4);
  }
  TempDir dir;
  const std::string words = dir.Path("words.txt");
  for (const auto rule : {TSeparators::Usual, TSeparators::AllPunctuation}) {
    const bool all = rule == TSeparators::AllPunctuation;
    SCOPED_TRACE(all ? "all punctuation" : "usual separators");
    for (const int n : {2, 5}) {
      const std::vector<std::string> runs = ExtractCandidates(passage, n, rule);
      // A word list of some of the runs of letters, lower-cased.
      std::vector<std::string> lowered;
      std::set<std::string> known;
      std::string listed, list, found;
      for (const std::string& run : runs) {
        listed += run + "\n";
        // The reference is used only within this pass, since the next addition may move the
        // strings.
        std::string& lower = lowered.emplace_back(run);
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        // The order of these tests matters: a random number is drawn only for runs made of a to d,
        // and a word is recorded only when picked. The set refuses a word it already holds, so the
        // list names each word once.
        if (lower.find_first_not_of("abcd") == std::string::npos && rng() % 8 == 0 && known.insert(lower).second)
          list += lower + "\n";
      }
      // This needs a pass of its own. A word may be picked at a later occurrence than its first,
      // and find must report the earlier ones too, each as often as it occurs.
      for (const std::string& lower : lowered)
        if (known.count(lower)) found += lower + "\n";
      // The list is rewritten for each rule and length, and holds only words of the length being
      // searched.
      WriteFile(words, list);
      std::vector<std::string> args = {"-n", std::to_string(n), "--threads", "1"};
      if (all) args.push_back("-p");
      std::vector<std::string> listArgs = {"list"}, findArgs = {"find", "-d", words};
      listArgs.insert(listArgs.end(), args.begin(), args.end());
      findArgs.insert(findArgs.end(), args.begin(), args.end());
      EXPECT_EQ(RunCli(listArgs, passage).Out, listed) << "length " << n;
      EXPECT_EQ(RunCli(findArgs, passage).Out, found) << "length " << n;
      // Makes sure that find had enough words to look for. Only 4 x 4 = 16 words of length 2 can
      // be made from these letters, so the bound has to stay below 16.
      EXPECT_GT(known.size(), 10u);
    }
  }
}

}  // namespace
