// Small WordNet databases written by the tests, in the files' own format,
// with the byte offsets worked out as the real files have them.
#pragma once

#include <map>
#include <string>
#include <vector>

struct TFixtureSynset {
  char Pos = 'n';  // n, v, a, s or r
  std::vector<std::string> Words;
  // Hypernyms: indexes into the same list, of the same part of speech.
  std::vector<int> Hypernyms;
  std::string Gloss;
  // Other pointers: the symbol ("~", "&", "^", "+", ...) and an index into
  // the same list, of any part of speech; "+" points from word 1 to word 1.
  std::vector<std::pair<std::string, int>> Links = {};
};

struct TFixtureLemma {
  std::string Lemma;
  char Pos = 'n';
  int Tagged = 0;
  std::vector<int> Synsets;
};

struct TFixtureLexicon {
  std::vector<TFixtureSynset> Synsets;
  std::vector<TFixtureLemma> Lemmas;
  // Exception lines by file part ("noun", "verb", "adj", "adv").
  std::map<std::string, std::string> Exceptions;
};

// The database that most tests use: anemone (a flower and a sea creature
// with tentacles), flower, tentacle, goose (with geese as its exception),
// dessert, tent, a verb, an adjective and an adverb.
TFixtureLexicon SmallLexicon();

// Writes the eight index and data files and the exception lists into dir.
void WriteLexicon(const std::string& dir, const TFixtureLexicon& lexicon);
