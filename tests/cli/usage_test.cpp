// tarnwise-cli's arguments: usage errors, help, and the errors that every
// subcommand reports the same way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/RunCli.h"
#include "support/LexiconFixture.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Runs tarnwise-cli with good and bad arguments, files and streams, and holds it to one scheme of
// results: status 2 for a usage error, 1 for input or output that fails, 0 for help and version.
// Most tests walk a table of calls and compare status, error text and output, with SCOPED_TRACE
// naming the case that failed. In this first table a length must lie from 2 to 10 and a range must
// not run backwards, so 1-4 fails at its lower end, 4-11 at its upper and 5-4 by its order. An
// error must leave standard output empty, so that a pipeline never takes a message for data.
TEST(CliUsage, BadArgumentsExitTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"list", "-n", "1"},
      {"list", "-n", "11"},
      {"list", "-n", "x"},
      {"list", "-n", ""},
      {"list", "-n", "7.5"},
      {"list", "-n", "4-"},
      {"list", "-n", "-4"},
      {"list", "-n", "5-4"},
      {"list", "-n", "4-11"},
      {"list", "-n", "1-4"},
      {"list", "-n", "4-5-6"},
      {"find", "-n", "0", "-d", "words.txt"},
      {"list", "-n"},
      {"list", "a.txt", "b.txt"},
      {"list", "--bogus"},
      {"find", "-d"},
      {"dic"},
      {"dic", "words"},
      {"dic", "stats"},
      {"dic", "lookup", "words.dic"},
      {"dic", "convert", "in.txt"},
      {"dic", "convert", "in.txt", "out.dic", "extra"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const TCliRun run = RunCli(args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_THAT(run.Err, StartsWith("tarnwise-cli: "));
    EXPECT_EQ(run.Out, "");
  }
}

TEST(CliUsage, LengthMessagesSayWhatIsWrong) {
  EXPECT_THAT(RunCli({"list", "-n", "11"}).Err, HasSubstr("a length is a number from 2 to 10, not \"11\""));
  // Both ends of 5-4 are allowed lengths, so the message has to speak of their order and not of
  // the limits.
  EXPECT_THAT(RunCli({"list", "-n", "5-4"}).Err, HasSubstr("the range 5-4 runs backwards"));
}

TEST(CliUsage, HelpGoesToStandardOutput) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"list", "--help"}, {"find", "-h"}, {"dic", "--help"}, {"dic", "convert", "--help"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const TCliRun run = RunCli(args);
    EXPECT_EQ(run.Status, 0);
    EXPECT_THAT(run.Out, HasSubstr("Usage: tarnwise-cli"));
    EXPECT_EQ(run.Err, "");
  }
  // Each subcommand prints its own options, so these look for one that belongs to the command
  // asked about.
  EXPECT_THAT(RunCli({"find", "--help"}).Out, HasSubstr("--forward"));
  for (const char* command : {"list", "find"})
    EXPECT_THAT(RunCli({command, "--help"}).Out, HasSubstr("-p,--all-punctuation")) << command;
  EXPECT_THAT(RunCli({"dic", "convert", "--help"}).Out, HasSubstr("--force"));
}

TEST(CliUsage, UnknownCommandsAreNamedWithTheNearestAsAHint) {
  // Closes each of the messages below, so the table holds the first line alone.
  const std::string more = "\nRun with --help for more information.\n";
  // A hint is given for a near miss: lst lacks one letter and fidn has two swapped. frobnicate is
  // near no command and gets none. An unknown word also wins over --help and --version, which
  // would otherwise end with status 0.
  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"lst"}, "tarnwise-cli: unknown command 'lst'; did you mean 'list'?"},
      {{"fidn", "-n", "3"}, "tarnwise-cli: unknown command 'fidn'; did you mean 'find'?"},
      {{"dic", "wrods", "F"}, "tarnwise-cli: unknown command 'dic wrods'; did you mean 'dic words'?"},
      {{"dic", "--help", "lokup"}, "tarnwise-cli: unknown command 'dic lokup'; did you mean 'dic lookup'?"},
      {{"frobnicate"}, "tarnwise-cli: unknown command 'frobnicate'"},
      {{"--version", "x"}, "tarnwise-cli: unknown command 'x'"},
      {{"dic", "st"}, "tarnwise-cli: unknown command 'dic st'"},  // too short to guess from
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const TCliRun run = RunCli(c.args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, c.err + more);
    EXPECT_EQ(run.Out, "");
  }
  // After the command, words are the command's own: a file here.
  EXPECT_EQ(RunCli({"list", "lst"}).Status, 1);
}

TEST(CliUsage, VersionIsTheProjectVersion) {
  const TCliRun run = RunCli({"--version"});
  EXPECT_EQ(run.Status, 0);
  // Built from the macro, so a new version number needs no change here.
  EXPECT_EQ(run.Out, std::string("tarnwise-cli ") + TARNWISE_VERSION + "\n");
  EXPECT_EQ(run.Err, "");
  EXPECT_THAT(RunCli({"--help"}).Out, HasSubstr("--version"));
}

TEST(CliUsage, AFailedWriteOfHelpOrVersionExitsOne) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"dic", "convert", "-h"}, {"--version"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // The fields go by position: the fourth sends standard output to /dev/full, a Linux device on
    // which every write fails for want of space. Help and version would exit 0, so the failed
    // write has to change the status.
    const TCliRun run = RunCli(TCliCall{args, {}, {}, "/dev/full", {}, {}});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "tarnwise-cli: Cannot write to standard output. No space left on device\n");
  }
}

// The passage of list and find; standard input waits behind each, unread.
TEST(CliErrors, UnreadableInputExitsOne) {
  TempDir dir;
  // Never created, so that opening it fails.
  const std::string missing = dir.Path("missing.txt");
  std::filesystem::create_directory(dir.Path("folder"));
  // Gives find a dictionary it can read, so the error can come only from the passage.
  WriteFile(dir.Path("words.txt"), "ab\n");
  struct {
    const char* name;
    std::string path;
    std::string err;
  } cases[] = {
      {"missing file", missing, "tarnwise-cli: " + missing + ": No such file or directory\n"},
      {"folder", dir.Path("folder"), "tarnwise-cli: " + dir.Path("folder") + ": is a directory\n"},
      // As for cat: an unset variable in "$FILE" does not quietly read
      // standard input.
      {"empty name", "", "tarnwise-cli: '': No such file or directory\n"},
  };
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"list"}, {"find", "-d", dir.Path("words.txt")}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(command[0] + ", " + c.name);
      std::vector<std::string> args = command;
      // The path goes in as an argument of its own even when it is empty, which a shell would do
      // for "$FILE" in quotes.
      args.insert(args.end(), {"-n", "2", c.path});
      // Were standard input read, "ba ba" would give output: the run ba, reversed, is ab, which is
      // also in find's word list. The empty output below thus shows that it was left alone.
      const TCliRun run = RunCli(args, "ba ba");
      EXPECT_EQ(run.Status, 1);
      EXPECT_EQ(run.Err, c.err);
      EXPECT_EQ(run.Out, "");
    }
  }
}

// Standard input is named so, not made a path of the current folder.
TEST(CliErrors, StandardInputThatIsAFolder) {
  // The two ways to ask for standard input: no file at all, and a lone dash.
  for (const char* file : {"", " -"}) {
    SCOPED_TRACE(file);
    // The shell is there for the redirection, which opens the root folder as standard input. The
    // argument after the script becomes $0, so the program's path needs no quoting inside it, and
    // exec puts the program in the shell's place, so the status is the program's own.
    const TCliRun run = RunCli(
        TCliCall{{"-c", std::string("exec \"$0\" list") + file + " < /", CliPath()}, "", "/bin/sh", {}, "/tmp", {}});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "tarnwise-cli: standard input: is a directory\n");
  }
}

// Every command that writes to standard output, on a full disk: the output
// is larger than the program's buffer for some, a line for others.
TEST(CliErrors, FailedWriteExitsOne) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  // Each word serves a case below: xx is found in the long row of x, ba in "ab" read backwards,
  // and anemone in enomena. Without them find would write nothing and no write could fail.
  WriteFile(dir.Path("words.txt"), "ab ba xx anemone\n");
  const std::string words = dir.Path("words.txt");
  std::filesystem::create_directory(dir.Path("wn"));
  WriteLexicon(dir.Path("wn"), SmallLexicon());
  // A single line can wait in the buffer until the program ends, so its failure shows only when
  // the buffer is flushed; long output fails while the search is still running. Both have to end
  // in the same status and message.
  struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {"list, much", {"list", "-n", "2"}, std::string(200000, 'x')},
      {"list, a line", {"list", "-n", "2"}, "ab"},
      {"find, much", {"find", "-n", "2", "-d", words}, std::string(200000, 'x')},
      {"find, a line", {"find", "-n", "2", "-d", words}, "ab"},
      {"dic words", {"dic", "words", words}, ""},
      {"dic stats", {"dic", "stats", words}, ""},
      {"dic lookup", {"dic", "lookup", words, "ab"}, ""},
      {"dic convert to standard output", {"dic", "convert", words, "-"}, ""},
      {"find --rank", {"find", "--rank", "--lexicon", dir.Path("wn"), "-d", words}, "enomena"},
      {"define", {"define", "--lexicon", dir.Path("wn"), "anemone"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The message below names neither command nor file, so one expected text serves every row.
    const TCliRun run = RunCli(TCliCall{c.args, c.input, {}, "/dev/full", dir.Path(""), {}});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "tarnwise-cli: Cannot write to standard output. No space left on device\n");
  }
}

// Endless input under a memory limit: a plain message, not the library's.
// (AddressSanitizer and ThreadSanitizer reserve more address space than any
// such limit allows.)
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(CliErrors, EndlessInputRunsOutOfMemoryWithAMessage) {
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
  // ulimit -v counts in units of 1024 bytes, so 400000 is about 390 MiB of address space. The
  // limit passes through exec to the program, and && keeps the program from starting without it if
  // the shell cannot set it.
  TCliCall call{{"-c", "ulimit -v 400000 && exec \"$0\" list /dev/zero", CliPath()}, "", "/bin/sh", {}, {}, {}};
  const TCliRun run = RunCli(call);
  // The program has to catch the failed allocation and end by itself, with the same status as for
  // other input it cannot read.
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "tarnwise-cli: Out of memory\n");
}
#endif

}  // namespace
