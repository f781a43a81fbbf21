// tarnwise-cli dic: words, stats, lookup and convert.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "UDict/UDict.h"
#include "cli/RunCli.h"
#include "support/CodedFile.h"
#include "support/TempDir.h"
#include "support/WordModel.h"

namespace {

constexpr const char* kWordList = "/usr/share/dict/american-english";

// The three flags stand for mark40, mark20 and mark10 in that order: "an" has the first alone and
// is looked up as 100, "ant" has the other two and gives 011. The words are in dictionary order,
// as the entries of a coded file have to be.
const std::vector<TCodedWord> kMarked = {
    {"an", true, false, false},    {"and", false, false, false}, {"ant", false, true, true},
    {"bee", false, false, false},  {"been", true, false, false}, {"cab", false, false, true},
    {"cafe", false, false, false},
};

TEST(CliDic, WordsInDictionaryOrder) {
  TempDir dir;
  struct {
    const char* name;
    std::string file;
    std::string expected;
  } cases[] = {
      {"plain: sorted, lower-cased, cut at non-letters, no repeats", "Dog cat\r\nzebra, apple don't\nCAT\r\n",
       "apple\ncat\ndog\ndon\nt\nzebra\n"},
      {"coded: as the entries stand", MarkedCodedFile(kMarked), "an\nand\nant\nbee\nbeen\ncab\ncafe\n"},
      {"empty plain file", "", ""},
      {"a word longer than 255 letters", "b " + std::string(300, 'a') + " ab\r\n", std::string(300, 'a') + "\nab\nb\n"},
  };
  // In the first case don't is cut into don and t, and Dog, cat and CAT come out in lower case
  // with cat once. In the last, the 300 letters stay one word and sort before ab, because their
  // second letter is a.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.Path("dict"), c.file);
    const TCliRun run = RunCli({"dic", "words", dir.Path("dict")});
    ExpectSuccess(run, c.expected);
  }
}

TEST(CliDic, Stats) {
  TempDir dir;
  WriteFile(dir.Path("marked.dic"), MarkedCodedFile(kMarked));
  const TCliRun run = RunCli({"dic", "stats", dir.Path("marked.dic")});
  // Each index figure is the number of entries before the first one with that letter: three words
  // in a put b at 3, and two in b put c at 5. The "{" follows z in ASCII and closes the range of
  // z, so a letter's words always run up to the next letter's figure. The marks count an and been,
  // then ant, then ant and cab.
  EXPECT_EQ(run.Out,
            "entries 7\nmax-word-length 4\nmark40 2\nmark20 1\nmark10 2\n"
            "index a=0 b=3 c=5 d=7 e=7 f=7 g=7 h=7 i=7 j=7 k=7 l=7 m=7 n=7 o=7 p=7 q=7 r=7 s=7 t=7 u=7 v=7 w=7 "
            "x=7 y=7 z=7 {=7\n");
  EXPECT_EQ(run.Status, 0);
}

TEST(CliDic, LookupAsTheFilterAsks) {
  TempDir dir;
  WriteFile(dir.Path("marked.dic"), MarkedCodedFile(kMarked));
  const TCliRun run = RunCli({"dic", "lookup", dir.Path("marked.dic"), "an", "ant", "ANT", "and", "been", "cab", "ab",
                              "b", "anti", "caf\xC3\xA9", "caf\xE9", "an't", "a-n", ""});
  // Each line repeats the argument as given, so ANT stays in capitals though it is found. The
  // start of a word (b) or a longer form (anti) does not match, nor does an argument with a
  // character other than a letter a to z. The empty argument leaves a line that begins with the
  // space, and words not found do not change the status of 0.
  EXPECT_EQ(run.Out,
            "an yes 100\n"
            "ant yes 011\n"
            "ANT yes 011\n"
            "and yes 000\n"
            "been yes 100\n"
            "cab yes 001\n"
            "ab no\n"
            "b no\n"
            "anti no\n"
            "caf\xC3\xA9 no\n"
            "caf\xE9 no\n"
            "an't no\n"
            "a-n no\n"
            " no\n");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Status, 0);
}

TEST(CliDic, MissingDictionaryIsAnError) {
  TempDir dir;
  const std::string missing = dir.Path("none.dic");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"dic", "words", missing},
           {"dic", "stats", missing},
           {"dic", "lookup", missing, "dog"},
           {"dic", "convert", missing, dir.Path("out.dic")},
       }) {
    SCOPED_TRACE(args[1]);
    const TCliRun run = RunCli(args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "tarnwise-cli: Dictionary file " + missing + " not found\n");
    EXPECT_EQ(run.Out, "");
  }
  // The convert run must fail before it creates its output.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.dic")));
}

TEST(CliDic, DamagedDictionaryIsAnError) {
  TempDir dir;
  for (const std::string& bytes : {
           std::string("\200bee\r\n\200ant\r\n"),                         // out of order
           std::string("\200cab\r\n\203\xE9\r\n"),                        // a byte that is no letter a to z
           std::string("\200ant\r\n\200b") + '\0' + "ee\r\n\200cab\r\n",  // a NUL byte
       }) {
    WriteFile(dir.Path("damaged.dic"), bytes);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"dic", "words", dir.Path("damaged.dic")},
             {"find", "-d", dir.Path("damaged.dic"), "-"},
             {"dic", "convert", dir.Path("damaged.dic"), dir.Path("out.dic")},
         }) {
      SCOPED_TRACE(args[1] + " " + bytes);
      // The input read backwards is beeant, which holds both words of the first damaged file.
      // Standard output still has to stay empty, so no result may appear before the damage is
      // noticed.
      const TCliRun run = RunCli(args, "tnaeeb");
      EXPECT_EQ(run.Status, 1);
      EXPECT_EQ(run.Err, "tarnwise-cli: Dictionary file " + dir.Path("damaged.dic") + " is damaged at line 2\n");
      EXPECT_EQ(run.Out, "");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.dic")));
}

TEST(CliDic, ConvertWritesTheFormTheNameAsks) {
  TempDir dir;
  WriteFile(dir.Path("in.txt"), "been bee\r\ncab an and ant an\r\n");
  // Both strings hold the same six words. The coded form keeps the shared start of the entry
  // before: after an, "\202d" is and with two letters kept, and after bee, "\203n" is been with
  // three.
  const std::string coded = "\200an\r\n\202d\r\n\202t\r\n\200bee\r\n\203n\r\n\200cab\r\n";
  const std::string plain = "an\r\nand\r\nant\r\nbee\r\nbeen\r\ncab\r\n";
  struct {
    const char* in;
    const char* out;
    std::string expected;
  } cases[] = {
      {"in.txt", "a.dic", coded}, {"a.dic", "b.txt", plain}, {"in.txt", "c.TXT", plain},
      {"a.dic", "d", coded},      {"b.txt", "e.txt", plain}, {"a.dic", "f.txt.dic", coded},
  };
  // The order of the rows matters: a.dic, written by the first, is read by three later ones, and
  // b.txt, written by the second, is read by the fifth. A last extension of .txt in either case
  // gives the plain form, and other names, "d" and "f.txt.dic" among them, give the coded one.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " to " + c.out);
    const TCliRun run = RunCli({"dic", "convert", dir.Path(c.in), dir.Path(c.out)});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(ReadFile(dir.Path(c.out)), c.expected);
  }
}

TEST(CliDic, ConvertReplacesAnExistingFileOnlyWithForce) {
  TempDir dir;
  WriteFile(dir.Path("in.txt"), "dog\r\n");
  WriteFile(dir.Path("out.txt"), "keep me\r\n");

  TCliRun run = RunCli({"dic", "convert", dir.Path("in.txt"), dir.Path("out.txt")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "tarnwise-cli: " + dir.Path("out.txt") + " exists (use --force to replace it)\n");
  // The refusal must leave the old contents untouched, not just report the error.
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "keep me\r\n");

  // The name as given, relative as it was.
  run = RunCli(TCliCall{{"dic", "convert", "in.txt", "out.txt"}, {}, {}, {}, dir.Path(""), {}});
  EXPECT_EQ(run.Err, "tarnwise-cli: out.txt exists (use --force to replace it)\n");

  run = RunCli({"dic", "convert", dir.Path("in.txt"), dir.Path("out.txt"), "--force"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "dog\r\n");

  // Puts the old contents back, so that the short option, placed ahead of the names this time, is
  // seen to replace the file by itself.
  WriteFile(dir.Path("out.txt"), "keep me\r\n");
  run = RunCli({"dic", "convert", "-f", dir.Path("in.txt"), dir.Path("out.txt")});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "dog\r\n");

  // A file converted onto itself.
  run = RunCli({"dic", "convert", "--force", dir.Path("out.txt"), dir.Path("out.txt")});
  // The words survive only if the input has been read in full before the output takes its place.
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "dog\r\n");
}

// A failure names the file as it was given, in front of the module's
// message; the input, which exists, is not the file that failed.
TEST(CliDic, ConvertFailureToWriteNamesTheOutput) {
  TempDir dir;
  WriteFile(dir.Path("in.txt"), "dog\r\n");
  struct {
    const char* out;
    std::string err;
  } cases[] = {
      {"no-such-folder/out.txt", "no-such-folder/out.txt: File not found"},
      {"no-such-folder/out.dic", "no-such-folder/out.dic: Cannot create file \"" + dir.Path("no-such-folder/out.dic") +
                                     "\". No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    // The run starts in the temporary folder so that the names can be given relative. The coded
    // form's message still quotes the full path after the name as given, while the plain form's
    // has no path of its own.
    const TCliRun run = RunCli(TCliCall{{"dic", "convert", "in.txt", c.out}, {}, {}, {}, dir.Path(""), {}});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "tarnwise-cli: " + c.err + "\n");
    EXPECT_EQ(run.Out, "");
  }
}

// A plain list is text: its words with accented letters come in folded, not
// cut into fragments. A lookup asks the word as given, not folded.
TEST(CliDic, PlainListsAreReadAsText) {
  TempDir dir;
  // One file mixes encodings: the first two words carry accented letters in UTF-8, and the third
  // has ï as the single byte EF. All three have to come in folded, as applique, bodhran and naive.
  WriteFile(dir.Path("words.txt"), "appliqu\xC3\xA9\nbodhr\xC3\xA1n\nna\xEFve\n");
  ExpectSuccess(RunCli({"dic", "lookup", dir.Path("words.txt"), "appliqu", "bodhr", "applique", "bodhran", "naive",
                        "appliqu\xC3\xA9"}),
                "appliqu no\nbodhr no\napplique yes 000\nbodhran yes 000\nnaive yes 000\nappliqu\xC3\xA9 no\n");
  ExpectSuccess(RunCli({"dic", "words", dir.Path("words.txt")}), "applique\nbodhran\nnaive\n");

  constexpr const char* kInsane = "/usr/share/dict/american-english-insane";
  // Skipping here leaves out only the check on the large list; the expectations above have already
  // been tested.
  if (!std::filesystem::exists(kInsane)) GTEST_SKIP() << kInsane << " is not installed";
  ExpectSuccess(RunCli({"dic", "lookup", kInsane, "appliqu", "bodhr", "applique", "bodhran"}),
                "appliqu no\nbodhr no\napplique yes 000\nbodhran yes 000\n");
}

#ifdef TARNWISE_SHIPPED_DIC
// Built only when the build names a shipped dictionary. The fragment caf would be an entry if café
// had been cut at its accented letter instead of folded to cafe.
TEST(CliDic, TheShippedDictionaryHoldsTheFoldedWords) {
  ExpectSuccess(RunCli({"dic", "lookup", TARNWISE_SHIPPED_DIC, "cafe", "fiancee", "caf"}),
                "cafe yes 000\nfiancee yes 000\ncaf no\n");
}
#endif

// Files that an ordinary user may not read or write: every message names the
// file, as it was given.
TEST(CliDic, FilesThatMayNotBeReadOrWrittenAreNamed) {
  if (!CanRunAsOrdinaryUser()) GTEST_SKIP() << "the built program cannot be run as an ordinary user";
  namespace fs = std::filesystem;
  TempDir dir;
  // The ordinary user has to be able to enter this folder, reach the files by name and create new
  // ones, so that the refusals come from the files and from "shut" alone.
  fs::permissions(dir.Path(""), fs::perms::all);
  WriteFile(dir.Path("in.txt"), "dog\r\n");
  WriteFile(dir.Path("secret.txt"), "dog\r\n");
  WriteFile(dir.Path("secret.dic"), MarkedCodedFile(kMarked));
  fs::create_directory(dir.Path("shut"));
  for (const char* name : {"in.txt", "secret.txt", "secret.dic"})
    fs::permissions(dir.Path(name), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Write permission for the owner and nothing else, so reading is refused to the owner as well as
  // to others. It replaces the read permissions just set, which leaves in.txt as the readable
  // input.
  for (const char* name : {"secret.txt", "secret.dic"}) fs::permissions(dir.Path(name), fs::perms::owner_write);
  fs::permissions(dir.Path("shut"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"dic", "words", "secret.txt"}, "secret.txt: File access denied"},
      {{"dic", "stats", "secret.dic"}, "secret.dic: File access denied"},
      {{"find", "-d", "secret.txt", "in.txt"}, "secret.txt: File access denied"},
      {{"dic", "convert", "secret.txt", "out.dic"}, "secret.txt: File access denied"},
      {{"dic", "convert", "in.txt", "shut/out.txt"}, "shut/out.txt: File access denied"},
      // The module's own message stands after the name as given.
      {{"dic", "convert", "in.txt", "shut/out.dic"},
       "shut/out.dic: Cannot create file \"" + dir.Path("shut/out.dic") + "\". Permission denied"},
      {{"list", "secret.txt"}, "secret.txt: Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const TCliRun run = RunCli(AsOrdinaryUser(TCliCall{c.args, {}, {}, {}, dir.Path(""), {}}));
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "tarnwise-cli: " + c.err + "\n");
    EXPECT_EQ(run.Out, "");
  }
  // A refused write must not leave a partial or temporary file behind, and a dictionary that
  // cannot be read must not lead to an output file.
  EXPECT_THAT(FilesIn(dir.Path("shut")), ::testing::IsEmpty());
  EXPECT_FALSE(fs::exists(dir.Path("out.dic")));

  // The large dictionary, named as "Dic.ini" names it, here for a program of
  // its own with no "Dic.ini": its default beside the program.
  fs::create_directory(dir.Path("own"));
  fs::permissions(dir.Path("own"), fs::perms::all);
  const std::string program = dir.Path("own/tarnwise-cli");
  fs::copy_file(CliPath(), program);
  fs::copy_file(dir.Path("secret.txt"), dir.Path("own/Full.Dic"));
  fs::permissions(dir.Path("own/Full.Dic"), fs::perms::owner_write);
  // XDG_CONFIG_HOME names a folder that the test does not create, so the settings of whoever runs
  // the tests play no part. Without -d, find then turns to Full.Dic beside the copied program, and
  // the message carries its full path.
  const TCliRun run = RunCli(AsOrdinaryUser(
      TCliCall{{"find", "in.txt"}, {}, program, {}, dir.Path(""), {"XDG_CONFIG_HOME=" + dir.Path("config")}}));
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "tarnwise-cli: " + dir.Path("own/Full.Dic") + ": File access denied\n");
}

// "-" as OUT: standard output, with the bytes a .txt OUT would get (CR LF,
// 8-bit letters as they stand), so that a redirection makes the same file.
TEST(CliDic, ConvertToStandardOutputWritesThePlainFile) {
  TempDir dir;
  WriteFile(dir.Path("marked.dic"), MarkedCodedFile(kMarked));
  WriteFile(dir.Path("in.txt"), "been bee\r\ncab an\r\n");
  // A decoy in the working folder: a program that took "-" for a file name would refuse to replace
  // it, or overwrite it with --force.
  WriteFile(dir.Path("-"), "a file of that name stays\n");
  for (const char* in : {"marked.dic", "in.txt"}) {
    SCOPED_TRACE(in);
    // The reference is the file that a .txt output gets from the same input. The second input
    // finds it already there, hence --force.
    ASSERT_EQ(RunCli({"dic", "convert", dir.Path(in), dir.Path("expected.txt"), "--force"}).Status, 0);
    for (const std::vector<std::string>& extra : std::vector<std::vector<std::string>>{{}, {"--force"}}) {
      std::vector<std::string> args = {"dic", "convert", in, "-"};
      args.insert(args.end(), extra.begin(), extra.end());
      ExpectSuccess(RunCli(TCliCall{args, {}, {}, {}, dir.Path(""), {}}), ReadFile(dir.Path("expected.txt")));
    }
  }
  EXPECT_EQ(RunCli({"dic", "convert", dir.Path("marked.dic"), "-"}).Out,
            "an\r\nand\r\nant\r\nbee\r\nbeen\r\ncab\r\ncafe\r\n");
  EXPECT_EQ(ReadFile(dir.Path("-")), "a file of that name stays\n");
  // The exact list of names shows that writing to standard output leaves no extra file in the
  // folder.
  EXPECT_THAT(FilesIn(dir.Path("")), ::testing::ElementsAre("-", "expected.txt", "in.txt", "marked.dic"));
}

// Debian's word list, coded and back to plain text, against a computation
// of its own: lower-cased, cut at every byte that is no letter, sorted.
TEST(CliDic, WordListRoundTrip) {
  if (!std::filesystem::exists(kWordList)) GTEST_SKIP() << kWordList << " is not installed";
  TempDir dir;
  // An ASSERT, since the next step reads this file and would only repeat the failure.
  ASSERT_EQ(RunCli({"dic", "convert", kWordList, dir.Path("list.dic")}).Status, 0);
  ASSERT_EQ(RunCli({"dic", "convert", dir.Path("list.dic"), dir.Path("list.txt")}).Status, 0);

  // A std::set keeps the words sorted and without repeats, the same order and uniqueness that the
  // dictionary has to produce. The loop then writes them with CR LF for the converted file and
  // with LF for the output of dic words.
  const std::set<std::string> words = ModelWords(ReadFile(kWordList));
  std::string expected, expectedLines;
  for (const std::string& w : words) {
    expected += w + "\r\n";
    expectedLines += w + "\n";
  }
  // Guards against an empty comparison: if neither side held any words, the two checks below would
  // still agree.
  EXPECT_GT(words.size(), 50000u);
  EXPECT_EQ(ReadFile(dir.Path("list.txt")), expected);
  EXPECT_EQ(RunCli({"dic", "words", dir.Path("list.dic")}).Out, expectedLines);
}

}  // namespace
