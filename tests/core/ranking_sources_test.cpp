// The ranking with the meaning sources beside WordNet: a small GCIDE and a
// small thesaurus written by the test beside the small lexicon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "lexicon/Lexicon.h"
#include "lexicon/Sources.h"
#include "search/Ranking.h"
#include "support/DictdFixture.h"
#include "support/LexiconFixture.h"
#include "support/RankedWords.h"
#include "support/TempDir.h"

using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

namespace {

std::vector<std::string> Labels(const TRankedWord& r) {
  std::vector<std::string> labels;
  for (const TMatch& m : r.Why) labels.push_back(m.Word + ": " + MatchLabel(m));
  return labels;
}

class RankingSources : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteLexicon(dir_.Path(""), SmallLexicon());
    std::filesystem::create_directories(dir_.Path("share/dictd"));
    std::filesystem::create_directories(dir_.Path("share/aiksaurus"));
    // Sorted as dictd sorts. wode and orfe are GCIDE's alone; tent's entry
    // says more than WordNet's gloss.
    const TDictdFixture gcide = MakeDictd({
        {"orfe", "Orfe \\Or\"fe\\, n. (Zool.)\n   A fish.\n   [1913 Webster]\n"},
        {"tent",
         "Tent \\Tent\\, n. [F. tente.]\n   A pavilion of canvas; -- said of an army's.\n"
         "   [1913 Webster]\n\n         Tents of Kedar. --Bible.\n   [1913 Webster]\n"},
        {"wode", "Wode \\Wode\\, a.\n   Mad; furious. --Chaucer.\n   [1913 Webster]\n"},
    });
    WriteFile(dir_.Path("share/dictd/gcide.index"), gcide.Index);
    WriteFile(dir_.Path("share/dictd/gcide.dict.dz"), MakeDictzip(gcide.Text, 64));
    const TThesaurusFixture thesaurus =
        MakeThesaurus({"gander", "Goose", "pavilion", "tent", "big top"}, {{1, 0, 1, 0}, {3, 2, 3, 2, 4}});
    WriteFile(dir_.Path("share/aiksaurus/words.dat"), thesaurus.Words);
    WriteFile(dir_.Path("share/aiksaurus/meanings.dat"), thesaurus.Meanings);
    sources_ = TMeaningSources::Open({}, true, dir_.Path("share"));
  }
  TempDir dir_;
  TLexicon lexicon_{dir_.Path("")};
  std::unique_ptr<TMeaningSources> sources_;
};

TEST_F(RankingSources, AWordWordNetLacksScoresByItsDictionaryGloss) {
  TRanking ranking(lexicon_, {}, {}, sources_.get());
  const std::vector<TRankedWord> ranked = ranking.Rank("furious army, xyz", {"xyzzy", "wode", "orfe"});
  EXPECT_THAT(Order(ranked), ElementsAre("wode", "orfe", "xyzzy"));
  EXPECT_TRUE(ranked[0].Known);
  EXPECT_FALSE(ranked[0].InWordNet);
  EXPECT_THAT(Labels(ranked[0]), ElementsAre("furious: gcide gloss"));
  EXPECT_NEAR(ranked[0].Score, ranking.Rarity("furious"), 1e-9);
  // Known with nothing matched; the quotation's words and the author are
  // no part of the gloss.
  EXPECT_TRUE(ranked[1].Known);
  EXPECT_EQ(ranked[1].Score, 0);
  EXPECT_FALSE(ranked[2].Known);
  EXPECT_TRUE(ranking.Rank("chaucer kedar", {"wode", "tent"})[1].Why.empty());

  // Without the sources, as before.
  TRanking alone(lexicon_);
  const std::vector<TRankedWord> wordnet = alone.Rank("furious army, xyz", {"xyzzy", "wode", "orfe"});
  EXPECT_THAT(Order(wordnet), ElementsAre("xyzzy", "wode", "orfe"));
  EXPECT_FALSE(wordnet[1].Known);
}

TEST_F(RankingSources, EachPassageWordCountsOnceAtTheBestOfTheSources) {
  TRanking ranking(lexicon_, {}, {}, sources_.get());
  // tent: canvas in WordNet's gloss and GCIDE's (WordNet's is told);
  // pavilion in GCIDE's gloss and linked by the thesaurus, at the same
  // weight (the sources in the order of their names); big top linked.
  const std::vector<TRankedWord> ranked = ranking.Rank("canvas pavilion big top", {"tent"});
  EXPECT_THAT(Labels(ranked[0]), ElementsAre("canvas: gloss", "pavilion: gcide gloss", "big top: thesaurus"));
  EXPECT_NEAR(
      ranked[0].Score,
      ranking.Rarity("canvas") + ranking.Rarity("pavilion") + std::max(ranking.Rarity("big"), ranking.Rarity("top")),
      1e-9);
  EXPECT_EQ(ranked[0].Why[2].Source, kSourceThesaurus);
  EXPECT_EQ(MatchInWords(ranked[0].Why[2]),
            "\u201c"
            "big top\u201d is linked to it in the thesaurus");
  EXPECT_EQ(MatchInWords(ranked[0].Why[1]),
            "\u201c"
            "pavilion\u201d is in its definition in gcide");

  // The thesaurus links a word's base forms too: geese, by goose, to gander.
  const std::vector<TRankedWord> geese = ranking.Rank("a gander", {"geese"});
  EXPECT_THAT(Labels(geese[0]), ElementsAre("gander: thesaurus"));
  // Each source can be left out.
  const TRankOptions noThesaurus{kAllSignals & ~kSignalThesaurus};
  EXPECT_TRUE(ranking.Rank("a gander", {"geese"}, {}, noThesaurus)[0].Why.empty());
  const TRankOptions noGlosses{kAllSignals & ~kSignalDictdGlosses};
  EXPECT_FALSE(ranking.Rank("furious", {"wode"}, {}, noGlosses)[0].Known);
}

TEST_F(RankingSources, OnEqualScoresWordNetsWordsComeFirst) {
  TRanking ranking(lexicon_, {}, {}, sources_.get());
  // windflower: WordNet's, no tagged senses; orfe: GCIDE's alone.
  EXPECT_THAT(Order(ranking.Rank("nothing", {"orfe", "windflower", "xyzzy"})),
              ElementsAre("windflower", "orfe", "xyzzy"));
  const TRankOptions firstPlace{kAllSignals & ~kSignalWordNetFirst};
  EXPECT_THAT(Order(ranking.Rank("nothing", {"orfe", "windflower", "xyzzy"}, {}, firstPlace)),
              ElementsAre("orfe", "windflower", "xyzzy"));
}

TEST_F(RankingSources, LoadsBegunAheadRankAsTheRankingAloneDoes) {
  // Begun ahead on many threads or on one, the loads leave the ranking as
  // a ranking that reads its sources itself makes it.
  for (const unsigned threads : {0u, 1u}) {
    SCOPED_TRACE(threads);
    TLexicon lexicon(dir_.Path(""));
    const std::unique_ptr<TMeaningSources> sources = TMeaningSources::Open({}, true, dir_.Path("share"));
    TRanking ranking(lexicon, {}, {}, sources.get());
    ranking.LoadAhead(threads);
    const std::vector<TRankedWord> ranked = ranking.Rank("canvas pavilion big top", {"tent"});
    EXPECT_THAT(Labels(ranked[0]), ElementsAre("canvas: gloss", "pavilion: gcide gloss", "big top: thesaurus"));
    EXPECT_THAT(Order(ranking.Rank("furious army, xyz", {"xyzzy", "wode", "orfe"})),
                ElementsAre("wode", "orfe", "xyzzy"));
  }
}

TEST_F(RankingSources, ADamagedSourceFoundAheadIsThrownByRank) {
  // The thesaurus's words end before their last meaning number, and the
  // verbs' index has a blank line: the lexicon's damage is told first, as
  // reading the sources one by one would meet it.
  std::string words = ReadFile(dir_.Path("share/aiksaurus/words.dat"));
  words.pop_back();
  WriteFile(dir_.Path("share/aiksaurus/words.dat"), words);
  const std::string verbs = ReadFile(dir_.Path("index.verb"));
  const std::size_t licence = verbs.find('\n') + 1;
  WriteFile(dir_.Path("index.verb"), verbs.substr(0, licence) + "\n" + verbs.substr(licence));
  {
    TLexicon lexicon(dir_.Path(""));
    const std::unique_ptr<TMeaningSources> sources = TMeaningSources::Open({}, true, dir_.Path("share"));
    TRanking ranking(lexicon, {}, {}, sources.get());
    ranking.LoadAhead();
    EXPECT_THAT([&] { ranking.Rank("a gander", {"geese"}); },
                ThrowsMessage<ELexiconDamaged>("Lexicon file " + dir_.Path("index.verb") + " is damaged at line 2"));
  }
  WriteFile(dir_.Path("index.verb"), verbs);
  TLexicon lexicon(dir_.Path(""));
  const std::unique_ptr<TMeaningSources> sources = TMeaningSources::Open({}, true, dir_.Path("share"));
  TRanking ranking(lexicon, {}, {}, sources.get());
  ranking.LoadAhead();
  EXPECT_THROW(ranking.Rank("a gander", {"geese"}), EThesaurusDamaged);
  // A ranking let go with its loads failing waits for them and throws
  // nothing.
  TLexicon other(dir_.Path(""));
  TRanking dropped(other, {}, {}, sources.get());
  dropped.LoadAhead();
}

}  // namespace
