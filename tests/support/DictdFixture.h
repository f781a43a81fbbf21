// Small dictd databases and thesaurus files written by the tests and the
// fuzz targets, in the files' own formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A number in dictd's base 64.
std::string DictdNumber(std::uint64_t value);

// A dictd database's text and index: each (headword, definition) in turn,
// the definitions one after another in the text, the index lines in the
// order given (the caller sorts them as dictd does).
struct TDictdFixture {
  std::string Text;
  std::string Index;
};
TDictdFixture MakeDictd(const std::vector<std::pair<std::string, std::string>>& entries);

// text packed as dictzip, in chunks of chunkLength bytes, with the file name
// "fixture.dict" in the header.
std::string MakeDictzip(std::string_view text, std::size_t chunkLength);
// Where a dictzip file made by MakeDictzip with count chunks holds the
// compressed size of chunk i (two bytes, little-endian).
std::size_t DictzipChunkSizeAt(std::size_t i);

// words.dat and meanings.dat: the words in order (a space written as ":"),
// and each meaning as its two titles and its members, by word number.
struct TThesaurusFixture {
  std::string Words;
  std::string Meanings;
};
TThesaurusFixture MakeThesaurus(const std::vector<std::string>& words,
                                const std::vector<std::vector<std::uint16_t>>& meanings);
