// --json: every line of list, find (with every option) and define is an
// object that a JSON parser reads, and its fields say what the same
// command's lines say.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string_view>

#include "cli/RunCli.h"
#include "support/DictdFixture.h"
#include "support/LexiconFixture.h"
#include "support/TempDir.h"

namespace {

using nlohmann::json;

// Runs each search twice on one passage, plain and then with --json, and checks that the two
// outputs say the same thing. A small lexicon, a word list and two dictd databases are written to
// a temporary folder first, since the searches read them. Each JSON object is turned back into the
// plain line it should match by a function that looks at the same arguments, so a field that is
// missing or differs from the text shows up as a mismatch. A second test compares the objects of
// define with fixed values.
constexpr const char* kPuzzle =
    "uncover a seven-letter word in reverse that may be defined as a terrestrial flower\n"
    "or a creature armed with tentacles: tnet, enomena esoog \xC3\xA9t\xC3\xA9 \xE2\x80\x9Cyzzz\xE2\x80\x9D";

bool Has(const std::vector<std::string>& args, const std::string& option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

// The line that find or list writes for the object, as the options make it.
std::string LineOf(const json& o, const std::vector<std::string>& args) {
  // Columns are added in the order the plain output has them: direction, reading, length, word,
  // score and reasons, places, gloss. Moving a block here breaks the comparison even when every
  // field is right.
  std::string line;
  const std::string reading = o.at("reading").get<std::string>();
  // The object names the reading "hidden" where the plain line of --forward says "reverse";
  // "forward" is the same in both.
  if (Has(args, "--forward")) line += (reading == "hidden" ? "reverse" : reading) + "\t";
  // More than one reading: each line begins with its name.
  const auto readings = std::find(args.begin(), args.end(), "--reading");
  // The value of --reading is the argument after it, so a search must not end with the bare
  // option. A single reading such as "forward" gets no column, while "forward,hidden" and "any"
  // do.
  if (readings != args.end() && (readings[1].find(',') != std::string::npos || readings[1] == "any"))
    line += reading + "\t";
  // A range is an argument that starts with a digit and holds a dash: "2-4" counts, "-n", "3" and
  // "auto" do not. No other argument of a search may have that shape, or a length column would be
  // expected wrongly.
  const bool range = std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return a.find('-') != std::string::npos && a[0] >= '0' && a[0] <= '9';
  });
  if (range) line += std::to_string(o.at("length").get<int>()) + "\t";
  line += o.at("word").get<std::string>();
  if (Has(args, "--rank")) {
    // A null score goes with a word that is not known and is written "unknown". A score of exactly
    // 0 is written "0", not "0.00", so it needs its own branch before the two-decimal format.
    if (o.at("score").is_null()) {
      EXPECT_FALSE(o.at("known").get<bool>());
      line += "\tunknown";
    } else if (o.at("score").get<double>() == 0) {
      line += "\t0";
    } else {
      char score[32];
      std::snprintf(score, sizeof score, "%.2f", o.at("score").get<double>());
      line += std::string("\t") + score;
    }
    line += "\t";
    const json& why = o.at("why");
    if (why.empty()) line += "-";
    // Without --why a WordNet reason reads "word: relation" and one from another source "word:
    // gcide gloss", joined by commas. With --why the joint is "; " and the relation becomes "*",
    // because the object holds only its short name.
    for (std::size_t i = 0; i < why.size(); ++i) {
      // The label of a dictd database's word is its name and "gloss".
      const std::string source = why[i].at("source"), relation = why[i].at("relation");
      EXPECT_THAT(source, ::testing::AnyOf("wordnet", "gcide", "jargon"));
      if (source != "wordnet") {
        EXPECT_EQ(relation, "gloss");
      }
      const std::string label = source == "wordnet" ? relation : source + " " + relation;
      // With --why the relation is in words, which the next check compares.
      line += (i ? (Has(args, "--why") ? "; " : ",") : "") + why[i].at("word").get<std::string>() + ": " +
              (Has(args, "--why") ? "*" : label);
    }
  } else if (Has(args, "--known")) {
    // --known adds no column, so the flag in the object is the only thing to check here.
    EXPECT_TRUE(o.at("known").get<bool>());
  }
  if (Has(args, "--where")) {
    const json& where = o.at("where");
    const auto place = [](const json& pair) {
      return std::to_string(pair[0].get<int>()) + ":" + std::to_string(pair[1].get<int>());
    };
    // When the object lists its letters, each gets its own place, joined by commas, and from and
    // to must repeat the first and last of them. Without that list the two ends are enough and are
    // joined by a dash.
    if (where.contains("letters")) {
      EXPECT_EQ(where.at("from"), where.at("letters").front());
      EXPECT_EQ(where.at("to"), where.at("letters").back());
      line += "\t";
      for (std::size_t i = 0; i < where.at("letters").size(); ++i)
        line += (i ? "," : "") + place(where.at("letters")[i]);
    } else {
      line += "\t" + place(where.at("from")) + "-" + place(where.at("to"));
    }
  }
  // A word without a gloss still gets the tab, so the column is there but empty.
  if (Has(args, "--define")) line += "\t" + (o.at("gloss").is_null() ? "" : o.at("gloss").get<std::string>());
  return line;
}

TEST(CliJson, EveryLineParsesAndSaysWhatTheLineSays) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path("wn"));
  WriteLexicon(dir.Path("wn"), SmallLexicon());
  // tnet stands in the passage as written and tent is the same letters reversed, which gives the
  // forward and the hidden reading a word each. ete is in the list without accents and has three
  // letters, so only searches that start at 3 can reach it.
  WriteFile(dir.Path("words.txt"), "anemone\r\ngoose\r\ntent\r\ntnet\r\nete\r\nzzzy\r\n");
  WriteFile(dir.Path("passage.txt"), kPuzzle);
  // A GCIDE of its own, whose goose is a creature: a reason from a source
  // beside WordNet.
  std::filesystem::create_directories(dir.Path("share/dictd"));
  const TDictdFixture gcide =
      MakeDictd({{"goose", "Goose \\Goose\\, n.\n   A web-footed bird; a creature of the pond.\n"}});
  WriteFile(dir.Path("share/dictd/gcide.index"), gcide.Index);
  WriteFile(dir.Path("share/dictd/gcide.dict.dz"), MakeDictzip(gcide.Text, 32));
  // One more, named by --dictd, in which a tent shelters a flower.
  const TDictdFixture jargon = MakeDictd({{"tent", "tent\n   A shelter of canvas for a flower show.\n"}});
  WriteFile(dir.Path("jargon.index"), jargon.Index);
  // This text is stored plain, while the one of gcide is compressed, so both forms of a dictd
  // database are read.
  WriteFile(dir.Path("jargon.dict"), jargon.Text);
  // Both runs of a search go through here, so they see the same data folder and can differ only in
  // their arguments.
  const auto runCli = [&](const std::vector<std::string>& args) {
    return RunCli(TCliCall{.Args = args, .Env = {"TARNWISE_DATA_DIR=" + dir.Path("share")}});
  };
  const std::vector<std::string> find = {"find", "-d", dir.Path("words.txt"), "--lexicon", dir.Path("wn")};
  const std::vector<std::vector<std::string>> searches = {
      {"list", "-n", "3"},
      {"list", "-n", "2-4", "--forward", "--where", "-p"},
      {"list", "-n", "auto", "-q", "--threads", "3", "--piece-bytes", "7"},
      {"list", "-n", "3", "--reading", "hidden,alternate,initials,finals", "--where"},
      {"list", "-n", "4", "--reading", "forward"},
      {"find", "-n", "4-7"},
      {"find", "-n", "4-7", "--forward", "--where", "-p", "--threads", "2"},
      {"find", "-n", "3-7", "--known", "--define"},
      {"find", "-n", "3-7", "--rank"},
      {"find", "-n", "3-7", "--rank", "--all-reasons", "--known", "--where", "--define", "--forward"},
      {"find", "-n", "auto", "-q", "--rank", "--define", "-p"},
      {"find", "-n", "3-7", "--rank", "--why", "--reading", "any", "--where", "--no-dicts"},
      {"find", "-n", "4", "--reading", "forward,hidden", "--define", "--where"},
      {"find", "-n", "3-7", "--rank", "--define", "--dictd", dir.Path("jargon.index"), "--threads", "1"},
      {"find", "-n", "4", "--rank", "--why", "--all-reasons", "--dictd", dir.Path("jargon")},
  };
  // The sources that gave a reason, over every search.
  std::set<std::string> sources;
  for (const auto& search : searches) {
    SCOPED_TRACE(::testing::PrintToString(search));
    // The first element only names the command. For find it is replaced by the common prefix with
    // the word list and the lexicon, which is why the copy starts at the second element.
    std::vector<std::string> args = search[0] == "find" ? find : std::vector<std::string>{"list"};
    args.insert(args.end(), search.begin() + 1, search.end());
    args.push_back(dir.Path("passage.txt"));
    const TCliRun text = runCli(args);
    ASSERT_EQ(text.Status, 0) << text.Err;
    args.push_back("--json");
    const TCliRun run = runCli(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const std::vector<std::string> lines = Lines(run.Out), expected = Lines(text.Out);
    // The sizes must agree before the loop, which indexes both lists with one counter. The check
    // for an empty list keeps a search that finds nothing from passing without comparing anything.
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_FALSE(lines.empty());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const json o = json::parse(lines[i]);
      ASSERT_TRUE(o.is_object()) << lines[i];
      if (o.contains("why"))
        for (const json& reason : o.at("why")) sources.insert(reason.at("source").get<std::string>());
      // The length in characters: UTF-8's bytes that begin one.
      const std::string word = o.at("word").get<std::string>();
      // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. The run "été" has five
      // bytes, of which two are continuations, so its length is 3.
      EXPECT_EQ(o.at("length").get<std::size_t>(), std::count_if(word.begin(), word.end(), [](char c) {
                  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                }));
      EXPECT_THAT(o.at("reading").get<std::string>(),
                  ::testing::AnyOf("hidden", "forward", "alternate", "initials", "finals"));
      std::string line = LineOf(o, args);
      if (Has(args, "--why")) {
        // Each "*" stands for the relation in words, up to "; " or the tab.
        std::string pattern;
        // The line is turned into a regular expression that must match the whole plain line. Marks
        // with a meaning of their own are escaped, so the point in a score matches only a point;
        // "*" is left out of that list because it is the placeholder.
        for (const char c : line) {
          if (c == '*') pattern += "[^;\t]*";
          else if (std::string_view("\\^$.|?+()[]{}").find(c) != std::string_view::npos)
            pattern += std::string("\\") + c;
          else pattern += c;
        }
        EXPECT_TRUE(std::regex_match(expected[i], std::regex(pattern))) << expected[i] << "\n" << lines[i];
      } else {
        EXPECT_EQ(line, expected[i]) << lines[i];
      }
    }
  }
  // Guards the fixtures: if one source stopped giving reasons, the lines could still agree with
  // each other, and its label would go untested.
  EXPECT_EQ(sources, (std::set<std::string>{"gcide", "jargon", "wordnet"}));
}

TEST(CliJson, DefineGivesOneObjectASense) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path("wn"));
  WriteLexicon(dir.Path("wn"), SmallLexicon());
  // An unknown word between two known ones does not stop the command: its message goes to standard
  // error and the status becomes 1, but the senses of the words around it are still written.
  const TCliRun run = RunCli({"define", "--json", "--no-dicts", "--lexicon", dir.Path("wn"), "anemones", "zzz", "ran"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "tarnwise-cli: zzz: not in the lexicon\n");
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 3u);
  const json first = json::parse(lines[0]), second = json::parse(lines[1]), third = json::parse(lines[2]);
  // Parsed objects are compared, so the order of the fields and the spaces do not matter, but a
  // field too many or too few fails. The word stays as it was asked for, and the lemma is its base
  // form.
  EXPECT_EQ(first, json::parse(R"({"word": "anemones", "lemma": "anemone", "pos": "n.", "sense": 1,
                                   "gloss": "any woodland plant grown for its beautiful flowers", "source": "wordnet"})"));
  EXPECT_EQ(second.at("sense"), 2);
  EXPECT_EQ(third.at("lemma"), "run");
  EXPECT_EQ(third.at("pos"), "v.");
  EXPECT_EQ(third.at("sense"), 1);
}

}  // namespace
