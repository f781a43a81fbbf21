// A reader of a dictd database: NAME.index, whose lines are "headword TAB
// offset TAB length" with the numbers in dictd's base 64 (A-Z, a-z, 0-9, +,
// /, most significant digit first) into the unpacked text, and the text,
// NAME.dict as it stands or NAME.dict.dz, a gzip file whose extra field "RA"
// (dictzip) gives the compressed size of each of its fixed-size chunks.
//
// Nothing is opened until a word is asked. The index is searched by halves,
// headwords folded as dictd folds them (case folded, and only letters,
// digits and spaces compared, unless the database says
// "00-database-allchars" or "00-database-casesensitive"): on disk for the
// first few words, and in memory, read whole, once more are asked; blank lines
// are passed over alike. An index out of that order is searched as it stands:
// a word may then be missed, by one search or by both. The text is mapped
// (read at offsets where the system will not map it); a definition is read
// by inflating only the chunks that it spans, each from its start as far as
// some definition has asked, and the last few chunks asked for are kept.
// Damage in a chunk is found where it is inflated: a definition before it
// reads as it stands. A file shortened while it is mapped raises
// EDictionaryError ("Dictionary database PATH changed while it was read").
//
// The files are outside input. Every number, offset, length and chunk is
// checked against the file's size before it is used; a file that does not
// hold what the format says raises EDictionaryDamaged ("Dictionary database
// PATH is damaged at byte N"). Nothing is read past a file's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/Lexicon.h"
#include "lexicon/OpenFile.h"

// A dictionary database that is missing, unreadable or damaged. Both are
// lexicon errors, so that whoever reads meanings catches them alike.
class EDictionaryError : public ELexiconError {
 public:
  using ELexiconError::ELexiconError;
};
class EDictionaryDamaged : public EDictionaryError {
 public:
  using EDictionaryError::EDictionaryError;
};

// One definition of the database: the headword of its index line, and the
// text it points to.
struct TDictdEntry {
  std::string Headword;
  std::string Text;
};

class TDictdDatabase {
 public:
  // The longest definition read; a longer one is taken for damage.
  static constexpr std::size_t kMaxDefinition = 4u << 20;
  // The longest index line.
  static constexpr std::size_t kMaxIndexLine = 1u << 16;
  // The words looked up on disk before the index is read into memory.
  static constexpr int kDiskSearches = 16;

  // The database whose index is indexPath and whose text is dataPath (a
  // name ending in ".dz" is read as dictzip). Nothing is opened yet.
  // diskSearches: see kDiskSearches.
  TDictdDatabase(std::string indexPath, std::string dataPath, int diskSearches = kDiskSearches);
  ~TDictdDatabase();
  TDictdDatabase(const TDictdDatabase&) = delete;
  TDictdDatabase& operator=(const TDictdDatabase&) = delete;

  // The database that path names: NAME.index, NAME.dict, NAME.dict.dz or
  // NAME itself, the text being NAME.dict.dz where it exists, else
  // NAME.dict. Throws EDictionaryError "Dictionary database PATH ..." when
  // the index or the text is missing.
  static std::unique_ptr<TDictdDatabase> Open(const std::string& path);
  // Whether path names a database whose index and text both exist.
  static bool Present(const std::string& path);

  // The index's file name without ".index": "gcide".
  const std::string& Name() const { return name_; }
  const std::string& IndexPath() const { return indexPath_; }
  const std::string& DataPath() const { return dataPath_; }

  // Reads the index into memory and opens the text now. After it, Fold,
  // Lookup, Knows and Read change nothing but the inflated chunks kept
  // (under locks of their own, none held while a chunk inflates), so that
  // many threads may ask them at once; before it, only one thread at a
  // time.
  void LoadAll();

  // The headword as dictd compares it under this database's rules (read from
  // the top of its index).
  std::string Fold(std::string_view headword);

  // The definitions of every index line whose headword folds as word does,
  // in the index's order; two lines that point to the same text give it once.
  std::vector<TDictdEntry> Lookup(std::string_view word);
  // Whether any index line's headword folds as word does. Reads no text.
  bool Knows(std::string_view word);

  // length bytes of the unpacked text from offset.
  std::string Read(std::uint64_t offset, std::uint64_t length);

 private:
  struct TLine {
    std::string_view Headword;
    std::uint64_t Offset = 0, Length = 0;
    std::uint64_t Start = 0;  // where the line begins in the index
  };
  void OpenIndex();
  void ReadRules();
  void LoadIndex();
  void OpenData();
  TLine ParseLine(std::string_view text, std::uint64_t start);
  // headword folded as Fold folds it, compared with key, folded already:
  // below 0, 0 or above 0, as their strings compare.
  int CompareFolded(std::string_view headword, std::string_view key) const;
  // A byte of a headword as Fold keeps it, or -1 when Fold drops it.
  int FoldedByte(char c) const;
  // The index lines whose headword folds to key, in order, each with where
  // it begins.
  std::vector<std::pair<std::string, std::uint64_t>> MatchingLines(std::string_view key);
  // On disk: the line that begins at start (without its break), and where
  // the next begins; the first line that begins at or after at.
  std::string DiskLine(std::uint64_t start, std::uint64_t& next);
  std::uint64_t DiskLineFrom(std::uint64_t at);
  struct TData;
  struct TChunk;
  // The gzip header and dictzip's chunk table of the text.
  void ReadChunkTable(TData& data);
  // One chunk of a dictzip file, inflated at least to byte need.
  std::shared_ptr<TChunk> Chunk(std::size_t number, std::size_t need);

  std::string indexPath_, dataPath_, name_;
  int diskSearches_;
  struct TIndexFile;
  std::unique_ptr<TIndexFile> indexFile_;
  bool rulesRead_ = false;
  bool indexLoaded_ = false;
  TFileBytes indexText_;
  std::vector<std::uint32_t> lineStarts_;
  bool allChars_ = false, caseSensitive_ = false;

  std::unique_ptr<TData> data_;
};
