// The WordNet reader: senses, glosses and base forms on a small database
// written by the test, damaged copies of it, and the installed database.
#include "lexicon/Lexicon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "support/LexiconFixture.h"
#include "support/TempDir.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

namespace {

TEST(Lexicon, SensesInTheDatabasesOrderWithTheirParts) {
  TempDir dir;
  WriteLexicon(dir.Path(""), SmallLexicon());
  TLexicon lexicon(dir.Path(""));
  const std::vector<TSense> senses = lexicon.Lookup("Anemone");
  ASSERT_EQ(senses.size(), 2u);
  EXPECT_EQ(senses[0].Pos, TPartOfSpeech::Noun);
  EXPECT_EQ(senses[0].Gloss, "any woodland plant grown for its beautiful flowers");
  EXPECT_THAT(senses[0].Examples, ElementsAre("anemones bloom early"));
  EXPECT_THAT(senses[0].Words, ElementsAre("anemone", "windflower"));
  ASSERT_EQ(senses[0].Hypernyms.size(), 1u);
  EXPECT_THAT(senses[0].Hypernyms[0].Words, ElementsAre("flower"));
  EXPECT_EQ(senses[0].Hypernyms[0].Gloss, "a plant cultivated for its blooms or blossoms");
  EXPECT_THAT(senses[1].Words, ElementsAre("sea anemone", "anemone"));
  EXPECT_THAT(senses[1].Hypernyms[0].Words, ElementsAre("anthozoan"));

  // Two examples, the gloss between them kept; a verb's frames skipped; an
  // adjective's marker taken off.
  const std::vector<TSense> run = lexicon.Lookup("ran");
  ASSERT_EQ(run.size(), 1u);
  EXPECT_EQ(run[0].Pos, TPartOfSpeech::Verb);
  EXPECT_EQ(run[0].Gloss, "move fast by using one's feet");
  EXPECT_THAT(run[0].Examples, ElementsAre("Don't run!", "run home"));
  EXPECT_THAT(lexicon.Lookup("glad")[0].Words, ElementsAre("glad"));
  EXPECT_EQ(PartOfSpeechLabel(lexicon.Lookup("fast")[0].Pos), "adv.");
  EXPECT_EQ(PartOfSpeechLabel(lexicon.Lookup("glad")[0].Pos), "adj.");

  EXPECT_EQ(lexicon.TaggedSenseCount("anemone"), 3);
  EXPECT_EQ(lexicon.TaggedSenseCount("anemones"), 3);
  EXPECT_TRUE(lexicon.Lookup("xyzzy").empty());
  EXPECT_FALSE(lexicon.Knows("xyzzy"));
  EXPECT_TRUE(lexicon.Lookup("").empty());
}

TEST(Lexicon, BaseFormsByExceptionsThenRules) {
  TempDir dir;
  WriteLexicon(dir.Path(""), SmallLexicon());
  for (const std::size_t diskSearchAbove : {TLexicon::kDiskSearchAbove, std::size_t{0}}) {
    SCOPED_TRACE(diskSearchAbove);
    TLexicon lexicon(dir.Path(""), diskSearchAbove);
    struct {
      const char* word;
      std::vector<std::string> bases;
    } const cases[] = {
        {"geese", {"goose"}},
        {"desserts", {"dessert"}},
        {"tentacles", {"tentacle"}},
        {"anemones", {"anemone"}},
        {"ran", {"run"}},
        {"running", {}},  // "runn" is no rule's form
        {"sea anemones", {"sea_anemone"}},
        {"tents", {"tent"}},
        {"gooses", {"goose"}},
        {"xyzzies", {}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.word);
      EXPECT_EQ(lexicon.BaseForms(c.word), c.bases);
    }
    EXPECT_THAT(lexicon.BaseForms("runs", TPartOfSpeech::Verb), ElementsAre("run"));
    EXPECT_TRUE(lexicon.BaseForms("runs", TPartOfSpeech::Noun).empty());
    EXPECT_EQ(lexicon.Lookup("anemones").size(), 2u);
  }
}

// Every form a word may be an inflection of, whether or not the index
// holds it: the word, its exceptions, then each rule whose ending it has
// (a noun in "ss" is no plural; an ending as long as the word is none).
TEST(Lexicon, PossibleBaseFormsByEveryExceptionAndRule) {
  TempDir dir;
  WriteLexicon(dir.Path(""), SmallLexicon());
  TLexicon lexicon(dir.Path(""));
  struct {
    const char* word;
    std::set<std::string> forms;
  } const cases[] = {
      {"glasses", {"glasses", "glasse", "glass"}},
      {"glass", {"glass", "glas"}},
      {"tallest", {"tallest", "tall", "talle"}},
      {"firemen", {"firemen", "fireman"}},
      {"men", {"men"}},
      {"baking", {"baking", "bake", "bak"}},
      {"geese", {"geese", "goose"}},
      {"ran", {"ran", "run"}},
      {"flies", {"flies", "flie", "fly", "fli"}},
      {"boxes", {"boxes", "boxe", "box"}},
      {"s", {"s"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    std::set<std::string> forms;
    lexicon.ForEachPossibleBaseForm(c.word, [&](std::string_view form) { forms.emplace(form); });
    EXPECT_EQ(forms, c.forms);
  }
}

TEST(Lexicon, WhereTheDatabaseIsLookedFor) {
  const char* saved = std::getenv("WNSEARCHDIR");
  const std::string keep = saved ? saved : "";
  setenv("WNSEARCHDIR", "/some/where", 1);
  EXPECT_EQ(TLexicon::DefaultDir(), "/some/where");
  setenv("WNSEARCHDIR", "", 1);
  EXPECT_EQ(TLexicon::DefaultDir(), "/usr/share/wordnet");
  if (saved) setenv("WNSEARCHDIR", keep.c_str(), 1);
  else unsetenv("WNSEARCHDIR");

  TempDir dir;
  EXPECT_FALSE(TLexicon::Present(dir.Path("")));
  WriteLexicon(dir.Path(""), SmallLexicon());
  EXPECT_TRUE(TLexicon::Present(dir.Path("")));
  std::filesystem::remove(dir.Path("data.adv"));
  std::filesystem::create_directory(dir.Path("data.adv"));
  EXPECT_FALSE(TLexicon::Present(dir.Path("")));
}

// Every word of the fixture, looked up in a fresh reader; what comes back
// is senses, nothing, or the damage named.
void LookUpEverything(const std::string& dir, std::size_t diskSearchAbove = TLexicon::kDiskSearchAbove) {
  TLexicon lexicon(dir, diskSearchAbove);
  try {
    for (const char* word : {"anemone", "geese", "tents", "run", "glad", "fast", "zzz", "flower"}) {
      for (const TSense& sense : lexicon.Lookup(word)) EXPECT_FALSE(sense.Words.empty());
      lexicon.TaggedSenseCount(word);
    }
  } catch (const ELexiconDamaged& e) {
    // A damaged offset in an index file shows as damage in its data file.
    EXPECT_THAT(e.what(), MatchesRegex("Lexicon file " + dir + "[a-z.]+ is damaged at (line|byte) [0-9]+"));
  }
}

TEST(Lexicon, CutAtEveryLengthOrWithBytesChangedReadsOrSaysWhereItIsDamaged) {
  TempDir dir;
  const std::string base = dir.Path("");
  WriteLexicon(base, SmallLexicon());
  for (const char* name : {"index.noun", "data.noun", "noun.exc", "data.verb"}) {
    const std::string path = base + name;
    const std::string good = ReadFile(path);
    SCOPED_TRACE(name);
    // An index file searched in memory, and on disk as a large one is.
    const bool index = path.find("index.") != std::string::npos;
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
      WriteFile(path, good.substr(0, cut));
      LookUpEverything(base);
      if (index) LookUpEverything(base, 0);
    }
    for (std::size_t at = 0; at < good.size(); ++at) {
      for (const char b : {'\n', ' ', '9', '|'}) {
        std::string bad = good;
        bad[at] = b;
        WriteFile(path, bad);
        LookUpEverything(base);
        if (index) LookUpEverything(base, 0);
      }
    }
    WriteFile(path, good);
  }
}

// A data line is read a piece at a time: a long one comes whole, however
// many reads it takes, and one cut anywhere is damage at its own offset.
TEST(Lexicon, ADataLineLongerThanAReadComesWholeOrIsDamage) {
  TempDir dir;
  const std::string base = dir.Path("");
  TFixtureLexicon fixture = SmallLexicon();
  std::map<std::string, std::string> glosses;
  for (const auto& [word, length] :
       std::vector<std::pair<std::string, std::size_t>>{{"longish", 1100}, {"longest", 9000}}) {
    std::string gloss;
    while (gloss.size() < length) gloss += word + " " + std::to_string(gloss.size()) + " ";
    gloss.pop_back();
    glosses[word] = gloss;
    fixture.Lemmas.push_back({word, 'n', 0, {static_cast<int>(fixture.Synsets.size())}});
    fixture.Synsets.push_back({'n', {word}, {}, gloss + "; \"the end\""});
  }
  WriteLexicon(base, fixture);
  for (const auto& [word, gloss] : glosses) {
    SCOPED_TRACE(word);
    const std::vector<TSense> senses = TLexicon(base).Lookup(word);
    ASSERT_EQ(senses.size(), 1u);
    EXPECT_EQ(senses[0].Gloss, gloss);
    EXPECT_THAT(senses[0].Examples, ElementsAre("the end"));
  }
  const std::string data = ReadFile(base + "data.noun");
  const std::size_t start = data.rfind('\n', data.find(" longest ")) + 1;
  const std::size_t end = data.find('\n', start);
  for (const std::size_t cut : {start + 10, start + 1023, start + 1024, start + 1025, start + 5000, end}) {
    SCOPED_TRACE(cut - start);
    WriteFile(base + "data.noun", data.substr(0, cut));
    try {
      TLexicon(base).Lookup("longest");
      ADD_FAILURE() << "no damage found";
    } catch (const ELexiconDamaged& e) {
      EXPECT_EQ(e.what(), "Lexicon file " + base + "data.noun is damaged at byte " + std::to_string(start));
    }
  }
}

TEST(Lexicon, DamageIsNamedByFileAndPlace) {
  TempDir dir;
  const std::string base = dir.Path("");
  TFixtureLexicon fixture = SmallLexicon();
  WriteLexicon(base, fixture);
  const std::string index = ReadFile(base + "index.noun");
  const std::string data = ReadFile(base + "data.noun");

  // An offset past the data file's end.
  const std::size_t anemone = index.find("anemone n");
  const std::size_t lineEnd = index.find("  \n", anemone);
  std::string bad = index;
  bad.replace(lineEnd - 8, 8, "99999999");
  WriteFile(base + "index.noun", bad);
  EXPECT_THROW(
      try { TLexicon(base).Lookup("anemone"); } catch (const ELexiconDamaged& e) {
        EXPECT_STREQ(e.what(), ("Lexicon file " + base + "data.noun is damaged at byte 99999999").c_str());
        throw;
      },
      ELexiconDamaged);

  // A line without its fields; lines out of order.
  struct {
    std::string text;
    const char* message;
  } const cases[] = {
      {"  1 licence\nanemone n\n", "line 2"},
      {"  1 licence\nanemone\n", "line 2"},
      {"  1 licence\nanemone n 2 1 @ 2 3 00000021\n", "line 2"},  // fewer offsets than synsets
      {"  1 licence\nanemone n 1 9 @ 1 3 00000021\n", "line 2"},  // more pointers than fields
      {"  1 licence\nanemone v 1 1 @ 1 3 00000021\n", "line 2"},  // another part of speech
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFile(base + "index.noun", c.text);
    for (const std::size_t diskSearchAbove : {TLexicon::kDiskSearchAbove, std::size_t{0}}) {
      try {
        TLexicon(base, diskSearchAbove).Lookup("anemone");
        ADD_FAILURE() << "no damage found";
      } catch (const ELexiconDamaged& e) {
        EXPECT_EQ(e.what(), "Lexicon file " + base + "index.noun is damaged at " + c.message);
      }
    }
  }

  // A line too long to be one, met in the middle of a search on disk, is
  // reported by its own number.
  WriteFile(base + "index.noun", "  1 licence\naardvark n 1 1 @ 1 0 00000021\nbee n 1 1 @ 1 0 00000021 " +
                                     std::string(200000, '9') + "\nzebra n 1 1 @ 1 0 00000021\n");
  try {
    TLexicon(base, 0).Lookup("zebra");
    ADD_FAILURE() << "no damage found";
  } catch (const ELexiconDamaged& e) {
    EXPECT_EQ(e.what(), "Lexicon file " + base + "index.noun is damaged at line 3");
  }

  // Lines out of order, a blank line, a licence line below the lemmas: found when the whole index is read
  // into memory, as a ranking reads it; a word or two looked up on disk may
  // read as unknown instead.
  for (const std::string text : {"  1 licence\nzebra n 1 1 @ 1 0 00000021\nanemone n 1 1 @ 1 0 00000021\n",
                                 "  1 licence\n\nanemone n 1 1 @ 1 0 00000021\n",
                                 "  1 licence\nanemone n 1 1 @ 1 0 00000021\n \nzebra n 1 1 @ 1 0 00000021\n"}) {
    WriteFile(base + "index.noun", text);
    TLexicon lexicon(base);
    try {
      for (int i = 0; i < 100; ++i) lexicon.Knows("zz" + std::to_string(i));
      ADD_FAILURE() << "no damage found";
    } catch (const ELexiconDamaged& e) {
      EXPECT_THAT(e.what(), MatchesRegex("Lexicon file " + base + "index.noun is damaged at line [23]"));
    }
  }

  // An offset inside a line; the data line's own offset field is checked.
  WriteFile(base + "index.noun", index);
  const std::size_t flower = index.find("flower n");
  bad = index;
  bad.replace(index.find("  \n", flower) - 8, 8, "00000003");
  WriteFile(base + "index.noun", bad);
  try {
    TLexicon(base).Lookup("flower");
    ADD_FAILURE() << "no damage found";
  } catch (const ELexiconDamaged& e) {
    EXPECT_EQ(e.what(), "Lexicon file " + base + "data.noun is damaged at byte 3");
  }

  // A missing data file is named too.
  WriteFile(base + "index.noun", index);
  std::filesystem::remove(base + "data.noun");
  EXPECT_THROW(TLexicon(base).Lookup("anemone"), ELexiconError);
}

// The small database with many more nouns, so that a search on disk reads
// a good many lines: w000 to w299, each of one synset.
TFixtureLexicon ManyNouns() {
  TFixtureLexicon l = SmallLexicon();
  for (int i = 0; i < 300; ++i) {
    char word[8];
    std::snprintf(word, sizeof word, "w%03d", i);
    l.Lemmas.push_back({word, 'n', 0, {static_cast<int>(l.Synsets.size())}});
    l.Synsets.push_back({'n', {word}, {}, "a filler"});
  }
  return l;
}

// What a fresh reader says of a word: "known", "unknown", or the damage.
std::string Outcome(const std::string& dir, const std::string& word, std::size_t diskSearchAbove) {
  try {
    return TLexicon(dir, diskSearchAbove).Knows(word) ? "known" : "unknown";
  } catch (const ELexiconError& e) {
    return e.what();
  }
}

// An index read into memory has its lines checked in pieces side by side:
// cut anywhere, it is damaged at the line that one pass over it names, and
// a sound one keeps its lines' numbers.
TEST(Lexicon, AnIndexCheckedInPiecesIsDamagedWhereOnePassFindsIt) {
  TempDir dir;
  const std::string base = dir.Path("");
  WriteLexicon(base, SmallLexicon());
  const std::vector<std::string> sound = {
      "  1 licence",
      "  2 licence",
      "aardvark n 1 1 @ 1 0 00000021",
      "bee n 1 1 @ 1 0 00000021",
      "cat n 1 1 @ 1 0 00000021",
      "dog n 1 1 @ 1 0 00000021",
      "eel n 1 1 @ 1 5 00000021",
  };
  // The lines, with line (from 1) replaced, or taken out when with is
  // empty, or another put before it.
  const auto text = [&](std::size_t line, const std::string& with, bool before = false) {
    std::string all;
    for (std::size_t i = 0; i < sound.size(); ++i) {
      if (i + 1 == line && before) all += with + "\n";
      if (i + 1 != line || before) all += sound[i] + "\n";
      else if (!with.empty()) all += with + "\n";
    }
    return all;
  };
  const auto damagedAt = [&](int line) {
    return "Lexicon file " + base + "index.noun is damaged at line " + std::to_string(line);
  };
  const struct {
    const char* name;
    std::string index;
    std::string word;
    std::string outcome;
  } cases[] = {
      {"sound", text(0, ""), "eel", "5"},
      {"sound without its last line end", text(0, "").substr(0, text(0, "").size() - 1), "eel", "5"},
      {"a lemma below a greater one", text(6, "bee n 1 1 @ 1 0 00000021"), "eel", damagedAt(6)},
      {"a lemma twice", text(5, "bee n 1 1 @ 1 0 00000021"), "eel", damagedAt(5)},
      {"a licence line below the lemmas", text(6, " licence"), "eel", damagedAt(6)},
      {"a licence line just below the first lemma", text(4, " licence"), "eel", damagedAt(4)},
      {"a blank line among the lemmas", text(6, "", true), "eel", damagedAt(6)},
      {"a blank line above them", text(3, "", true), "eel", damagedAt(3)},
      {"a lemma without its fields", text(7, "eel"), "eel", damagedAt(7)},
      {"a NUL", text(6, std::string("dog n 1 1 @ 1 0") + '\0' + " 00000021"), "eel", damagedAt(6)},
      {"no lemma", text(3, "").substr(0, 24), "eel", damagedAt(3)},
      // Found only when the line is read: by its number in the file.
      {"fields that do not add up", text(6, "dog n 2 1 @ 2 3 00000021"), "dog", damagedAt(6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(base + "index.noun", c.index);
    for (std::size_t pieceBytes = 1; pieceBytes <= c.index.size() + 1; ++pieceBytes) {
      SCOPED_TRACE(pieceBytes);
      try {
        TLexicon lexicon(base, TLexicon::kDiskSearchAbove, pieceBytes);
        lexicon.LoadAll();
        EXPECT_EQ(std::to_string(lexicon.TaggedSenseCount(c.word)), c.outcome);
      } catch (const ELexiconDamaged& e) {
        EXPECT_EQ(e.what(), c.outcome);
      }
    }
  }
}

// An index read into memory finds its lemmas by their hashes, each piece's
// in a table of its own: however it is cut, every lemma is found with its
// own line, and a word beside one (a letter short, one more, before the
// first, after the last) is not.
TEST(Lexicon, AnIndexInPiecesFindsEveryLemmaAndNothingBesideThem) {
  TempDir dir;
  const std::string base = dir.Path("");
  const TFixtureLexicon fixture = ManyNouns();
  WriteLexicon(base, fixture);
  std::set<std::string> nouns;
  std::map<std::string, std::size_t> synsets;
  for (const TFixtureLemma& lemma : fixture.Lemmas) {
    if (lemma.Pos == 'n') nouns.insert(lemma.Lemma);
    synsets[lemma.Lemma] += lemma.Synsets.size();
  }
  std::vector<std::string> words = {"a", "zzz", "w", "w30", "w299_"};
  for (const std::string& noun : nouns) {
    words.push_back(noun);
    words.push_back(noun + "0");
    words.push_back(noun.substr(0, noun.size() - 1));
  }
  const std::size_t size = ReadFile(base + "index.noun").size();
  for (const std::size_t pieceBytes : {std::size_t{1}, size / 15, size / 6, size / 2, size}) {
    SCOPED_TRACE(pieceBytes);
    TLexicon lexicon(base, TLexicon::kDiskSearchAbove, pieceBytes);
    lexicon.LoadAll();
    for (const std::string& word : words) {
      SCOPED_TRACE(word);
      const bool known = nouns.count(word) != 0;
      EXPECT_EQ(lexicon.BaseForms(word, TPartOfSpeech::Noun), known ? std::vector{word} : std::vector<std::string>{});
      // The entry read is the word's own: another's would be damage.
      EXPECT_EQ(lexicon.SenseSynsets(word).size(), synsets[word]);
    }
  }
}

// Two index lines swapped far apart: the search on disk checks every line it
// reads against the lemmas around it, and names the damage as the reading
// of the whole file does, where it would have told a word that the index
// holds for one it lacks.
TEST(Lexicon, TheSearchOnDiskNamesLinesOutOfOrderAsTheWholeReadDoes) {
  TempDir dir;
  const std::string base = dir.Path("");
  const TFixtureLexicon fixture = ManyNouns();
  WriteLexicon(base, fixture);
  std::vector<std::string> lines;
  {
    std::istringstream in(ReadFile(base + "index.noun"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  std::size_t named = 0;
  for (const auto& [a, b] : std::vector<std::pair<std::size_t, std::size_t>>{{20, 280}, {5, 150}, {100, 300}}) {
    SCOPED_TRACE(lines[a] + " / " + lines[b]);
    std::vector<std::string> swapped = lines;
    std::swap(swapped[a], swapped[b]);
    std::string text;
    for (const std::string& line : swapped) text += line + "\n";
    WriteFile(base + "index.noun", text);
    const std::string inMemory = Outcome(base, "zzz", TLexicon::kDiskSearchAbove);
    ASSERT_THAT(inMemory, MatchesRegex(".* is damaged at line [0-9]+"));
    for (const TFixtureLemma& lemma : fixture.Lemmas) {
      if (lemma.Pos != 'n') continue;
      SCOPED_TRACE(lemma.Lemma);
      const std::string onDisk = Outcome(base, lemma.Lemma, 0);
      // A word whose own line was moved may be missed by a search that
      // never passes it; any other is found or the damage named.
      const bool moved = swapped[a].rfind(lemma.Lemma + " ", 0) == 0 || swapped[b].rfind(lemma.Lemma + " ", 0) == 0;
      if (onDisk == "unknown" && moved) continue;
      if (onDisk != "known") {
        EXPECT_EQ(onDisk, inMemory);
      }
      named += onDisk == inMemory;
    }
  }
  EXPECT_GT(named, 0u);
}

// An index with no entry, a NUL inside an index line: damage, on disk and in
// memory. An exception list that is a loop of links: refused as a folder is.
TEST(Lexicon, AnEmptyIndexANulAndALinkLoopAreDamage) {
  TempDir dir;
  const std::string base = dir.Path("");
  WriteLexicon(base, SmallLexicon());
  const std::string index = ReadFile(base + "index.noun");
  for (const char* name : {"index.noun", "index.verb", "index.adj", "index.adv"}) WriteFile(base + name, "");
  for (const std::size_t diskSearchAbove : {TLexicon::kDiskSearchAbove, std::size_t{0}})
    EXPECT_EQ(Outcome(base, "anemone", diskSearchAbove), "Lexicon file " + base + "index.noun is damaged at line 1");
  WriteLexicon(base, SmallLexicon());
  WriteFile(base + "index.noun", "  1 licence\n  2 licence\n");
  EXPECT_EQ(Outcome(base, "anemone", TLexicon::kDiskSearchAbove),
            "Lexicon file " + base + "index.noun is damaged at line 3");

  std::string nul = index;
  nul.insert(nul.find(" ", nul.find("goose n")), 1, '\0');
  WriteFile(base + "index.noun", nul);
  // Read whole, whatever the word; on disk, when its search reads the line.
  for (const auto& [word, diskSearchAbove] : std::vector<std::pair<const char*, std::size_t>>{
           {"goose", TLexicon::kDiskSearchAbove}, {"zzz", TLexicon::kDiskSearchAbove}, {"goose", 0}})
    EXPECT_EQ(Outcome(base, word, diskSearchAbove), "Lexicon file " + base + "index.noun is damaged at line 6")
        << word << " " << diskSearchAbove;
  WriteFile(base + "index.noun", index);

  std::filesystem::create_directory(base + "folder");
  std::filesystem::create_symlink("noun.exc", base + "loop.exc");
  std::filesystem::remove(base + "noun.exc");
  std::filesystem::create_symlink("loop.exc", base + "noun.exc");
  const std::string loop = Outcome(base, "geese", 0);
  std::filesystem::remove(base + "noun.exc");
  std::filesystem::create_directory(base + "noun.exc");
  EXPECT_EQ(loop, Outcome(base, "geese", 0));
  EXPECT_EQ(loop, "Lexicon file " + base + "noun.exc is missing or not a regular file");
}

// The database as Debian installs it, when it is there.
TEST(Lexicon, InstalledDatabase) {
  const std::string dir = "/usr/share/wordnet";
  if (!TLexicon::Present(dir)) GTEST_SKIP() << "no WordNet database in " << dir;
  TLexicon lexicon(dir);
  EXPECT_THAT(lexicon.BaseForms("desserts"), ElementsAre("dessert"));
  EXPECT_THAT(lexicon.BaseForms("tentacles"), ElementsAre("tentacle"));
  EXPECT_THAT(lexicon.BaseForms("geese"), ElementsAre("goose"));
  EXPECT_THAT(lexicon.BaseForms("glasses"), Contains("glass"));
  const std::vector<TSense> anemone = lexicon.Lookup("anemone");
  ASSERT_EQ(anemone.size(), 2u);
  EXPECT_THAT(anemone[0].Gloss, HasSubstr("woodland plant of the genus Anemone"));
  EXPECT_THAT(anemone[0].Hypernyms[0].Words, ElementsAre("flower"));
  EXPECT_THAT(anemone[1].Gloss, HasSubstr("oral rings of tentacles"));
  EXPECT_THAT(anemone[1].Words, ElementsAre("sea anemone", "anemone"));
  const std::vector<TSense> breathe = lexicon.Lookup("breathes");
  ASSERT_FALSE(breathe.empty());
  EXPECT_EQ(breathe[0].Pos, TPartOfSpeech::Verb);
  EXPECT_EQ(breathe[0].Gloss, "draw air into, and expel out of, the lungs");
  EXPECT_THAT(breathe[0].Examples,
              ElementsAre("I can breathe better when the air is clean", "The patient is respiring"));
  EXPECT_GT(lexicon.TaggedSenseCount("dog"), 0);
  EXPECT_FALSE(lexicon.Knows("ylla"));
  std::size_t glosses = 0;
  lexicon.ForEachGloss([&](std::string_view) { ++glosses; });
  EXPECT_EQ(glosses, 117659u);
}

}  // namespace
