/*
 * Writes a lexicon held as lists of synsets and lemmas as WordNet data, index and exception files.
 * Synsets refer to one another by list position; WriteLexicon turns the positions into byte
 * offsets, which the data and index files share, so the offsets must be settled before either is
 * put together.
 */
#include "support/LexiconFixture.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "support/TempDir.h"

namespace {

// Satellite adjectives ('s') share the adjective files; an unknown letter falls to the nouns.
std::string PartName(char pos) {
  switch (pos) {
    case 'v': return "verb";
    case 'a':
    case 's': return "adj";
    case 'r': return "adv";
    default: return "noun";
  }
}

// Padding to eight digits keeps a line's length the same whatever the offset, up to 99999999.
std::string Offset8(std::size_t offset) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08zu", offset);
  return buffer;
}

// The word count is hexadecimal, so ten words give "0a", while the pointer count below is decimal.
std::string Hex2(std::size_t n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02zx", n);
  return buffer;
}

std::string Dec3(std::size_t n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%03zu", n);
  return buffer;
}

}  // namespace

TFixtureLexicon SmallLexicon() {
  TFixtureLexicon l;
  // Hypernyms and lemmas name these entries by position, so a new synset belongs at the end;
  // inserted earlier, it would shift the numbers after it.
  l.Synsets = {
      {'n', {"flower"}, {}, "a plant cultivated for its blooms or blossoms"},
      {'n',
       {"anemone", "windflower"},
       {0},
       "any woodland plant grown for its beautiful flowers; \"anemones bloom early\""},
      {'n', {"anthozoan"}, {}, "sessile marine coelenterates"},
      {'n', {"sea_anemone", "anemone"}, {2}, "marine polyps that resemble flowers but have oral rings of tentacles"},
      {'n', {"tentacle"}, {}, "a long flexible organ used for grasping"},
      {'n', {"goose"}, {}, "a web-footed aquatic bird"},
      {'n', {"dessert", "sweet"}, {}, "a dish served as the last course of a meal"},
      {'n', {"tent"}, {}, "a portable shelter of canvas"},
      {'v', {"run"}, {}, "move fast by using one's feet; \"Don't run!\"; \"run home\""},
      {'a', {"glad(a)"}, {}, "showing joy"},
      {'r', {"fast"}, {}, "quickly"},
  };
  // The lemma is plain "glad", though its synset's word carries the marker "(a)".
  l.Lemmas = {
      {"anemone", 'n', 3, {1, 3}},  {"windflower", 'n', 0, {1}}, {"flower", 'n', 10, {0}}, {"anthozoan", 'n', 0, {2}},
      {"sea_anemone", 'n', 1, {3}}, {"tentacle", 'n', 2, {4}},   {"goose", 'n', 4, {5}},   {"dessert", 'n', 2, {6}},
      {"sweet", 'n', 1, {6}},       {"tent", 'n', 5, {7}},       {"run", 'v', 20, {8}},    {"glad", 'a', 3, {9}},
      {"fast", 'r', 2, {10}},
  };
  l.Exceptions = {{"noun", "geese goose\n"}, {"verb", "ran run\n"}};
  return l;
}

void WriteLexicon(const std::string& dir, const TFixtureLexicon& lexicon) {
  // The data files: a line of licence first, as in the real files, then
  // one line a synset; each line begins with its own byte offset.
  std::map<std::string, std::string> data;
  for (const char* part : {"noun", "verb", "adj", "adv"}) data[part] = "  1 fixture database\n";
  std::vector<std::size_t> offsets(lexicon.Synsets.size());
  // Offsets first (a line's length does not depend on the offsets in it).
  std::vector<std::string> lines(lexicon.Synsets.size());
  // A synset may point to a later one, whose offset is still 0 in the first pass; the second pass
  // writes the true values. In SmallLexicon, flower starts at 21, after the 21-byte licence line,
  // and its line takes 80 bytes, so the next noun starts at 101.
  for (int pass = 0; pass < 2; ++pass) {
    std::map<std::string, std::size_t> size;
    // Each pass counts again from the licence lines alone, so data must not grow until both are
    // done.
    for (const auto& [part, text] : data) size[part] = text.size();
    for (std::size_t i = 0; i < lexicon.Synsets.size(); ++i) {
      const TFixtureSynset& s = lexicon.Synsets[i];
      const std::string part = PartName(s.Pos);
      offsets[i] = size[part];
      std::string line = Offset8(offsets[i]) + " 00 " + s.Pos + " " + Hex2(s.Words.size());
      for (const std::string& w : s.Words) line += " " + w + " 0";
      line += " " + Dec3(s.Hypernyms.size() + s.Links.size());
      // The target is given this synset's own part of speech, so a hypernym must lie in the same
      // data file.
      for (const int h : s.Hypernyms) line += " @ " + Offset8(offsets[h]) + " " + s.Pos + " 0000";
      for (const auto& [symbol, target] : s.Links)
        line += " " + symbol + " " + Offset8(offsets[target]) + " " + lexicon.Synsets[target].Pos +
                (symbol == "+" ? " 0101" : " 0000");
      if (s.Pos == 'v') line += " 01 + 02 00";
      line += " | " + s.Gloss + "  \n";
      lines[i] = line;
      size[part] += line.size();
    }
  }
  for (std::size_t i = 0; i < lexicon.Synsets.size(); ++i) data[PartName(lexicon.Synsets[i].Pos)] += lines[i];

  std::map<std::string, std::string> index;
  for (const char* part : {"noun", "verb", "adj", "adv"}) index[part] = "  1 fixture database\n";
  std::vector<TFixtureLemma> lemmas = lexicon.Lemmas;
  // WordNet index files are searched by halving, which needs the lemmas in byte order.
  std::sort(lemmas.begin(), lemmas.end(), [](const auto& a, const auto& b) { return a.Lemma < b.Lemma; });
  for (const TFixtureLemma& l : lemmas) {
    // The synset count appears twice, as the format's sense count repeats it: anemone begins
    // "anemone n 2 1 @ 2 3", followed by two offsets.
    std::string line = l.Lemma + " " + l.Pos + " " + std::to_string(l.Synsets.size()) + " 1 @ " +
                       std::to_string(l.Synsets.size()) + " " + std::to_string(l.Tagged);
    for (const int s : l.Synsets) line += " " + Offset8(offsets[s]);
    index[PartName(l.Pos)] += line + "  \n";
  }
  for (const auto& [part, text] : data) WriteFile(dir + "/data." + part, text);
  for (const auto& [part, text] : index) WriteFile(dir + "/index." + part, text);
  // Only the parts listed get an exception file; SmallLexicon gives noun.exc and verb.exc.
  for (const auto& [part, text] : lexicon.Exceptions) WriteFile(dir + "/" + part + ".exc", text);
}
