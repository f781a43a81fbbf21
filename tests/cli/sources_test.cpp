// tarnwise-cli's meaning sources beside WordNet: define and find --define
// with a small GCIDE and thesaurus where the installed ones stand, --dictd
// and --no-dicts, an empty source folder, damage, and the installed GCIDE.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/RunCli.h"
#include "support/DictdFixture.h"
#include "support/LexiconFixture.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Runs tarnwise-cli, in the fixture's tests on a temporary folder, and checks its output, error
// text and exit status to pin down how dictionary sources join the WordNet lexicon. SetUp writes
// the lexicon, the word list and the source folders, with no dictionary in them yet; a test that
// wants GCIDE calls WriteGcide before its first Run. Define builds an argument list around the
// lexicon, and Run picks the source folder through the environment, so one test can hold the same
// call against several sources. Googletest makes a new fixture for each test, so files damaged or
// added in one do not reach another.
class CliSources : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.Path("wn"));
    WriteLexicon(dir_.Path("wn"), SmallLexicon());
    std::filesystem::create_directories(dir_.Path("share/dictd"));
    // Stands but stays empty. The name none, used by a later test, must not be created here, since
    // it is the case of a folder that is missing.
    std::filesystem::create_directories(dir_.Path("empty"));
    // find reads a passage backwards, so the tests hide these words as enomena, esoog and edow.
    WriteFile(dir_.Path("words.txt"), "anemone\ngoose\nwode\nzzz\n");
  }
  // GCIDE knows wode (which WordNet does not) and anemone.
  void WriteGcide() {
    // Two entries share the headword wode, so a lookup has to give both, in this order. The texts
    // also carry what the output leaves out: "Mad. See {Wood}, a. [Obs.] --Chaucer." has to come
    // out as "Mad. See Wood, a."
    const TDictdFixture gcide = MakeDictd({
        {"anemone",
         "Anemone \\A*nem\"o*ne\\, n. [L. anemone.]\n   1. A genus of plants; windflower.\n"
         "      [1913 Webster]\n"},
        {"wode", "Wode \\Wode\\, a. [AS. w[=o]d.]\n   Mad. See {Wood}, a. [Obs.] --Chaucer.\n   [1913 Webster]\n"},
        {"wode", "Wode \\Wode\\, n.\n   Wood.\n   [1913 Webster]\n"},
    });
    // Index and text must come from the same fixture: the index holds positions in the
    // uncompressed text, so packing the text leaves them valid.
    WriteFile(dir_.Path("share/dictd/gcide.index"), gcide.Index);
    WriteFile(dir_.Path("share/dictd/gcide.dict.dz"), MakeDictzip(gcide.Text, 32));
  }
  TCliRun Run(std::vector<std::string> args, const std::string& share, std::string input = {}) {
    TCliCall call;
    call.Args = std::move(args);
    call.Input = std::move(input);
    call.Env = {"TARNWISE_DATA_DIR=" + dir_.Path(share)};
    return RunCli(call);
  }
  std::vector<std::string> Define(std::vector<std::string> words) {
    std::vector<std::string> args = {"define", "--lexicon", dir_.Path("wn")};
    // The words go last and may hold options too, such as --no-dicts, or --dictd with its path.
    args.insert(args.end(), words.begin(), words.end());
    return args;
  }
  TempDir dir_;
};

TEST_F(CliSources, DefineGivesTheDictionarysSensesAfterWordNets) {
  WriteGcide();
  // anemone is in both sources, wode in GCIDE alone and zzz in neither. The one miss makes the
  // status 1, yet the lines of the words found are still written.
  TCliRun run = Run(Define({"anemone", "wode", "zzz"}), "share");
  EXPECT_EQ(run.Out,
            "anemone\tn.\t1\tany woodland plant grown for its beautiful flowers\n"
            "anemone\tn.\t2\tmarine polyps that resemble flowers but have oral rings of tentacles\n"
            "anemone\tgcide\tA genus of plants; windflower.\n"
            "wode\tgcide\tMad. See Wood, a.\n"
            "wode\tgcide\tWood.\n");
  EXPECT_EQ(run.Err, "tarnwise-cli: zzz: not in the lexicon\n");
  EXPECT_EQ(run.Status, 1);

  // WordNet alone, as before.
  run = Run(Define({"--no-dicts", "wode"}), "share");
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "tarnwise-cli: wode: not in the lexicon\n");

  // find --define falls back the same way.
  run =
      Run({"find", "-d", dir_.Path("words.txt"), "--lexicon", dir_.Path("wn"), "-n", "4", "--define"}, "share", "edow");
  // Only the first of wode's two GCIDE senses is written, and without the source's name that
  // define gives.
  EXPECT_EQ(run.Out, "wode\tMad. See Wood, a.\n");

  // find --known takes a word that GCIDE knows for known, as the ranking
  // does; with WordNet alone it is not.
  const std::vector<std::string> known = {"find", "-d",     dir_.Path("words.txt"), "--lexicon", dir_.Path("wn"), "-n",
                                          "4",    "--known"};
  // zzz is in the word list and reads the same backwards, but its three letters fall short of the
  // length 4, so wode is the one word that can come out.
  EXPECT_EQ(Run(known, "share", "edow zzz").Out, "wode\n");
  std::vector<std::string> alone = known;
  alone.push_back("--no-dicts");
  EXPECT_EQ(Run(alone, "share", "edow zzz").Out, "");
}

TEST_F(CliSources, AnEmptySourceFolderChangesNothing) {
  WriteGcide();
  const std::string passage = "a terrestrial flower: enomena, edow esoog";
  for (const std::vector<std::string>& args :
       {Define({"anemone", "goose"}),
        {"find", "-d", dir_.Path("words.txt"), "--lexicon", dir_.Path("wn"), "-n", "4-7", "--rank", "--define"},
        {"find", "-d", dir_.Path("words.txt"), "--lexicon", dir_.Path("wn"), "-n", "4-7", "--known"}}) {
    SCOPED_TRACE(args.back());
    const TCliRun empty = Run(args, "empty", passage);
    std::vector<std::string> alone = args;
    alone.push_back("--no-dicts");
    // The reference run uses the folder where GCIDE does stand, so it also relies on --no-dicts to
    // shut it out. The passage holds edow, and a GCIDE that got in would add wode to the --known
    // output.
    const TCliRun wordnet = Run(alone, "share", passage);
    EXPECT_EQ(empty.Status, 0) << empty.Err;
    EXPECT_EQ(empty.Out, wordnet.Out);
    EXPECT_EQ(empty.Err, "");
  }
  // No such folder at all is the same.
  EXPECT_EQ(Run(Define({"goose"}), "none").Out, "goose\tn.\t1\ta web-footed aquatic bird\n");
}

TEST_F(CliSources, DictdAddsADatabaseNamedInItsLines) {
  const TDictdFixture jargon = MakeDictd({{"goose", "goose\n\n   To prod from behind.\n"}});
  WriteFile(dir_.Path("jargon.index"), jargon.Index);
  WriteFile(dir_.Path("jargon.dict"), jargon.Text);
  WriteGcide();
  // goose is in WordNet and jargon, wode in the installed GCIDE alone: its lines show that --dictd
  // adds to the installed sources and does not replace them.
  const TCliRun run = Run(Define({"--dictd", dir_.Path("jargon.index"), "goose", "wode"}), "share");
  EXPECT_EQ(run.Out,
            "goose\tn.\t1\ta web-footed aquatic bird\n"
            "goose\tjargon\tgoose\n"
            "goose\tjargon\tTo prod from behind.\n"
            "wode\tgcide\tMad. See Wood, a.\n"
            "wode\tgcide\tWood.\n");
  EXPECT_EQ(run.Status, 0) << run.Err;
  // Named by its base name, with the plain text beside it; --no-dicts
  // leaves it out too.
  EXPECT_EQ(Run(Define({"--dictd", dir_.Path("jargon"), "--no-dicts", "goose"}), "share").Out,
            "goose\tn.\t1\ta web-footed aquatic bird\n");

  // A database that is not there is an error before anything is read.
  const TCliRun missing = Run(
      {"find", "-d", dir_.Path("words.txt"), "--lexicon", dir_.Path("wn"), "--rank", "--dictd", dir_.Path("nothing")},
      "share", "esoog");
  // The option was given a base name; the message names the index file made from it.
  EXPECT_EQ(missing.Err,
            "tarnwise-cli: Dictionary database " + dir_.Path("nothing.index") + " is missing or not a regular file\n");
  EXPECT_EQ(missing.Status, 1);
}

TEST_F(CliSources, ADamagedDatabaseIsNamed) {
  WriteGcide();
  std::string packed = ReadFile(dir_.Path("share/dictd/gcide.dict.dz"));
  // One byte is overwritten in place, so the file keeps its length and the index still fits.
  packed[DictzipChunkSizeAt(0)] = 0;  // the first chunk's size
  WriteFile(dir_.Path("share/dictd/gcide.dict.dz"), packed);
  const TCliRun run = Run(Define({"wode"}), "share");
  // The byte position is left open. WordNet lacks wode too, so the damage has to be told apart
  // from a word that is simply not in the lexicon.
  EXPECT_THAT(run.Err, StartsWith("tarnwise-cli: Dictionary database " + dir_.Path("share/dictd/gcide.dict.dz") +
                                  " is damaged at byte "));
  EXPECT_EQ(run.Status, 1);
}

// Uses no fixture: the call names neither a lexicon nor a source folder, so it reads the installed
// files and is skipped where either is absent. The expected lines equal those of the small GCIDE's
// two wode entries.
TEST(CliInstalledSources, AWordOnlyGcideKnows) {
  if (!std::filesystem::exists("/usr/share/dictd/gcide.index")) GTEST_SKIP() << "dict-gcide is not installed";
  if (!std::filesystem::exists("/usr/share/wordnet/index.noun")) GTEST_SKIP() << "no WordNet database";
  const TCliRun run = RunCli({"define", "wode"});
  EXPECT_EQ(run.Out, "wode\tgcide\tMad. See Wood, a.\nwode\tgcide\tWood.\n");
  EXPECT_EQ(run.Status, 0);
}

}  // namespace
