// The dictd reader on small databases written by the test, plain and
// dictzip, whole, cut at every length, with bytes flipped and with chunk
// tables that lie, read where the system will not map the text and cut
// while it is mapped; the GCIDE text cleaning; and the installed GCIDE.
#include "lexicon/Dictd.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

#include "lexicon/DictdText.h"
#include "support/DictdFixture.h"
#include "support/Expect.h"
#include "support/FaultyReads.h"
#include "support/TempDir.h"

using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

namespace {

// Sorted as dictd sorts: folded, letters, digits and spaces alone.
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"00-database-short", "fixture dictionary\n"},
    {"Abacus", "Abacus \\Ab\"a*cus\\, n.\n   A frame with beads for counting.\n   [1913 Webster]\n"},
    {"ran", "Run \\Run\\, v. i. [imp. {Ran}; p. p. {Run}.]\n   1. To move swiftly.\n   [1913 Webster]\n"},
    {"Run", "Run \\Run\\, v. i. [imp. {Ran}; p. p. {Run}.]\n   1. To move swiftly.\n   [1913 Webster]\n"},
    {"run", "Run \\Run\\, n.\n   The act of running; a spell of it.\n   [1913 Webster]\n"},
    {"run-in", "Run-in \\Run\"-in`\\, n.\n   A quarrel.\n   [PJC]\n"},
    {"runner", "Runner \\Run\"ner\\, n.\n   One who runs.\n   [1913 Webster]\n"},
    {"wode", "Wode \\Wode\\, a. [AS. w[=o]d.]\n   Mad. See {Wood}. [Obs.] --Chaucer.\n   [1913 Webster]\n"},
};

struct TWritten {
  std::string Base, Index, Data;
  TDictdFixture Fixture;
};

TWritten Write(const TempDir& dir, bool zipped, std::size_t chunkLength = 16,
               const std::vector<std::pair<std::string, std::string>>& entries = kEntries) {
  TWritten w;
  w.Fixture = MakeDictd(entries);
  w.Base = dir.Path("fixture");
  w.Index = w.Base + ".index";
  w.Data = w.Base + (zipped ? ".dict.dz" : ".dict");
  WriteFile(w.Index, w.Fixture.Index);
  WriteFile(w.Data, zipped ? MakeDictzip(w.Fixture.Text, chunkLength) : w.Fixture.Text);
  return w;
}

std::vector<std::string> Headwords(const std::vector<TDictdEntry>& entries) {
  std::vector<std::string> out;
  for (const TDictdEntry& e : entries) out.push_back(e.Headword);
  return out;
}

// Every word of the fixture looked up, in a database that may be damaged:
// whatever fails, fails with an error that names a file of the database.
// Returns how many lookups failed.
int LookUpAll(TDictdDatabase& db, const TWritten& w) {
  int failed = 0;
  for (const auto& entry : kEntries) {
    try {
      for (const TDictdEntry& e : db.Lookup(entry.first)) EXPECT_LE(e.Text.size(), TDictdDatabase::kMaxDefinition);
    } catch (const EDictionaryError& e) {
      ++failed;
      const std::string message = e.what();
      EXPECT_TRUE(message.rfind("Dictionary database " + w.Index, 0) == 0 ||
                  message.rfind("Dictionary database " + w.Data, 0) == 0)
          << message;
    }
  }
  return failed;
}

TEST(Dictd, DefinitionsByFoldedHeadwordFromPlainAndZippedText) {
  for (const bool zipped : {false, true}) {
    for (const std::size_t chunk : {std::size_t{7}, std::size_t{64}, std::size_t{4096}}) {
      SCOPED_TRACE(testing::Message() << zipped << " " << chunk);
      TempDir dir;
      const TWritten w = Write(dir, zipped, chunk);
      // Opened by any of its names; searched on disk, or in memory.
      for (const std::string& name : {w.Base, w.Index, w.Data, std::string()}) {
        const std::unique_ptr<TDictdDatabase> db =
            name.empty() ? std::make_unique<TDictdDatabase>(w.Index, w.Data, 0) : TDictdDatabase::Open(name);
        EXPECT_EQ(db->Name(), "fixture");
        // "Run" and "run" fold alike; "ran" is another headword; two lines
        // that point to one text give it once.
        const std::vector<TDictdEntry> run = db->Lookup("RUN");
        EXPECT_THAT(Headwords(run), ElementsAre("Run", "run"));
        EXPECT_EQ(run[1].Text, kEntries[4].second);
        EXPECT_THAT(Headwords(db->Lookup("run in")), ElementsAre());
        EXPECT_THAT(Headwords(db->Lookup("Run-In")), ElementsAre("run-in"));
        EXPECT_THAT(Headwords(db->Lookup("runin")), ElementsAre("run-in"));
        EXPECT_THAT(Headwords(db->Lookup("abacus")), ElementsAre("Abacus"));
        EXPECT_TRUE(db->Knows("wode"));
        EXPECT_FALSE(db->Knows("wod"));
        EXPECT_TRUE(db->Lookup("zzz").empty());
        EXPECT_TRUE(db->Lookup("").empty());
        EXPECT_TRUE(db->Lookup("--").empty());
        EXPECT_EQ(db->Read(0, 5), "fixtu");
        EXPECT_EQ(db->Read(w.Fixture.Text.size() - 3, 3), "r]\n");
      }
    }
  }
  TempDir dir;
  EXPECT_FALSE(TDictdDatabase::Present(dir.Path("none")));
  EXPECT_THROW_WITH_MESSAGE(TDictdDatabase::Open(dir.Path("none")), EDictionaryError,
                            "Dictionary database " + dir.Path("none.index") + " is missing or not a regular file");
}

TEST(Dictd, AllCharactersWhenTheDatabaseSaysSo) {
  TempDir dir;
  const TWritten w = Write(dir, true, 16, {{"00-database-allchars", "\n"}, {"run", "plain\n"}, {"run-in", "hyphen\n"}});
  for (const int disk : {0, TDictdDatabase::kDiskSearches}) {
    TDictdDatabase db(w.Index, w.Data, disk);
    EXPECT_THAT(Headwords(db.Lookup("run-in")), ElementsAre("run-in"));
    EXPECT_TRUE(db.Lookup("runin").empty());
    EXPECT_THAT(Headwords(db.Lookup("RUN")), ElementsAre("run"));
  }
}

// Blank lines, at the top, between every two lines and at the end: the
// search on disk passes over them as the one in memory does, and finds
// every word wherever its halving lands.
TEST(Dictd, BlankLinesArePassedOverOnDiskAsInMemory) {
  TempDir dir;
  const TWritten w = Write(dir, true);
  std::string spaced = "\n";
  for (const char c : w.Fixture.Index) spaced += c == '\n' ? "\n\n\n" : std::string(1, c);
  WriteFile(w.Index, spaced);
  for (const int disk : {0, TDictdDatabase::kDiskSearches}) {
    SCOPED_TRACE(disk);
    TDictdDatabase db(w.Index, w.Data, disk);
    for (const auto& [headword, text] : kEntries) {
      SCOPED_TRACE(headword);
      const std::vector<TDictdEntry> entries = db.Lookup(headword);
      EXPECT_FALSE(entries.empty());
      for (const TDictdEntry& e : entries) EXPECT_EQ(db.Fold(e.Headword), db.Fold(headword));
    }
    EXPECT_TRUE(db.Lookup("runs").empty());
  }
}

TEST(Dictd, CutAtEveryLengthEndsInAnErrorThatNamesTheFile) {
  for (const bool zipped : {false, true}) {
    TempDir dir;
    const TWritten whole = Write(dir, zipped, 16);
    for (const std::string& path : {whole.Index, whole.Data}) {
      const std::string bytes = ReadFile(path);
      for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(path + " cut at " + std::to_string(length));
        WriteFile(path, bytes.substr(0, length));
        // The index searched on disk and in memory.
        for (const int disk : {0, TDictdDatabase::kDiskSearches}) {
          if (path == whole.Data && disk == 0) continue;
          TDictdDatabase db(whole.Index, whole.Data, disk);
          const int failed = LookUpAll(db, whole);
          // A dictzip file without its trailer, or a text without its last
          // definition's bytes, fails for some word.
          if (path == whole.Data) {
            EXPECT_GT(failed, 0);
          }
        }
      }
      WriteFile(path, bytes);
    }
  }
}

TEST(Dictd, FlippedBytesAreCaughtOrReadAsTheyStand) {
  TempDir dir;
  const TWritten whole = Write(dir, true, 16);
  for (const std::string& path : {whole.Index, whole.Data}) {
    const std::string bytes = ReadFile(path);
    for (std::size_t at = 0; at < bytes.size(); ++at)
      for (const unsigned char mask : {0x01, 0xFF}) {
        std::string flipped = bytes;
        flipped[at] = static_cast<char>(flipped[at] ^ mask);
        WriteFile(path, flipped);
        for (const int disk : {0, TDictdDatabase::kDiskSearches}) {
          if (path == whole.Data && disk == 0) continue;
          TDictdDatabase db(whole.Index, whole.Data, disk);
          LookUpAll(db, whole);
        }
      }
    WriteFile(path, bytes);
  }
}

TEST(Dictd, ChunkTablesThatLie) {
  TempDir dir;
  const TWritten w = Write(dir, true, 16);
  const std::string good = ReadFile(w.Data);
  auto damaged = [&](const std::string& bytes) {
    WriteFile(w.Data, bytes);
    TDictdDatabase db(w.Index, w.Data);
    try {
      for (const auto& entry : kEntries) db.Lookup(entry.first);
    } catch (const EDictionaryDamaged& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  auto set16 = [](std::string bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
    return bytes;
  };
  const std::string prefix = "Dictionary database " + w.Data + " is damaged at byte ";
  const std::size_t chunks = (w.Fixture.Text.size() + 15) / 16;
  // A chunk's size too large or too small: the next chunk starts in the
  // wrong place, or the file ends before the chunks do.
  for (const unsigned size : {0u, 1u, 0xFFFFu})
    EXPECT_THAT(damaged(set16(good, DictzipChunkSizeAt(0), size)), StartsWith(prefix));
  EXPECT_THAT(damaged(set16(good, DictzipChunkSizeAt(chunks - 1), 0xFFFF)), prefix + std::to_string(good.size()));
  // The chunk length, zero or not the one the chunks were made with.
  EXPECT_THAT(damaged(set16(good, 12 + 4 + 2, 0)), prefix + std::to_string(12 + 4 + 2));
  EXPECT_THAT(damaged(set16(good, 12 + 4 + 2, 17)), StartsWith(prefix));
  // A count that does not fit the field, or one short of the chunks.
  EXPECT_THAT(damaged(set16(good, 12 + 4 + 4, chunks + 1)), prefix + std::to_string(12 + 4 + 4));
  // The unpacked size in the trailer beyond what the chunks hold.
  EXPECT_THAT(damaged(set16(set16(good, good.size() - 4, 0xFFFF), good.size() - 2, 0)),
              prefix + std::to_string(good.size() - 4));
  // A plain gzip file is no dictzip file.
  std::string plain = good;
  plain[12] = 'X';
  WriteFile(w.Data, plain);
  TDictdDatabase db(w.Index, w.Data);
  EXPECT_THROW_WITH_MESSAGE(db.Lookup("run"), EDictionaryError,
                            "Dictionary database " + w.Data + " is a gzip file without dictzip's chunk table");
}

// Every word's definitions, or the message of the error that the lookup
// raised.
std::vector<std::string> Answers(TDictdDatabase& db) {
  std::vector<std::string> answers;
  for (const auto& [headword, text] : kEntries) {
    std::string answer;
    try {
      for (const TDictdEntry& e : db.Lookup(headword)) answer += e.Headword + ": " + e.Text;
    } catch (const EDictionaryError& e) {
      answer = e.what();
    }
    answers.push_back(answer);
  }
  return answers;
}

// A file system that cannot map the text: it is read at offsets, to the
// same definitions, and a read that fails is told as such.
TEST(Dictd, TextReadWhereTheSystemWillNotMapIt) {
  for (const bool zipped : {false, true}) {
    SCOPED_TRACE(zipped);
    TempDir dir;
    const TWritten w = Write(dir, zipped, 16);
    TDictdDatabase mapped(w.Index, w.Data);
    const std::vector<std::string> expected = Answers(mapped);
    TReadFaults faults;
    faults.Path = w.Data;
    faults.RefuseMap = true;
    {
      const TFaultyReads reads(faults);
      TDictdDatabase db(w.Index, w.Data);
      EXPECT_EQ(Answers(db), expected);
      EXPECT_EQ(db.Read(0, 5), "fixtu");
    }
    // A read error halfway through the file: the words before it are read,
    // the others fail with the error (all of them for dictzip, whose
    // trailer is read when the file is opened).
    faults.FailAt = ReadFile(w.Data).size() / 2;
    const TFaultyReads reads(faults);
    TDictdDatabase db(w.Index, w.Data);
    const std::vector<std::string> answers = Answers(db);
    int failed = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
      if (answers[i] == expected[i]) continue;
      EXPECT_EQ(answers[i], "Dictionary database " + w.Data + " cannot be read");
      ++failed;
    }
    EXPECT_GT(failed, 0);
    if (!zipped) {
      EXPECT_LT(failed, static_cast<int>(answers.size()));
    }
  }
}

// The text shortened by another program once it is mapped, before a byte of
// it is read: the reader goes on and says so, whether the cut takes the
// page it reads (a page of zeros takes its place) or leaves zeros at the
// end of one; a database opened afterwards reads the shorter file as it
// stands.
TEST(Dictd, TextCutWhileMappedIsTold) {
  for (const bool zipped : {false, true}) {
    TempDir dir;
    const TWritten w = Write(dir, zipped, 16);
    const std::string bytes = ReadFile(w.Data);
    for (const std::size_t cut : {std::size_t{0}, std::size_t{20}, bytes.size() / 2, bytes.size() - 1}) {
      SCOPED_TRACE(std::to_string(zipped) + " cut at " + std::to_string(cut));
      WriteFile(w.Data, bytes);
      TReadFaults faults;
      faults.Path = w.Data;
      bool cutOnce = false;
      faults.AfterMap = [&](const std::string& file) {
        if (!std::exchange(cutOnce, true)) {
          ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(cut)), 0);
        }
      };
      const TFaultyReads reads(faults);
      TDictdDatabase db(w.Index, w.Data);
      EXPECT_THROW_WITH_MESSAGE(db.Lookup("runner"), EDictionaryError,
                                "Dictionary database " + w.Data + " changed while it was read");
      LookUpAll(db, w);
    }
  }
}

TEST(Dictd, IndexLinesThatLieNameTheirByte) {
  // Each bad line, and the byte within it that the error names.
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"run\tA\n", 5},               // no length
      {"run\tA*\tB\n", 4},           // not base 64
      {"run\tA\tBBBBBBBBBBB\n", 6},  // too many digits
      {"run\tZZZZ\tB\n", 0},         // past the text's end
  };
  for (const auto& [index, within] : cases) {
    SCOPED_TRACE(index);
    TempDir dir;
    const TWritten w = Write(dir, true, 16);
    WriteFile(w.Index, "abacus\tA\tB\n" + index);
    for (const int disk : {0, TDictdDatabase::kDiskSearches}) {
      TDictdDatabase db(w.Index, w.Data, disk);
      EXPECT_THROW_WITH_MESSAGE(
          db.Lookup("run"), EDictionaryDamaged,
          "Dictionary database " + w.Index + " is damaged at byte " + std::to_string(11 + within));
      EXPECT_EQ(db.Lookup("abacus").size(), 1u);
    }
  }
}

TEST(DictdText, GcideEntriesCleanedToTheirSenses) {
  const std::string run =
      "Run \\Run\\ (r[u^]n), v. i. [imp. {Ran} (r[a^]n) or {Run}; p. p.\n"
      "   {Run}; p. pr. & vb. n. {Running}.] [AS. rinnan to flow. Cf. {Rennet}.]\n"
      "   1. To move swiftly; -- said of things animate. --Shak.\n"
      "      [1913 Webster]\n"
      "\n"
      "            \"Ha, ha, the fox!\" and after him they ran.\n"
      "                                                  --Chaucer.\n"
      "      [1913 Webster]\n"
      "   2. (Zool.) To flee, as from caf['e] danger. [Obs.]\n"
      "      (a) To go; (b) to come.\n"
      "      [1913 Webster]\n"
      "\n"
      "   Note: A run is properly quick.\n"
      "\n"
      "   Syn: Race; dash.\n";
  EXPECT_THAT(DictdSenses(run), ElementsAre("To move swiftly; -- said of things animate.",
                                            "To flee, as from cafe danger. To go; to come.", "Syn: Race; dash."));
  EXPECT_EQ(DictdGloss(run, 5), "To move swiftly; -- said");
  EXPECT_EQ(DictdGloss(run, 9), "To move swiftly; -- said of things animate. To");
  EXPECT_TRUE(DictdEntryNames(run, "RUN"));
  EXPECT_TRUE(DictdEntryNames(run, "ran"));
  EXPECT_TRUE(DictdEntryNames(run, "running"));
  EXPECT_FALSE(DictdEntryNames(run, "rennet"));  // the etymology's
  EXPECT_FALSE(DictdEntryNames(run, "runs"));

  const std::string orf = "Orf \\Orf\\, Orfe \\Or\"fe\\, n. (Zool.)\n   A fish. See {Id}.\n   [1913 Webster]\n";
  EXPECT_TRUE(DictdEntryNames(orf, "orfe"));
  EXPECT_TRUE(DictdEntryNames(orf, "Orf"));
  EXPECT_FALSE(DictdEntryNames(orf, "id"));
  EXPECT_THAT(DictdSenses(orf), ElementsAre("A fish. See Id."));
  // Another database's plain prose: its own entry, as it stands.
  EXPECT_TRUE(DictdEntryNames("foo\n\n   A word used in examples.\n", "bar"));
  EXPECT_THAT(DictdSenses("foo\n\n   A word used in examples.\n"), ElementsAre("foo", "A word used in examples."));
  EXPECT_TRUE(DictdSenses("").empty());
  EXPECT_TRUE(DictdSenses("\\\\\n[[[").empty());
}

TEST(Dictd, InstalledGcide) {
  if (!TDictdDatabase::Present("/usr/share/dictd/gcide")) GTEST_SKIP() << "dict-gcide is not installed";
  const std::unique_ptr<TDictdDatabase> db = TDictdDatabase::Open("/usr/share/dictd/gcide.index");
  std::vector<std::string> own;
  for (const TDictdEntry& e : db->Lookup("wode"))
    if (DictdEntryNames(e.Text, "wode")) own.push_back(DictdGloss(e.Text, 120));
  EXPECT_THAT(own, ElementsAre("Mad. See Wood, a.", "Wood."));
}

}  // namespace
