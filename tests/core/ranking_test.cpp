// The ranking of valid words by how well their meanings fit the passage.
#include "search/Ranking.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <tuple>

#include "lexicon/Lexicon.h"
#include "search/Reasons.h"
#include "search/Tokens.h"
#include "support/Expect.h"
#include "support/LexiconFixture.h"
#include "support/RankedWords.h"
#include "support/TempDir.h"

using ::testing::ElementsAre;

namespace {

// A word is a maximal run of ASCII letters: the bytes beside the letter
// ranges ('@', '[', '`', '{') and every byte above ASCII part words.
TEST(Ranking, TokensAreMaximalRunsOfAsciiLetters) {
  const struct {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {" ,. ", {}},
      {"Word", {"word"}},
      {"  Two words!", {"two", "words"}},
      {"a@b[c`d{e", {"a", "b", "c", "d", "e"}},
      {"caf\xe9 na\xefve \xc0Z\xff", {"caf", "na", "ve", "z"}},
      {"it's re-read", {"it", "s", "re", "read"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words;
    ForEachToken(c.text, [&](const std::string& token, std::size_t first, std::size_t end) {
      EXPECT_EQ(end - first, token.size()) << c.text;
      for (std::size_t i = first; i < end; ++i) EXPECT_EQ(token[i - first], c.text[i] | 0x20) << c.text;
      words.push_back(token);
    });
    EXPECT_EQ(words, c.words) << c.text;
  }
}

TEST(Ranking, ContentWordsLeaveOutStopAndFramingWords) {
  EXPECT_THAT(PassageContentWords("Find the SEVEN-letter word hidden in reverse: a Flower, a flower's petals."),
              ElementsAre("flower", "petals"));
  EXPECT_TRUE(PassageContentWords("").empty());
}

TEST(Ranking, MeaningsThatShareThePassagesWordsComeFirst) {
  TempDir dir;
  WriteLexicon(dir.Path(""), SmallLexicon());
  TLexicon lexicon(dir.Path(""));
  TRanking ranking(lexicon);
  const std::string passage =
      "A seven-letter word hidden in reverse: a terrestrial flower, or a creature armed with tentacles.";
  const std::vector<TRankedWord> ranked = ranking.Rank(passage, {"xyzzy", "tent", "anemone", "goose"});
  EXPECT_THAT(Order(ranked), ElementsAre("anemone", "tent", "goose", "xyzzy"));
  EXPECT_THAT(ranked[0].Matched, ElementsAre("flower", "tentacles"));
  // flower names anemone's hypernym: a bonus of three times its rarity;
  // tentacles stands in a gloss.
  EXPECT_NEAR(ranked[0].Score, 3 * ranking.Rarity("flower") + ranking.Rarity("tentacle"), 1e-9);
  ASSERT_EQ(ranked[0].Why.size(), 2u);
  EXPECT_EQ(RelationLabel(ranked[0].Why[0].Relation), "hypernym 1");
  EXPECT_EQ(RelationLabel(ranked[0].Why[1].Relation), "gloss");
  EXPECT_GT(ranked[0].Score, 0);
  // No match: the tagged-sense count decides (tent 5, goose 4); the word
  // the lexicon does not know comes last, with nothing matched.
  EXPECT_EQ(ranked[1].Score, 0);
  EXPECT_FALSE(ranked[3].Known);
  EXPECT_TRUE(ranked[3].Matched.empty());
  EXPECT_EQ(ranked[3].FirstPlace, 0u);
}

TEST(Ranking, RarerWordsWeighMoreAndFirstPlaceBreaksTheLastTie) {
  TempDir dir;
  WriteLexicon(dir.Path(""), SmallLexicon());
  TLexicon lexicon(dir.Path(""));
  TRanking ranking(lexicon);
  // "marine" is in two glosses, "canvas" in one.
  EXPECT_GT(ranking.Rarity("canvas"), ranking.Rarity("marine"));
  EXPECT_GT(ranking.Rarity("nowhere"), ranking.Rarity("canvas"));
  // The word's own name in the passage is no match, a synonym's is (and
  // "anemone" is in no gloss, so it weighs most); words alike in
  // everything keep their places.
  // (The clue word itself would otherwise come last: kSignalClueWordItself.)
  const std::vector<TRankedWord> ranked =
      ranking.Rank("marine canvas, anemone", {"windflower", "anemone", "tent", "xyz", "abc"}, {},
                   {kAllSignals & ~kSignalClueWordItself});
  EXPECT_THAT(Order(ranked), ElementsAre("windflower", "tent", "anemone", "xyz", "abc"));
  EXPECT_THAT(ranked[0].Matched, ElementsAre("anemone"));
  EXPECT_THAT(ranked[1].Matched, ElementsAre("canvas"));
  EXPECT_THAT(ranked[2].Matched, ElementsAre("marine"));
}

TEST(Ranking, TheWordsThatHoldTheRunDoNotVote) {
  TempDir dir;
  WriteLexicon(dir.Path(""), SmallLexicon());
  TLexicon lexicon(dir.Path(""));
  TRanking ranking(lexicon);
  // The cleaned, reversed passage is "savnacretlehs": a run of tent placed
  // at 8 stands in "shelter", which is left out of tent's score.
  const std::string passage = "shelter canvas";
  EXPECT_THAT(ranking.Rank(passage, {"tent"}, {8})[0].Matched, ElementsAre("canvas"));
  EXPECT_THAT(ranking.Rank(passage, {"tent"}, {2})[0].Matched, ElementsAre("shelter"));
  EXPECT_THAT(ranking.Rank(passage, {"tent"}, {8}, {kAllSignals & ~kSignalHidingWords})[0].Matched,
              ElementsAre("shelter", "canvas"));
  // The places are those of the cleaning that cut the runs: with all
  // punctuation taken out, "shel;ter" cleans as "shelter" did.
  TRankOptions punctuation;
  punctuation.Separators = TSeparators::AllPunctuation;
  EXPECT_THAT(ranking.Rank("shel;ter canvas", {"tent"}, {8}, punctuation)[0].Matched, ElementsAre("canvas"));
  // Without places, the run is looked for: "goose" is read in "esoog",
  // which does not hide it from "bird".
  EXPECT_THAT(ranking.Rank("aquatic bird esoog", {"goose"})[0].Matched, ElementsAre("aquatic", "bird"));
}

TEST(Ranking, ReversalWordsAreFramingWords) {
  for (const char* word : {"returned", "back", "rising", "reviewed", "upset", "round"}) {
    EXPECT_TRUE(IsFramingOrStopWord(word)) << word;
    EXPECT_FALSE(IsFramingOrStopWord(word, false)) << word;
  }
  EXPECT_THAT(PassageContentWords("Bird in a heron, returned"), ElementsAre("bird", "heron"));
  EXPECT_THAT(PassageContentWords("Bird in a heron, returned", false), ElementsAre("bird", "heron", "returned"));
}

TEST(Ranking, OnEqualScoresTheRunThatHoldsAnotherComesFirst) {
  TempDir dir;
  WriteLexicon(dir.Path(""), SmallLexicon());
  TLexicon lexicon(dir.Path(""));
  TRanking ranking(lexicon);
  // "rewolfanemones": anemone and anemones both begin at 6 and read the
  // same senses.
  const std::string passage = "senomena flower";
  EXPECT_THAT(Order(ranking.Rank(passage, {"anemone", "anemones"}, {6, 6})), ElementsAre("anemones", "anemone"));
  EXPECT_THAT(Order(ranking.Rank(passage, {"anemone", "anemones"}, {6, 6}, {kAllSignals & ~kSignalLongerRun})),
              ElementsAre("anemone", "anemones"));
  // Not at the same place: first place decides.
  EXPECT_THAT(Order(ranking.Rank("senomena flower enomena", {"anemone", "anemones"})),
              ElementsAre("anemone", "anemones"));
}

}  // namespace

namespace {

// The small lexicon with a line of birds, two adjectives and a verb with
// the noun derived from it.
TFixtureLexicon LinkedLexicon() {
  TFixtureLexicon l = SmallLexicon();
  const int bird = static_cast<int>(l.Synsets.size());
  l.Synsets.push_back({'n', {"bird"}, {}, "warm-blooded egg-laying vertebrates"});
  l.Synsets.push_back({'n', {"wading_bird"}, {bird}, "long-legged bird of shallows"});
  l.Synsets.push_back({'n', {"heron"}, {bird + 1}, "grey or white wader", {{"~", bird + 3}}});
  l.Synsets.push_back({'n', {"egret"}, {bird + 2}, "a white heron"});
  l.Synsets.push_back({'a', {"happy"}, {}, "enjoying well-being", {{"&", bird + 5}}});
  l.Synsets.push_back({'s', {"joyous"}, {}, "full of high-spirited delight"});
  l.Synsets.push_back({'v', {"bake"}, {}, "cook in an oven", {{"+", bird + 7}}});
  l.Synsets.push_back({'n', {"baker"}, {}, "someone who makes bread commercially", {{"+", bird + 6}}});
  for (const auto& [lemma, pos, synset] :
       std::vector<std::tuple<std::string, char, int>>{{"bird", 'n', bird},
                                                       {"wading_bird", 'n', bird + 1},
                                                       {"heron", 'n', bird + 2},
                                                       {"egret", 'n', bird + 3},
                                                       {"happy", 'a', bird + 4},
                                                       {"joyous", 'a', bird + 5},
                                                       {"bake", 'v', bird + 6},
                                                       {"baker", 'n', bird + 7}})
    l.Lemmas.push_back({lemma, pos, 1, {synset}});
  return l;
}

std::vector<std::string> Why(const TRankedWord& r) {
  std::vector<std::string> why;
  for (const TMatch& m : r.Why) why.push_back(m.Word + ": " + RelationLabel(m.Relation));
  return why;
}

}  // namespace

TEST(Ranking, RelationsFurtherOutAndFromTheCluesWords) {
  TempDir dir;
  WriteLexicon(dir.Path(""), LinkedLexicon());
  TLexicon lexicon(dir.Path(""));
  TRanking ranking(lexicon);
  // bird stands two levels above heron and three above egret: the nearer
  // weighs more; tent is not reached.
  std::vector<TRankedWord> ranked = ranking.Rank("bird", {"tent", "egret", "heron"});
  EXPECT_THAT(Order(ranked), ElementsAre("heron", "egret", "tent"));
  EXPECT_THAT(Why(ranked[0]), ElementsAre("bird: hypernym 2"));
  EXPECT_THAT(Why(ranked[1]), ElementsAre("bird: hypernym 3"));
  EXPECT_NEAR(ranked[0].Score, 2 * ranking.Rarity("bird"), 1e-9);
  // A phrase the lexicon knows, a hyponym, a similar adjective, a derived
  // form.
  EXPECT_THAT(Why(ranking.Rank("a wading bird", {"heron"})[0]),
              ElementsAre("wading: hypernym 1 gloss", "wading bird: hypernym 1", "bird: hypernym 2"));
  EXPECT_THAT(Why(ranking.Rank("egrets", {"heron"})[0]), ElementsAre("egrets: hyponym 1"));
  EXPECT_THAT(Why(ranking.Rank("joyous", {"happy"})[0]), ElementsAre("joyous: similar"));
  EXPECT_THAT(Why(ranking.Rank("one who bakes", {"baker"})[0]), ElementsAre("bakes: derived"));
  EXPECT_EQ(RelationInWords({TRelation::Hypernym, 2, false}, "bird"), "it is a kind of \u201cbird\u201d, 2 levels up");
  EXPECT_EQ(ReasonInWords({"flower", {TRelation::Hypernym, 1, false}, 1}),
            "flower: it is a kind of \u201cflower\u201d, one level up");

  // Without the signals: one level of hypernyms alone, no hyponyms, no
  // phrases, no neighbours.
  const TRankOptions near{kAllSignals & ~kSignalFurtherOut & ~kSignalClueWords & ~kSignalClueEnds};
  EXPECT_EQ(ranking.Rank("bird", {"egret"}, {}, near)[0].Score, 0);
  EXPECT_THAT(Why(ranking.Rank("bird", {"heron"}, {}, near)[0]), ElementsAre("bird: hypernym 1 gloss"));
  EXPECT_EQ(ranking.Rank("egrets", {"heron"}, {}, near)[0].Score, 0);
  EXPECT_EQ(ranking.Rank("joyous", {"happy"}, {}, near)[0].Score, 0);
  EXPECT_EQ(ranking.Rank("one who bakes", {"baker"}, {}, near)[0].Score, 0);
}

// A passage long enough to be read in two pieces, cut near its middle, and
// a ranking by the linked lexicon.
class LongPassage : public ::testing::Test {
 protected:
  LongPassage() { WriteLexicon(dir.Path(""), LinkedLexicon()); }

  static constexpr std::size_t size = 140000, middle = size / 2;
  TempDir dir;
  TLexicon lexicon{dir.Path("")};
  TRanking ranking{lexicon};
};

// A long passage is read in pieces: a phrase or a word met wherever the cut
// between two pieces falls, before, inside or after it.
TEST_F(LongPassage, APhraseAcrossTheCut) {
  for (std::size_t at = middle - 14; at <= middle + 2; ++at) {
    std::string passage(size, ' ');
    passage.replace(at, 11, "wading bird");
    EXPECT_THAT(Why(ranking.Rank(passage, {"heron"})[0]),
                ElementsAre("wading: hypernym 1 gloss", "wading bird: hypernym 1", "bird: hypernym 2"))
        << at;
    passage.replace(at, 11, "egrets  see");
    EXPECT_THAT(Why(ranking.Rank(passage, {"heron"})[0]), ElementsAre("egrets: hyponym 1")) << at;
  }
}

// A passage handed over to the ranking is let go as its items are read, on
// one thread a piece at a time: the same reasons as from a passage lent,
// for a word whose first place was let go before it came again, and for a
// phrase across the cut whose words stand pages apart.
TEST_F(LongPassage, LetGoAsItIsReadRanksAsOneLent) {
  for (const unsigned threads : {1u, 4u}) {
    TRankOptions options;
    options.Threads = threads;
    for (std::size_t at = middle - 14; at <= middle + 2; at += 4) {
      std::string passage(size, ' ');
      passage.replace(0, 6, "bird ,");
      passage.replace(at - 5000, 6, "wading");
      passage.replace(at, 4, "bird");
      passage.replace(size - 7, 7, "egrets.");
      const std::vector<TRankedWord> lent = ranking.Rank(passage, {"heron"}, {}, options);
      const std::vector<TRankedWord> given = ranking.RankLettingGo(std::move(passage), {"heron"}, {}, options);
      EXPECT_THAT(Why(given[0]), ElementsAre("bird: hypernym 2", "wading: hypernym 1 gloss", "wading bird: hypernym 1",
                                             "egrets: hyponym 1"))
          << at;
      EXPECT_EQ(Why(given[0]), Why(lent[0])) << at;
      EXPECT_EQ(given[0].Score, lent[0].Score) << at;
    }
  }
}

TEST(Lexicon, PointersOfEveryKindTheRankingUses) {
  TempDir dir;
  WriteLexicon(dir.Path(""), LinkedLexicon());
  TLexicon lexicon(dir.Path(""));
  const auto heron = lexicon.SenseSynsets("herons");
  ASSERT_EQ(heron.size(), 1u);
  EXPECT_EQ(heron[0].second, "heron");
  const TLinkedSynset linked = lexicon.ReadLinked(heron[0].first);
  EXPECT_THAT(linked.Words, ElementsAre("heron"));
  ASSERT_EQ(linked.Pointers.size(), 2u);
  EXPECT_EQ(linked.Pointers[0].Kind, TPointerKind::Hypernym);
  EXPECT_THAT(lexicon.ReadLinked(linked.Pointers[0].Target).Words, ElementsAre("wading bird"));
  EXPECT_EQ(linked.Pointers[1].Kind, TPointerKind::Hyponym);
  EXPECT_THAT(lexicon.ReadLinked(linked.Pointers[1].Target).Words, ElementsAre("egret"));
  const TLinkedSynset bake = lexicon.ReadLinked(lexicon.SenseSynsets("bake")[0].first);
  ASSERT_EQ(bake.Pointers.size(), 1u);
  EXPECT_EQ(bake.Pointers[0].Kind, TPointerKind::DerivationallyRelated);
  EXPECT_EQ(bake.Pointers[0].SourceWord, 1);
  EXPECT_EQ(bake.Pointers[0].TargetWord, 1);
  EXPECT_EQ(bake.Pointers[0].Target.Pos, TPartOfSpeech::Noun);
  EXPECT_EQ(lexicon.ReadLinked(lexicon.SenseSynsets("happy")[0].first).Pointers[0].Kind, TPointerKind::SimilarTo);
  EXPECT_EQ(lexicon.SenseCount("herons"), 1);
  EXPECT_EQ(lexicon.SenseCount("anemone"), 2);

  // A pointer from a word the synset does not have, and one to an offset
  // past the end, are damage that names the file.
  std::string verbs = ReadFile(dir.Path("data.verb"));
  const std::size_t at = verbs.find(" 0101");
  ASSERT_NE(at, std::string::npos);
  verbs.replace(at, 5, " 0201");
  WriteFile(dir.Path("data.verb"), verbs);
  TLexicon damaged(dir.Path(""));
  const TSynsetRef bakeRef = damaged.SenseSynsets("bake")[0].first;
  EXPECT_THROW_WITH_MESSAGE(
      damaged.ReadLinked(bakeRef), ELexiconDamaged,
      "Lexicon file " + dir.Path("data.verb") + " is damaged at byte " + std::to_string(bakeRef.Offset));
  EXPECT_THROW(damaged.ReadLinked({TPartOfSpeech::Noun, 99999999}), ELexiconDamaged);
}

namespace {

// The reasons shown: the best three (of equal scores the earlier), in the
// passage's order; all of them when asked.
TEST(Reasons, TheBestThreeHighestFirst) {
  const TRelation gloss{TRelation::Synonym, 0, true};
  const std::vector<TMatch> why = {
      {"a", gloss, 1}, {"b", gloss, 3}, {"c", gloss, 2}, {"d", gloss, 3}, {"e", gloss, 0.5}};
  std::vector<std::string> words;
  for (const TMatch& m : BestReasons(why)) words.push_back(m.Word);
  EXPECT_THAT(words, ::testing::ElementsAre("b", "c", "d"));
  words.clear();
  for (const TMatch& m : BestReasons({{"x", gloss, 2}, {"y", gloss, 2}, {"z", gloss, 2}, {"w", gloss, 2}}))
    words.push_back(m.Word);
  EXPECT_THAT(words, ::testing::ElementsAre("x", "y", "z"));
  EXPECT_EQ(BestReasons(why, 0).size(), 5u);
  EXPECT_EQ(BestReasons({}).size(), 0u);
}

// The linked lexicon with a stork beside the heron, both wading birds.
TFixtureLexicon WadersLexicon() {
  TFixtureLexicon l = LinkedLexicon();
  int wader = 0;
  while (l.Synsets[static_cast<std::size_t>(wader)].Words != std::vector<std::string>{"wading_bird"}) ++wader;
  l.Synsets.push_back({'n', {"stork"}, {wader}, "large wading bird with a long neck"});
  l.Lemmas.push_back({"stork", 'n', 1, {static_cast<int>(l.Synsets.size()) - 1}});
  return l;
}

// A word among the passage's first three and last three that is a kind of
// the same thing as the valid word gives half its rarity (two steps at
// most) or a quarter (three); the largest gift once, and none from a word
// in the middle, from a word that holds the run or that scored already.
TEST(Ranking, AWordAtTheCluesEndThatSharesAKindGivesPartOfItsRarity) {
  TempDir dir;
  WriteLexicon(dir.Path(""), WadersLexicon());
  TLexicon lexicon(dir.Path(""));
  TRanking ranking(lexicon);
  // stork and heron: one step each up to wading bird; egret and stork
  // three (egret, heron, wading bird).
  const std::vector<TRankedWord> ranked = ranking.Rank("Stork: an idea, then nothing", {"egret", "heron"});
  EXPECT_THAT(Order(ranked), ElementsAre("heron", "egret"));
  EXPECT_THAT(Why(ranked[0]), ElementsAre("stork: shared kind 2"));
  EXPECT_NEAR(ranked[0].Score, 0.5 * ranking.Rarity("stork"), 1e-9);
  EXPECT_THAT(Why(ranked[1]), ElementsAre("stork: shared kind 3"));
  EXPECT_NEAR(ranked[1].Score, 0.25 * ranking.Rarity("stork"), 1e-9);
  EXPECT_EQ(RelationLabel(ranked[0].Why[0].Relation), "shared kind 2");
  // At the end too; not in the middle of a longer passage.
  EXPECT_THAT(Why(ranking.Rank("an idea, then nothing but storks", {"heron"})[0]),
              ElementsAre("storks: shared kind 2"));
  EXPECT_EQ(ranking.Rank("an idea, then stork and nothing, not a thing", {"heron"})[0].Score, 0);
  // A long passage's ends: its first words, one of them across the first
  // few thousand bytes' edge; its last, one of them across the last few
  // thousand bytes' edge; none from its middle; and the first ones still
  // when no word stands near its end.
  std::string filler;
  for (int i = 0; i < 1500; ++i) filler += "nothing ";
  EXPECT_THAT(Why(ranking.Rank(std::string(4085, '.') + "an idea stork " + filler + "the end", {"heron"})[0]),
              ElementsAre("stork: shared kind 2"));
  EXPECT_THAT(Why(ranking.Rank("an idea, then " + filler + "but storks", {"heron"})[0]),
              ElementsAre("storks: shared kind 2"));
  EXPECT_THAT(Why(ranking.Rank("an idea, then " + filler + "but storks be so" + std::string(4086, '.'), {"heron"})[0]),
              ElementsAre("storks: shared kind 2"));
  EXPECT_EQ(ranking.Rank("an idea, then " + filler + "stork " + filler + "and nothing more", {"heron"})[0].Score, 0);
  EXPECT_THAT(Why(ranking.Rank("Stork, an idea" + std::string(9000, '.'), {"heron"})[0]),
              ElementsAre("stork: shared kind 2"));
  // The word that holds the run gives nothing ("yxKROTS": a run at 2 of
  // the cleaned, reversed passage).
  EXPECT_EQ(ranking.Rank("stork xy", {"heron"}, {2})[0].Score, 0);
  EXPECT_GT(ranking.Rank("stork xy", {"heron"})[0].Score, 0);
  EXPECT_EQ(ranking.Rank("stork an idea", {"heron"}, {}, {kAllSignals & ~kSignalClueEnds})[0].Score, 0);
}

// Keeping only the best few reasons of each word keeps those BestReasons
// picks of them all, counts the rest, and changes no score and no place;
// a passage lower-cased by the caller ranks as it stands.
TEST(Ranking, KeepsTheBestReasonsItIsAskedFor) {
  const auto labels = [](const std::vector<TMatch>& why) {
    std::vector<std::string> out;
    for (const TMatch& m : why) out.push_back(m.Word + ": " + MatchLabel(m));
    return out;
  };
  struct TCase {
    TFixtureLexicon Lexicon;
    std::string Passage;
    std::vector<std::string> Words;
  };
  const TCase cases[] = {
      {SmallLexicon(),
       "A seven-letter word hidden in reverse: a terrestrial Flower, a marine creature with TENTACLES, a shelter",
       {"xyzzy", "tent", "anemone", "goose"}},
      {WadersLexicon(), "Stork: a wading bird and egrets, then nothing", {"egret", "heron", "stork"}},
  };
  std::size_t most = 0;
  for (const TCase& c : cases) {
    TempDir dir;
    WriteLexicon(dir.Path(""), c.Lexicon);
    TLexicon lexicon(dir.Path(""));
    TRanking ranking(lexicon);
    const std::vector<TRankedWord> all = ranking.Rank(c.Passage, c.Words);
    std::string lowered = c.Passage;
    for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const std::size_t keep : {1u, 2u, 3u}) {
      TRankOptions options;
      options.Reasons = keep;
      options.LowerCased = keep == 2;
      const std::vector<TRankedWord> few = ranking.Rank(keep == 2 ? lowered : c.Passage, c.Words, {}, options);
      ASSERT_EQ(Order(few), Order(all)) << c.Passage;
      for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(few[i].Score, all[i].Score) << all[i].Word;
        EXPECT_EQ(labels(few[i].Why), labels(BestReasons(all[i].Why, keep))) << all[i].Word << " keep " << keep;
        ASSERT_EQ(few[i].Matched.size(), few[i].Why.size());
        for (std::size_t k = 0; k < few[i].Why.size(); ++k) EXPECT_EQ(few[i].Matched[k], few[i].Why[k].Word);
        EXPECT_EQ(few[i].ReasonCount, all[i].Why.size()) << all[i].Word;
        EXPECT_EQ(all[i].ReasonCount, all[i].Why.size());
        most = std::max(most, all[i].Why.size());
      }
    }
  }
  EXPECT_GE(most, 3u) << "no word with reasons to drop";
}

// A passage word with a framing word among its forms ("spots", of "spot")
// votes for nothing once some word's meanings hold that framing word; a
// ranked word's own lemma is none of its meanings, so "spot" ranked beside
// the word does not frame "spots", while "dot", whose gloss holds it, does,
// and so does "stain", a kind of spot, though "spot" (first in the
// alphabet, in which the words are gathered) reaches that synset first.
// Gathered on one thread and on several.
TEST(Ranking, AFramingWordFramesThePassageOnlyWhenAnotherWordsMeaningsHoldIt) {
  // Beside the small database's (which has a synset of each part of speech).
  TFixtureLexicon l = SmallLexicon();
  const int first = static_cast<int>(l.Synsets.size());
  l.Synsets.push_back({'n', {"spot"}, {}, "a small mark"});
  l.Synsets.push_back({'n', {"spots"}, {}, "markings on a coat"});
  l.Synsets.push_back({'n', {"leopard"}, {first + 1}, "a big cat"});
  l.Synsets.push_back({'n', {"dot"}, {}, "a tiny spot"});
  l.Synsets.push_back({'n', {"stain"}, {first}, "a discoloration"});
  l.Lemmas.push_back({"spot", 'n', 3, {first}});
  l.Lemmas.push_back({"spots", 'n', 0, {first + 1}});
  l.Lemmas.push_back({"leopard", 'n', 2, {first + 2}});
  l.Lemmas.push_back({"dot", 'n', 1, {first + 3}});
  l.Lemmas.push_back({"stain", 'n', 1, {first + 4}});
  TempDir dir;
  WriteLexicon(dir.Path(""), l);
  TLexicon lexicon(dir.Path(""));
  TRanking ranking(lexicon);
  const auto leopard = [](const std::vector<TRankedWord>& ranked) {
    return *std::find_if(ranked.begin(), ranked.end(), [](const TRankedWord& r) { return r.Word == "leopard"; });
  };
  // Words enough for many threads: the fillers are unknown to the lexicon.
  std::vector<std::string> fillers;
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'z'; ++b) fillers.push_back(std::string("qx") + a + b);
  for (const unsigned threads : {1u, 8u}) {
    SCOPED_TRACE(threads);
    TRankOptions options;
    options.Threads = threads;
    // "spots" at the clue's end would give its part anyway.
    options.Signals = kAllSignals & ~kSignalClueEnds;
    for (const std::string framer : {"", "dot", "stain"}) {
      SCOPED_TRACE(framer);
      std::vector<std::string> words = {"spot", "leopard"};
      if (!framer.empty()) words.push_back(framer);
      words.insert(words.end(), fillers.begin(), fillers.end());
      const TRankedWord r = leopard(ranking.Rank("Those spots", words, {}, options));
      if (!framer.empty()) {
        EXPECT_EQ(r.Score, 0);
        EXPECT_TRUE(r.Matched.empty());
      } else {
        EXPECT_GT(r.Score, 0);
        EXPECT_THAT(r.Matched, ElementsAre("spots"));
      }
    }
  }
}

// A run that lies wholly inside one framing or stop word comes after every
// other valid word, unknown words included; the run's shape is kept.
TEST(Ranking, ARunInsideAFramingWordComesLast) {
  TempDir dir;
  WriteLexicon(dir.Path(""), LinkedLexicon());
  TLexicon lexicon(dir.Path(""));
  TRanking ranking(lexicon);
  // Cleaned and reversed: "sdrawkcabdrib". bird at 9 ("bird" itself) and
  // xyz, unknown, at 7 (across both words); tent at 1 inside "backwards".
  // (bird, a word of the clue, would otherwise come last:
  // kSignalClueWordItself.)
  const std::string passage = "bird backwards";
  const std::vector<TRankedWord> ranked =
      ranking.Rank(passage, {"tent", "bird", "xyz"}, {1, 9, 7}, {kAllSignals & ~kSignalClueWordItself});
  EXPECT_THAT(Order(ranked), ElementsAre("bird", "xyz", "tent"));
  EXPECT_TRUE(ranked[2].InFramingWord);
  EXPECT_EQ(ranked[2].Touched, 1);
  EXPECT_EQ(ranked[2].Aligned, 0);
  EXPECT_EQ(ranked[0].Touched, 1);
  EXPECT_EQ(ranked[0].Aligned, 2);
  // Without the signal the known words come first, by tagged count.
  EXPECT_THAT(Order(ranking.Rank(passage, {"tent", "bird", "xyz"}, {1, 9, 7},
                                 {kAllSignals & ~kSignalFramingRun & ~kSignalClueWordItself})),
              ElementsAre("tent", "bird", "xyz"));
  // A run across the framing word and another is no run inside it.
  const std::vector<TRankedWord> across = ranking.Rank(passage, {"tent"}, {7});
  EXPECT_FALSE(across[0].InFramingWord);
  EXPECT_EQ(across[0].Touched, 2);
}

// On equal scores the run with neither end on a word's edge comes first,
// then the one that touches more words; without the signal the tagged
// count decides (tent 5, goose 4).
TEST(Ranking, OnEqualScoresARunOffTheWordsEdgesComesFirst) {
  TempDir dir;
  WriteLexicon(dir.Path(""), SmallLexicon());
  TLexicon lexicon(dir.Path(""));
  TRanking ranking(lexicon);
  // Cleaned and reversed: "tnetxgoosex"; tent is the word "tnet", goose
  // lies across "xes oogx" with both ends inside them.
  const std::string passage = "xes oogx tnet";
  const std::vector<TRankedWord> ranked = ranking.Rank(passage, {"tent", "goose"}, {0, 5});
  EXPECT_THAT(Order(ranked), ElementsAre("goose", "tent"));
  EXPECT_EQ(ranked[0].Score, ranked[1].Score);
  EXPECT_EQ(ranked[0].Touched, 2);
  EXPECT_EQ(ranked[0].Aligned, 0);
  EXPECT_EQ(ranked[1].Aligned, 2);
  EXPECT_THAT(Order(ranking.Rank(passage, {"tent", "goose"}, {0, 5}, {kAllSignals & ~kSignalRunShape})),
              ElementsAre("tent", "goose"));
  // Both off the edges: the run over more words first. Reversed:
  // "xgoosexxtentx", goose over three words, tent over two.
  EXPECT_THAT(Order(ranking.Rank("xtn etx xe so ogx", {"tent", "goose"}, {8, 1})), ElementsAre("goose", "tent"));
}

}  // namespace
