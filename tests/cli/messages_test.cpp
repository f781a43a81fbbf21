// Every message of tarnwise-cli in one voice: "tarnwise-cli: FILE: reason"
// with FILE as the user typed it, and usage errors that say what was
// expected, with the nearest name for a slip; each as a user would type it,
// with its exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cli/RunCli.h"
#include "support/LexiconFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Ends each usage error in the table. It begins with a newline because it closes the message's own
// line; the rows with status 1 end in a bare newline instead.
const std::string kMore = "\nRun with --help for more information.\n";

// Sets up one folder of files, then runs a table of calls against it. The rows share that folder,
// so a call that changed a file there could alter what later rows see.
TEST(CliMessages, EveryMessageAsTyped) {
  TempDir dir;
  WriteFile(dir.Path("words.txt"), "tent\r\n");
  WriteFile(dir.Path("in.txt"), "tnet\n");
  // Stays empty, so it can stand for a passage, an output and a lexicon folder with no lexicon in
  // it.
  fs::create_directory(dir.Path("folder"));
  // Nothing ever writes to this FIFO: a plain blocking open for reading would wait forever, so its
  // row also shows that the program comes back with an error.
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  fs::create_directory(dir.Path("wn"));
  WriteLexicon(dir.Path("wn"), SmallLexicon());
  // A lexicon whose noun index, large enough to be searched on disk, holds a
  // line too long to be one some way down.
  fs::create_directory(dir.Path("damaged"));
  WriteLexicon(dir.Path("damaged"), SmallLexicon());
  std::string index = ReadFile(dir.Path("damaged/index.noun"));
  // Finds where the lemmas start. From the first line that begins with "a" it goes back to the
  // last line indented by two spaces, then to just past that line's end. In "  1 x\n  2
  // y\nanemone" the finds give 11, 5 and 11, so the result is 12, the "a" of anemone.
  const std::size_t firstLemma = index.find("\n", index.rfind("\n  ", index.find("\na")) + 1) + 1;
  std::string filler;
  constexpr int kFiller = 2000;
  // Numbers from 10000 to 11999 all have five digits, so the lemmas aa10000 to aa11999 are in text
  // order as well. At 29 bytes a line they add 58,000 bytes.
  for (int i = 0; i < kFiller; ++i) filler += "aa" + std::to_string(10000 + i) + " n 1 0 1 0 00000000  \n";
  // "ab" sorts after every filler lemma and before "anemone", so only the length of this line is
  // wrong, not its place. It takes 400,023 bytes.
  const std::string longLine = "ab n 1 0 1 0 00000000 " + std::string(400000, '9') + "\n";
  // Counts the newlines before the first lemma. The insertion below comes after them, so the count
  // still holds for the finished file.
  const std::size_t licenceLines = std::count(index.begin(), index.begin() + firstLemma, '\n');
  index.insert(firstLemma, filler + longLine);
  WriteFile(dir.Path("damaged/index.noun"), index);
  const std::string longLineNumber = std::to_string(licenceLines + kFiller + 1);

  const struct {
    const char* name;
    std::vector<std::string> args;
    // A std::string, since some rows join kMore or the computed line number to their text.
    std::string err;
    // 1 when a file, dictionary or lexicon fails, 2 when the command line itself is wrong.
    int status;
  } cases[] = {
      // The passage.
      {"missing passage", {"list", "nosuch.txt"}, "tarnwise-cli: nosuch.txt: No such file or directory\n", 1},
      {"passage is a folder", {"list", "folder"}, "tarnwise-cli: folder: is a directory\n", 1},
      {"passage is a folder, find",
       {"find", "-d", "words.txt", "folder/"},
       "tarnwise-cli: folder/: is a directory\n",
       1},
      {"empty passage name", {"list", ""}, "tarnwise-cli: '': No such file or directory\n", 1},
      // The dictionary.
      {"dictionary is a folder", {"find", "-d", "/tmp", "in.txt"}, "tarnwise-cli: /tmp: is a directory\n", 1},
      {"dictionary is a FIFO", {"find", "-d", "fifo", "in.txt"}, "tarnwise-cli: fifo: is not a regular file\n", 1},
      {"dictionary is a device", {"dic", "words", "/dev/null"}, "tarnwise-cli: /dev/null: is not a regular file\n", 1},
      {"dictionary missing", {"dic", "stats", "nosuch.dic"}, "tarnwise-cli: Dictionary file nosuch.dic not found\n", 1},
      {"output is a folder", {"dic", "convert", "words.txt", "folder"}, "tarnwise-cli: folder: is a directory\n", 1},
      {"output exists",
       {"dic", "convert", "words.txt", "in.txt"},
       "tarnwise-cli: in.txt exists (use --force to replace it)\n",
       1},
      // The lexicon.
      {"no lexicon",
       {"define", "--lexicon", "folder", "tent"},
       "tarnwise-cli: no lexicon in folder (install wordnet-base, or set WNSEARCHDIR)\n",
       1},
      {"damaged lexicon line by its number",
       {"define", "--lexicon", "damaged", "tent"},
       "tarnwise-cli: Lexicon file damaged/index.noun is damaged at line " + longLineNumber + "\n",
       1},
      // Usage.
      {"no command", {}, "tarnwise-cli: expected a command: list, find, define or dic" + kMore, 2},
      {"no dic command", {"dic"}, "tarnwise-cli: dic: expected a command: words, stats, lookup or convert" + kMore, 2},
      {"threads not a number",
       {"find", "--threads", "abc", "in.txt"},
       "tarnwise-cli: --threads: abc is not a number from 1 to 1024" + kMore,
       2},
      {"threads out of range",
       {"list", "--threads", "0"},
       "tarnwise-cli: --threads: 0 is not a number from 1 to 1024" + kMore,
       2},
      {"length out of range",
       {"list", "-n", "11"},
       "tarnwise-cli: --length: a length is a number from 2 to 10, not \"11\"" + kMore,
       2},
      {"mistyped program option",
       {"--versoin"},
       "tarnwise-cli: unknown option '--versoin'; did you mean '--version'?" + kMore,
       2},
      {"option before the command",
       {"-n", "5", "x"},
       "tarnwise-cli: '5' is no command; did you mean 'find -n 5'?" + kMore,
       2},
      {"option before a command that has it",
       {"-n", "5", "list"},
       "tarnwise-cli: '5' is no command; did you mean 'list -n 5'?" + kMore,
       2},
      {"flag before the command",
       {"--forward", "list", "in.txt"},
       "tarnwise-cli: '--forward' goes after the command; did you mean 'list --forward'?" + kMore,
       2},
      {"mistyped option",
       {"find", "--rnak", "in.txt"},
       "tarnwise-cli: unknown option '--rnak'; did you mean '--rank'?" + kMore,
       2},
      {"mistyped option after values",
       {"find", "-n", "4", "-d", "words.txt", "--thread", "2"},
       "tarnwise-cli: unknown option '--thread'; did you mean '--threads'?" + kMore,
       2},
      {"unknown short option", {"list", "-z"}, "tarnwise-cli: unknown option '-z'" + kMore, 2},
      {"option of another command", {"list", "--rank"}, "tarnwise-cli: unknown option '--rank'" + kMore, 2},
      {"value missing", {"find", "--lexicon"}, "tarnwise-cli: --lexicon: expected DIR" + kMore, 2},
      {"mistyped command", {"fidn"}, "tarnwise-cli: unknown command 'fidn'; did you mean 'find'?" + kMore, 2},
      {"mistyped dic command",
       {"dic", "wrods", "x"},
       "tarnwise-cli: unknown command 'dic wrods'; did you mean 'dic words'?" + kMore,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The names in the rows are relative to the temporary folder, which keeps its changing path
    // out of the messages. XDG_CONFIG_HOME names a folder that the test never creates, so settings
    // of whoever runs the test stay out.
    const TCliRun run = RunCli(TCliCall{c.args, "", {}, {}, dir.Path(""), {"XDG_CONFIG_HOME=" + dir.Path("config")}});
    // Compares the whole text, so an extra warning or a missing newline fails too. EXPECT lets the
    // remaining rows run after a mismatch.
    EXPECT_EQ(run.Err, c.err);
    EXPECT_EQ(run.Status, c.status);
    // Errors go to standard error alone: a pipe reading the output gets nothing from a failed
    // call.
    EXPECT_EQ(run.Out, "");
  }
}

}  // namespace
