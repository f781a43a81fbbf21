#include "lexicon/Lexicon.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <span>
#include <unordered_map>
#include <utility>

#include "lexicon/OpenFile.h"
#include "toolkit/Threads.h"

namespace {

constexpr std::array<std::string_view, 4> kPartNames = {"noun", "verb", "adj", "adv"};
// The longest line that a data file may hold; WordNet 3.0's longest is
// under 13,000 bytes.
constexpr std::size_t kMaxDataLine = 1 << 20;
// The bytes of a data file read first for a line: WordNet 3.0's lines are
// shorter but for about one in four hundred.
constexpr std::size_t kFirstDataRead = 1024;
// The longest line that an index file may hold.
constexpr std::size_t kMaxIndexLine = 1 << 16;
// The searches of an index file made on disk before it is read into memory:
// a few words are looked up faster on disk, a ranking's thousands in memory.
constexpr int kDiskSearches = 16;
// An index file larger than this is not a WordNet index.
constexpr std::uintmax_t kMaxIndexFile = std::uintmax_t{1} << 30;

using FilePtr = TFilePtr;

// A bit for each word added, by its hash, 2^16 in all (TLexicon's
// exceptionFilter_ is one).
using TWordFilter = std::array<std::uint64_t, 1024>;

// A word's bit in a filter: its FNV-1a hash, folded.
std::uint32_t FilterBit(std::string_view word) {
  std::uint32_t h = 2166136261u;
  for (const char c : word) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return (h ^ (h >> 16)) & 0xFFFF;
}

void AddToFilter(TWordFilter& filter, std::string_view word) {
  const std::uint32_t bit = FilterBit(word);
  filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

// False when word was never added; true for every word that was.
bool MayHold(const TWordFilter& filter, std::string_view word) {
  const std::uint32_t bit = FilterBit(word);
  return (filter[bit / 64] >> (bit % 64) & 1) != 0;
}

// A lemma's hash for the index's tables: eight bytes at a time, each mixed
// in by a multiplication. Its high half is kept beside the line to turn
// most other lemmas away without reading the index.
std::uint64_t LemmaHash(std::string_view lemma) {
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = lemma.size() * kMix;
  std::size_t i = 0;
  for (; i + 8 <= lemma.size(); i += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, lemma.data() + i, 8);
    h = (h ^ chunk) * kMix;
    h ^= h >> 29;
  }
  if (i < lemma.size()) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, lemma.data() + i, lemma.size() - i);
    h = (h ^ chunk) * kMix;
    h ^= h >> 29;
  }
  h *= kMix;
  return h ^ (h >> 32);
}

std::string Damaged(const std::string& path, const char* unit, std::size_t where) {
  return "Lexicon file " + path + " is damaged at " + unit + " " + std::to_string(where);
}

// Opens a regular file for reading; its size in size.
FilePtr OpenRegular(const std::string& path, std::uintmax_t& size) {
  std::string failure;
  FilePtr file = OpenRegularFile(path, size, failure);
  if (!file) throw ELexiconError("Lexicon file " + path + failure);
  return file;
}

std::string ReadWhole(const std::string& path) {
  std::uintmax_t size = 0;
  FilePtr file = OpenRegular(path, size);
  if (size > kMaxIndexFile) throw ELexiconDamaged(Damaged(path, "byte", kMaxIndexFile));
  std::string text(static_cast<std::size_t>(size), '\0');
  const std::size_t got = std::fread(text.data(), 1, text.size(), file.get());
  if (std::ferror(file.get())) throw ELexiconError("Lexicon file " + path + " cannot be read");
  text.resize(got);
  return text;
}

// Splits on single spaces into fields (cleared first); runs of spaces give
// no empty fields.
void SplitFields(std::string_view text, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) fields.push_back(text.substr(start, i - start));
  }
}

std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  SplitFields(text, fields);
  return fields;
}

// The fields of the line that a thread reads now: one vector for each
// thread, kept from line to line.
std::vector<std::string_view>& LineFields(std::string_view text) {
  thread_local std::vector<std::string_view> fields;
  SplitFields(text, fields);
  return fields;
}

// A number of up to maxDigits digits in the given base, all of the field.
bool ParseNumber(std::string_view field, int base, std::size_t maxDigits, unsigned long& value) {
  if (field.empty() || field.size() > maxDigits) return false;
  value = 0;
  for (const char c : field) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
  }
  return true;
}

bool PartFromChar(char c, TPartOfSpeech& pos) {
  switch (c) {
    case 'n': pos = TPartOfSpeech::Noun; return true;
    case 'v': pos = TPartOfSpeech::Verb; return true;
    case 'a':
    case 's': pos = TPartOfSpeech::Adjective; return true;
    case 'r': pos = TPartOfSpeech::Adverb; return true;
    default: return false;
  }
}

std::string Normalized(std::string_view word) {
  std::string out(word);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    else if (c == ' ') c = '_';
  }
  return out;
}

// A word of a synset as a person reads it: underscores to spaces, an
// adjective's marker ("(a)", "(p)", "(ip)") taken off.
std::string Readable(std::string_view word) {
  if (!word.empty() && word.back() == ')') {
    const std::size_t open = word.rfind('(');
    if (open != std::string_view::npos && open > 0) word = word.substr(0, open);
  }
  std::string out(word);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

// Splits a gloss into its definition and its quoted example sentences.
void SplitGloss(std::string_view gloss, std::string& definition, std::vector<std::string>* examples) {
  definition.clear();
  std::size_t i = 0;
  while (i < gloss.size()) {
    if (gloss[i] == '"') {
      const std::size_t close = gloss.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? gloss.size() : close;
      if (examples) examples->emplace_back(gloss.substr(i + 1, end - i - 1));
      i = end == gloss.size() ? end : end + 1;
    } else {
      const std::size_t quote = gloss.find('"', i);
      const std::size_t end = quote == std::string_view::npos ? gloss.size() : quote;
      definition.append(gloss.substr(i, end - i));
      i = end;
    }
  }
  // The separators that stood between the parts.
  while (!definition.empty() && (definition.back() == ' ' || definition.back() == ';')) definition.pop_back();
  std::size_t start = 0;
  while (start < definition.size() && (definition[start] == ' ' || definition[start] == ';')) ++start;
  definition.erase(0, start);
}

// The detachment rules: an ending and what replaces it.
struct TRule {
  std::string_view Ending, Replacement;
};
constexpr TRule kNounRules[] = {{"s", ""},      {"ses", "s"},   {"xes", "x"},   {"zes", "z"},
                                {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"}};
constexpr TRule kVerbRules[] = {{"s", ""},   {"ies", "y"}, {"es", "e"},  {"es", ""},
                                {"ed", "e"}, {"ed", ""},   {"ing", "e"}, {"ing", ""}};
constexpr TRule kAdjectiveRules[] = {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}};

// Whether word is longer than ending and ends in it: compared from the last
// letter, which turns away most words at once, each rule's ending being a
// few letters.
bool HasEnding(std::string_view word, std::string_view ending) {
  if (word.size() <= ending.size()) return false;
  for (std::size_t i = 1; i <= ending.size(); ++i)
    if (word[word.size() - i] != ending[ending.size() - i]) return false;
  return true;
}

}  // namespace

std::string_view PartOfSpeechLabel(TPartOfSpeech pos) {
  constexpr std::array<std::string_view, 4> labels = {"n.", "v.", "adj.", "adv."};
  return labels[static_cast<int>(pos)];
}

namespace {

// One handle of a data file, held by one reader at a time: taken by setting
// Busy, without a lock, and let go by clearing it.
struct alignas(64) TDataHandle {
  std::atomic<bool> Busy = false;
  FilePtr File;
};

// The handles of a data file, so many that each of the threads that read
// at once mostly holds one of its own.
constexpr unsigned kDataHandles = 16;

// The handle that this thread tries first.
unsigned OwnDataHandle() {
  static std::atomic<unsigned> next = 0;
  thread_local const unsigned own = next.fetch_add(1, std::memory_order_relaxed) % kDataHandles;
  return own;
}

// The lemma lines of one piece of an index file read into memory, found by
// their lemmas' hashes (LemmaHash): an open table of 2^Bits slots, at most
// half of them taken, the hash's low bits its first slot. A slot holds the
// place (from 1) of a line among the piece's lemma lines in its low Bits
// bits, and above them as many of the high bits of its lemma's hash as
// fit; 0 when empty. A piece's table is made on the thread that checks it.
struct TLemmaTable {
  // The piece's first lemma, and the place of its line among all the index's.
  std::string_view FirstLemma;
  std::uint32_t FirstLine = 0;
  unsigned Bits = 2;
  std::vector<std::uint32_t> Slots;

  std::uint32_t Tag(std::uint64_t hash) const { return static_cast<std::uint32_t>(hash >> 32 >> Bits << Bits); }

  // Takes in the lemmas of the lines that start in text at lines.
  void Fill(std::string_view text, const std::vector<std::uint32_t>& lines) {
    while ((std::size_t{1} << Bits) < 2 * lines.size()) ++Bits;
    Slots.assign(std::size_t{1} << Bits, 0);
    const std::size_t mask = Slots.size() - 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string_view rest = text.substr(lines[i]);
      const std::uint64_t hash = LemmaHash(rest.substr(0, rest.find(' ')));
      std::size_t at = hash & mask;
      while (Slots[at] != 0) at = (at + 1) & mask;
      Slots[at] = Tag(hash) | static_cast<std::uint32_t>(i + 1);
    }
  }
};

}  // namespace

struct TLexicon::TPart {
  TPartOfSpeech Pos;
  std::string IndexPath, DataPath, ExceptionPath;
  bool IndexLoaded = false;
  TFileBytes IndexText;
  // Where each lemma line starts in IndexText. A line's number is counted
  // only when it proves damaged.
  std::vector<std::uint32_t> Lines;
  // The pieces' tables of their lemmas, in the lemmas' order; none is empty.
  std::vector<TLemmaTable> Tables;
  bool ExceptionsLoaded = false;
  std::unordered_map<std::string, std::vector<std::string>> Exceptions;
  // A bit for each of its inflected forms, by its hash (AddToFilter).
  TWordFilter ExceptionFilter = {};
  // The data file, read a line at a time. Many threads may ask for synsets
  // at once: each takes a handle of Data (opening its file the first time),
  // or opens one of its own when all are held. The first opening, under
  // DataMutex, gives DataSize.
  std::mutex DataMutex;
  std::atomic<bool> DataOpened = false;
  std::uintmax_t DataSize = 0;
  std::array<TDataHandle, kDataHandles> Data;
  // Before the index is read into memory: the file, searched by halves on
  // disk, and the line last found there.
  FilePtr Index;
  std::uintmax_t IndexSize = 0;
  int DiskSearches = 0;
  std::string DiskLine;
  std::uintmax_t DiskLineStart = 0;
};

TLexicon::TLexicon(std::string dir, std::size_t diskSearchAbove, std::size_t indexPieceBytes)
    : dir_(std::move(dir)),
      diskSearchAbove_(diskSearchAbove),
      indexPieceBytes_(std::max<std::size_t>(1, indexPieceBytes)) {
  if (!dir_.empty() && dir_.back() != '/') dir_.push_back('/');
  for (int i = 0; i < 4; ++i) {
    auto part = std::make_unique<TPart>();
    part->Pos = static_cast<TPartOfSpeech>(i);
    part->IndexPath = dir_ + "index." + std::string(kPartNames[i]);
    part->DataPath = dir_ + "data." + std::string(kPartNames[i]);
    part->ExceptionPath = dir_ + std::string(kPartNames[i]) + ".exc";
    parts_[i] = std::move(part);
  }
}

TLexicon::~TLexicon() = default;

std::string TLexicon::DefaultDir() {
  const char* dir = std::getenv("WNSEARCHDIR");
  if (dir && *dir) return dir;
  return "/usr/share/wordnet";
}

bool TLexicon::Present(const std::string& dir) {
  std::string base = dir;
  if (!base.empty() && base.back() != '/') base.push_back('/');
  std::error_code error;
  for (const std::string_view name : kPartNames) {
    if (!std::filesystem::is_regular_file(base + "index." + std::string(name), error)) return false;
    if (!std::filesystem::is_regular_file(base + "data." + std::string(name), error)) return false;
  }
  return true;
}

TLexicon::TPart& TLexicon::Part(TPartOfSpeech pos) { return *parts_[static_cast<int>(pos)]; }

namespace {

// What the check of the lines of an index file that begin in a piece of it
// found, each line by its number within the piece: the lemma lines (where
// each starts in the file), how many lines it holds, the first it found
// damaged (0 for none), and what the pieces before it decide: its first
// line that begins with a space (0 for none), its first and last lemmas.
struct TIndexPiece {
  std::vector<std::uint32_t> Lines;
  // The number of the first lemma line.
  std::size_t FirstLemmaLine = 0;
  // Its lemmas by their hashes.
  TLemmaTable Table;
  std::size_t LineCount = 0;
  std::size_t Damaged = 0;
  std::size_t FirstLicence = 0;
  std::string_view FirstLemma, LastLemma;
};

// Checks the lines of all that begin in [from, to), from a line's start, as
// the whole is checked line by line when no lemma stands before from; nul:
// where the first NUL stands, the line that holds it damaged.
TIndexPiece CheckIndexPiece(std::string_view all, std::size_t from, std::size_t to, std::size_t nul) {
  TIndexPiece piece;
  std::string_view previous;
  std::size_t start = from, number = 0;
  while (start < to) {
    ++number;
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(start, end - start);
    if (nul >= start && nul < end) {
      piece.Damaged = number;
      break;
    }
    // The licence at the top: lines that begin with a space.
    if (!line.empty() && line[0] != ' ') {
      const std::size_t space = line.find(' ');
      const std::string_view lemma = line.substr(0, space);
      // Each lemma is followed by its fields, and the lemmas ascend byte by
      // byte: the search by halves depends on it.
      if (space == std::string_view::npos || lemma <= previous) {
        piece.Damaged = number;
        break;
      }
      if (piece.Lines.empty()) piece.FirstLemma = lemma, piece.FirstLemmaLine = number;
      previous = lemma;
      piece.Lines.push_back(static_cast<std::uint32_t>(start));
    } else {
      if (!line.empty() && piece.FirstLicence == 0) piece.FirstLicence = number;
      // A blank line, or a licence line below the first lemma.
      if ((line.empty() && end != all.size()) || (!line.empty() && !piece.Lines.empty())) {
        piece.Damaged = number;
        break;
      }
    }
    start = end + 1;
  }
  piece.LineCount = number;
  piece.LastLemma = previous;
  if (piece.Damaged == 0 && !piece.Lines.empty()) {
    piece.Table.FirstLemma = piece.FirstLemma;
    piece.Table.Fill(all, piece.Lines);
  }
  return piece;
}

// At most so many pieces of an index file are checked side by side.
constexpr std::size_t kMaxIndexPieces = 16;

}  // namespace

void TLexicon::LoadIndex(TPart& part) {
  if (part.IndexLoaded) return;
  std::uintmax_t size = 0;
  FilePtr file = OpenRegular(part.IndexPath, size);
  if (size > kMaxIndexFile) throw ELexiconDamaged(Damaged(part.IndexPath, "byte", kMaxIndexFile));
  TFileBytes text;
  if (!ReadFileBytes(file.get(), static_cast<std::size_t>(size), text))
    throw ELexiconError("Lexicon file " + part.IndexPath + " cannot be read");
  file.reset();
  const std::string_view all = text.View();
  // The first NUL, looked for once.
  const std::size_t nul = all.find('\0');
  // The pieces, each cut where a line begins, checked side by side.
  const std::size_t count = std::clamp<std::size_t>(all.size() / indexPieceBytes_, 1, kMaxIndexPieces);
  std::vector<std::size_t> cuts(count + 1, all.size());
  cuts[0] = 0;
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t brk = all.find('\n', std::max(cuts[i - 1], i * (all.size() / count)));
    cuts[i] = brk == std::string_view::npos ? all.size() : brk + 1;
  }
  std::vector<TIndexPiece> pieces(count);
  TThreadCrew(static_cast<unsigned>(count)).ForEach(count, [&](std::size_t i) {
    pieces[i] = CheckIndexPiece(all, cuts[i], cuts[i + 1], nul);
  });
  // Joined in order, as one pass over the lines meets them: a piece's first
  // licence line is damaged below a lemma of a piece before it, and its
  // first lemma must stand above the last of those.
  std::size_t lineCount = 0;
  for (const TIndexPiece& piece : pieces) lineCount += piece.Lines.size();
  std::vector<std::uint32_t> lines;
  lines.reserve(lineCount);
  std::vector<TLemmaTable> tables;
  std::string_view previous;
  std::size_t before = 0;
  for (TIndexPiece& piece : pieces) {
    std::size_t damaged = piece.Damaged;
    const auto earlier = [&](std::size_t number) {
      if (number != 0 && (damaged == 0 || number < damaged)) damaged = number;
    };
    if (!lines.empty()) {
      earlier(piece.FirstLicence);
      if (!piece.Lines.empty() && piece.FirstLemma <= previous) earlier(piece.FirstLemmaLine);
    }
    if (damaged != 0) throw ELexiconDamaged(Damaged(part.IndexPath, "line", before + damaged));
    if (!piece.Lines.empty()) {
      piece.Table.FirstLine = static_cast<std::uint32_t>(lines.size());
      tables.push_back(std::move(piece.Table));
    }
    lines.insert(lines.end(), piece.Lines.begin(), piece.Lines.end());
    if (!piece.Lines.empty()) previous = piece.LastLemma;
    before += piece.LineCount;
  }
  // An index without an entry is no index of a database: where its first
  // entry should stand.
  if (lines.empty()) throw ELexiconDamaged(Damaged(part.IndexPath, "line", before + 1));
  part.IndexText = std::move(text);
  part.Lines = std::move(lines);
  part.Tables = std::move(tables);
  part.IndexLoaded = true;
}

void TLexicon::LoadAll() {
  for (int p = 0; p < 4; ++p) LoadPart(static_cast<TPartOfSpeech>(p));
  LoadAllExceptions();
}

void TLexicon::LoadPart(TPartOfSpeech pos) { LoadIndex(Part(pos)); }

void TLexicon::LoadExceptionLists() { LoadAllExceptions(); }

void TLexicon::ForEachLemma(const std::function<void(std::string_view lemma, TPartOfSpeech pos)>& f) {
  for (int p = 0; p < 4; ++p) {
    TPart& part = Part(static_cast<TPartOfSpeech>(p));
    LoadIndex(part);
    const std::string_view text = part.IndexText.View();
    for (const std::uint32_t start : part.Lines) {
      const std::string_view rest = text.substr(start);
      f(rest.substr(0, rest.find(' ')), part.Pos);
    }
  }
}

void TLexicon::LoadExceptions(TPart& part) {
  if (part.ExceptionsLoaded) return;
  part.ExceptionsLoaded = true;
  std::error_code error;
  // A database without an exception list still has its rules. A name that
  // cannot be followed (a loop of links) is no absent list: it is refused
  // below as a folder or a device is.
  if (!std::filesystem::exists(part.ExceptionPath, error) && !error) return;
  const std::string text = ReadWhole(part.ExceptionPath);
  std::size_t start = 0, number = 0;
  while (start < text.size()) {
    ++number;
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::vector<std::string_view> fields = Fields(std::string_view(text).substr(start, end - start));
    if (fields.size() < 2) throw ELexiconDamaged(Damaged(part.ExceptionPath, "line", number));
    std::vector<std::string>& bases = part.Exceptions[std::string(fields[0])];
    AddToFilter(part.ExceptionFilter, fields[0]);
    for (std::size_t i = 1; i < fields.size(); ++i) bases.emplace_back(fields[i]);
    start = end + 1;
  }
}

namespace {

// Reads up to size bytes at offset; fewer at the file's end.
std::string ReadAt(std::FILE* file, const std::string& path, std::uintmax_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
    throw ELexiconError("Lexicon file " + path + " cannot be read");
  bytes.resize(std::fread(bytes.data(), 1, size, file));
  if (std::ferror(file)) throw ELexiconError("Lexicon file " + path + " cannot be read");
  return bytes;
}

// The line number (from 1) of the line that holds the byte at offset.
std::size_t LineNumberAt(std::FILE* file, const std::string& path, std::uintmax_t offset) {
  std::size_t number = 1;
  for (std::uintmax_t at = 0; at < offset; at += kMaxIndexLine) {
    const std::string chunk =
        ReadAt(file, path, at, static_cast<std::size_t>(std::min<std::uintmax_t>(kMaxIndexLine, offset - at)));
    number += static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '\n'));
    if (chunk.empty()) break;
  }
  return number;
}

// The bytes from offset up to the next line break (not included), read a
// little at a time; found says whether a break ended them. At most
// kMaxIndexLine bytes.
std::string ReadToBreak(std::FILE* file, const std::string& path, std::uintmax_t offset, bool& found) {
  std::string bytes;
  std::size_t want = 256;
  for (;;) {
    const std::string chunk = ReadAt(file, path, offset + bytes.size(), want);
    const std::size_t brk = chunk.find('\n');
    if (brk != std::string::npos) {
      bytes.append(chunk, 0, brk);
      found = true;
      return bytes;
    }
    bytes += chunk;
    if (chunk.size() < want || bytes.size() >= kMaxIndexLine) {
      found = false;
      return bytes;
    }
    want = std::min(want * 4, kMaxIndexLine);
  }
}

}  // namespace

std::string_view TLexicon::FindIndexLine(TPart& part, std::string_view lemma) {
  if (!part.IndexLoaded && !part.Index) part.Index = OpenRegular(part.IndexPath, part.IndexSize);
  if (!part.IndexLoaded && part.IndexSize > diskSearchAbove_ && part.DiskSearches < kDiskSearches) {
    ++part.DiskSearches;
    std::FILE* file = part.Index.get();
    const std::uintmax_t size = part.IndexSize;
    // The line that begins at start, and where the next one begins.
    auto lineAt = [&](std::uintmax_t start, std::uintmax_t& next) {
      bool found = false;
      std::string line = ReadToBreak(file, part.IndexPath, start, found);
      if (!found && start + line.size() < size)
        throw ELexiconDamaged(Damaged(part.IndexPath, "line", LineNumberAt(file, part.IndexPath, start)));
      next = start + line.size() + 1;
      return line;
    };
    // The lemmas read so far bound the ones still in question: each line
    // read must stand between the last lemma found below the one looked for
    // and the last found above it, and no licence line, blank line or NUL
    // may stand below a lemma. A line out of order is damage, named as the
    // reading of the whole file names it.
    std::string below, above;
    bool anyBelow = false, anyAbove = false;
    auto outOfOrder = [&](std::uintmax_t start) {
      LoadIndex(part);
      return ELexiconDamaged(Damaged(part.IndexPath, "line", LineNumberAt(file, part.IndexPath, start)));
    };
    // Line starts in [low, high) are still in question; low is one.
    std::uintmax_t low = 0, high = size;
    while (low < high) {
      const std::uintmax_t mid = low + (high - low) / 2;
      std::uintmax_t start = mid;
      if (mid > low) {
        bool found = false;
        const std::string before = ReadToBreak(file, part.IndexPath, mid - 1, found);
        // The line that holds byte mid - 1 runs on past the longest a line may be.
        if (!found && mid - 1 + before.size() < size)
          throw ELexiconDamaged(Damaged(part.IndexPath, "line", LineNumberAt(file, part.IndexPath, mid - 1)));
        start = found ? mid + before.size() : size;
      }
      if (start >= high) {
        high = mid;
        continue;
      }
      std::uintmax_t next = 0;
      std::string line = lineAt(start, next);
      // The licence lines at the top begin with a space: before every lemma.
      const bool licence = !line.empty() && line[0] == ' ';
      const std::string_view found = std::string_view(line).substr(0, line.find(' '));
      if (line.empty() || line.find('\0') != std::string::npos || (licence && anyBelow) ||
          (!licence && ((anyBelow && found <= below) || (anyAbove && found >= above))))
        throw outOfOrder(start);
      if (found == lemma && !licence) {
        part.DiskLine = std::move(line);
        part.DiskLineStart = start;
        return part.DiskLine;
      }
      if (licence || found < lemma) {
        low = next;
        if (!licence) below.assign(found), anyBelow = true;
      } else {
        high = start;
        above.assign(found), anyAbove = true;
      }
    }
    return {};
  }
  LoadIndex(part);
  const std::size_t at = LineOf(part, lemma, LemmaHash(lemma));
  if (at == kNoLine) return {};
  const std::string_view rest = part.IndexText.View().substr(part.Lines[at]);
  return rest.substr(0, rest.find('\n'));
}

std::size_t TLexicon::LineOf(const TPart& part, std::string_view lemma, std::uint64_t hash) {
  // The piece whose lemmas lemma stands among: the last that begins no
  // higher.
  const auto after = std::upper_bound(part.Tables.begin(), part.Tables.end(), lemma,
                                      [](std::string_view key, const TLemmaTable& t) { return key < t.FirstLemma; });
  if (after == part.Tables.begin()) return kNoLine;
  const TLemmaTable& table = *std::prev(after);
  const std::string_view text = part.IndexText.View();
  const std::size_t mask = table.Slots.size() - 1;
  const std::uint32_t tag = table.Tag(hash);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint32_t slot = table.Slots[at];
    if (slot == 0) return kNoLine;
    if ((slot & ~mask) != tag) continue;
    const std::size_t line = table.FirstLine + (slot & mask) - 1;
    // A lemma runs up to its line's first space.
    const std::string_view rest = text.substr(part.Lines[line]);
    if (rest.size() > lemma.size() && rest[lemma.size()] == ' ' && rest.starts_with(lemma))
      return lemma.find(' ') == std::string_view::npos ? line : kNoLine;
  }
}

bool TLexicon::InIndex(TPart& part, std::string_view lemma) {
  if (lemma.empty()) return false;
  if (part.IndexLoaded) return LineOf(part, lemma, LemmaHash(lemma)) != kNoLine;
  return !FindIndexLine(part, lemma).empty();
}

TLexicon::TIndexEntry TLexicon::ParseIndexLine(TPart& part, std::string_view line, std::string_view lemma) {
  // lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt
  // synset_offset [synset_offset...]
  const std::vector<std::string_view>& f = LineFields(line);
  // The line's number, counted only once it proves damaged: a line of the
  // index in memory, or the one last found on disk.
  auto damaged = [&] {
    const std::string_view text = part.IndexText.View();
    const std::less<const char*> before;
    const std::size_t number = !before(line.data(), text.data()) && before(line.data(), text.data() + text.size())
                                   ? 1 + static_cast<std::size_t>(std::count(text.data(), line.data(), '\n'))
                                   : LineNumberAt(part.Index.get(), part.IndexPath, part.DiskLineStart);
    return ELexiconDamaged(Damaged(part.IndexPath, "line", number));
  };
  unsigned long synsets = 0, pointers = 0, senses = 0, tagged = 0;
  TPartOfSpeech pos;
  if (f.size() < 6 || f[0] != lemma || f[1].size() != 1 || !PartFromChar(f[1][0], pos) || pos != part.Pos ||
      !ParseNumber(f[2], 10, 6, synsets) || !ParseNumber(f[3], 10, 6, pointers) || synsets == 0)
    throw damaged();
  const std::size_t after = 4 + pointers;
  if (f.size() != after + 2 + synsets || !ParseNumber(f[after], 10, 6, senses) ||
      !ParseNumber(f[after + 1], 10, 6, tagged))
    throw damaged();
  TIndexEntry entry;
  entry.TaggedCount = static_cast<long>(tagged);
  for (std::size_t i = after + 2; i < f.size(); ++i) {
    unsigned long offset = 0;
    if (!ParseNumber(f[i], 10, 8, offset)) throw damaged();
    entry.Offsets.push_back(static_cast<std::uint32_t>(offset));
  }
  return entry;
}

TSynset TLexicon::ReadSynset(TPart& part, std::uint32_t offset,
                             std::vector<std::pair<TPartOfSpeech, std::uint32_t>>* hypernyms,
                             std::vector<TPointer>* linked) {
  auto damaged = [&] { return ELexiconDamaged(Damaged(part.DataPath, "byte", offset)); };
  // The line: in chunk when the first read holds it, as most do, else
  // gathered in longer.
  std::string_view line;
  std::string longer;
  char chunk[4096];
  if (!part.DataOpened.load(std::memory_order_acquire)) {
    const std::lock_guard lock(part.DataMutex);
    if (!part.DataOpened.load(std::memory_order_relaxed)) {
      part.Data[0].File = OpenRegular(part.DataPath, part.DataSize);
      part.DataOpened.store(true, std::memory_order_release);
    }
  }
  std::uintmax_t size = part.DataSize;
  TDataHandle* held = nullptr;
  for (unsigned i = 0, own = OwnDataHandle(); i < kDataHandles && !held; ++i) {
    TDataHandle& handle = part.Data[(own + i) % kDataHandles];
    if (!handle.Busy.load(std::memory_order_relaxed) && !handle.Busy.exchange(true, std::memory_order_acquire))
      held = &handle;
  }
  struct TLetGo {
    TDataHandle* Handle;
    ~TLetGo() {
      if (Handle) Handle->Busy.store(false, std::memory_order_release);
    }
  } letGo{held};
  FilePtr own;
  std::FILE* file = held ? held->File.get() : nullptr;
  if (!file) {
    std::uintmax_t opened = 0;
    FilePtr opening = OpenRegular(part.DataPath, opened);
    size = std::min(size, opened);
    file = opening.get();
    (held ? held->File : own) = std::move(opening);
  }
  {
    if (offset >= size) throw damaged();
    // Read at the place itself, not through the stream's buffer: one call
    // for most lines, where a seek and a read would take two. The first
    // read is short: few lines are longer.
    std::size_t limit = kFirstDataRead;
    for (;;) {
      const std::size_t want = std::min<std::uintmax_t>(limit, size - offset - longer.size());
      if (want == 0) throw damaged();  // no line end before the file's end
      ssize_t read = 0;
      do read = ::pread(fileno(file), chunk, want, static_cast<off_t>(offset + longer.size()));
      while (read < 0 && errno == EINTR);
      if (read <= 0) throw damaged();
      const std::size_t got = static_cast<std::size_t>(read);
      const void* end = std::memchr(chunk, '\n', got);
      if (end) {
        const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(end) - chunk);
        if (longer.empty()) {
          line = std::string_view(chunk, length);
        } else {
          longer.append(chunk, length);
          line = longer;
        }
        break;
      }
      longer.append(chunk, got);
      if (longer.size() > kMaxDataLine) throw damaged();
      limit = sizeof chunk;
    }
  }
  // synset_offset lex_filenum ss_type w_cnt word lex_id [word lex_id...]
  // p_cnt [ptr...] [frames...] | gloss
  const std::size_t bar = line.find(" | ");
  const bool emptyGloss = bar == std::string_view::npos && line.ends_with(" |");
  if (bar == std::string_view::npos && !emptyGloss) throw damaged();
  const std::string_view head = line.substr(0, emptyGloss ? line.size() - 2 : bar);
  const std::vector<std::string_view>& f = LineFields(head);
  unsigned long value = 0, words = 0, pointers = 0;
  TSynset synset;
  if (f.size() < 4 || !ParseNumber(f[0], 10, 8, value) || value != offset || f[0].size() != 8 ||
      !ParseNumber(f[1], 10, 2, value) || f[2].size() != 1 || !PartFromChar(f[2][0], synset.Pos) ||
      synset.Pos != part.Pos || !ParseNumber(f[3], 16, 2, words) || words == 0)
    throw damaged();
  std::size_t i = 4;
  if (f.size() < i + 2 * words + 1) throw damaged();
  for (unsigned long w = 0; w < words; ++w, i += 2) {
    if (!ParseNumber(f[i + 1], 16, 1, value)) throw damaged();
    synset.Words.push_back(Readable(f[i]));
  }
  if (!ParseNumber(f[i], 10, 3, pointers)) throw damaged();
  ++i;
  if (f.size() < i + 4 * pointers) throw damaged();
  for (unsigned long p = 0; p < pointers; ++p, i += 4) {
    unsigned long target = 0;
    TPartOfSpeech targetPos;
    if (!ParseNumber(f[i + 1], 10, 8, target) || f[i + 2].size() != 1 || !PartFromChar(f[i + 2][0], targetPos) ||
        !ParseNumber(f[i + 3], 16, 4, value))
      throw damaged();
    if (hypernyms && (f[i] == "@" || f[i] == "@i"))
      hypernyms->emplace_back(targetPos, static_cast<std::uint32_t>(target));
    if (linked) {
      // source/target: two hex digits each, the words' places (from 1), or
      // 00 for the whole synset.
      const int source = static_cast<int>(value >> 8), targetWord = static_cast<int>(value & 0xff);
      if (static_cast<unsigned long>(source) > words) throw damaged();
      TPointerKind kind;
      if (f[i] == "@" || f[i] == "@i") kind = TPointerKind::Hypernym;
      else if (f[i] == "~" || f[i] == "~i") kind = TPointerKind::Hyponym;
      else if (f[i] == "&") kind = TPointerKind::SimilarTo;
      else if (f[i] == "^") kind = TPointerKind::AlsoSee;
      else if (f[i] == "+") kind = TPointerKind::DerivationallyRelated;
      else continue;
      linked->push_back({kind, {targetPos, static_cast<std::uint32_t>(target)}, source, targetWord});
    }
  }
  // A verb's frames: f_cnt, then + f_num w_num each.
  if (i < f.size()) {
    unsigned long frames = 0;
    if (part.Pos != TPartOfSpeech::Verb || !ParseNumber(f[i], 10, 2, frames) || f.size() != i + 1 + 3 * frames)
      throw damaged();
    for (std::size_t k = i + 1; k < f.size(); k += 3)
      if (f[k] != "+" || !ParseNumber(f[k + 1], 10, 2, value) || !ParseNumber(f[k + 2], 16, 2, value)) throw damaged();
  }
  if (!emptyGloss) {
    std::string_view gloss = line.substr(bar + 3);
    while (!gloss.empty() && (gloss.back() == ' ' || gloss.back() == '\r')) gloss.remove_suffix(1);
    SplitGloss(gloss, synset.Gloss, &synset.Examples);
  }
  return synset;
}

namespace {

// Calls add with each form that a rule of pos makes of word, as a view
// (into form) that holds until add returns.
template <typename Add>
void ForEachRuleForm(std::string_view word, TPartOfSpeech pos, std::string& form, Add&& add) {
  std::span<const TRule> rules;
  switch (pos) {
    case TPartOfSpeech::Noun: rules = kNounRules; break;
    case TPartOfSpeech::Verb: rules = kVerbRules; break;
    case TPartOfSpeech::Adjective: rules = kAdjectiveRules; break;
    case TPartOfSpeech::Adverb: break;
  }
  // A noun ending in "ss" is no plural ("glass", not "glas").
  const bool keepS = pos == TPartOfSpeech::Noun && word.ends_with("ss");
  for (const TRule& rule : rules) {
    if (!HasEnding(word, rule.Ending)) continue;
    if (keepS && rule.Ending == "s") continue;
    form.assign(word.data(), word.size() - rule.Ending.size());
    form.append(rule.Replacement);
    add(std::string_view(form));
  }
}

// Calls add with the exception list's forms, the word, and the rules'
// forms, in that order, each as a view that holds until add returns.
template <typename Add>
void ForEachForm(const std::string& w, TPartOfSpeech pos,
                 const std::unordered_map<std::string, std::vector<std::string>>& exceptions, const TWordFilter& filter,
                 Add&& add) {
  if (MayHold(filter, w))
    if (const auto it = exceptions.find(w); it != exceptions.end())
      for (const std::string& base : it->second) add(base);
  add(w);
  std::string form;
  ForEachRuleForm(w, pos, form, add);
}

}  // namespace

void TLexicon::LoadAllExceptions() {
  if (!allExceptionsLoaded_) {
    for (int p = 0; p < 4; ++p) {
      TPart& part = Part(static_cast<TPartOfSpeech>(p));
      LoadExceptions(part);
      for (const auto& [inflected, bases] : part.Exceptions) {
        std::vector<std::string>& all = allExceptions_[inflected];
        all.insert(all.end(), bases.begin(), bases.end());
      }
    }
    allExceptionsLoaded_ = true;
    for (const auto& entry : allExceptions_) AddToFilter(exceptionFilter_, entry.first);
  }
}

void TLexicon::ForEachPossibleBaseForm(std::string_view word, const std::function<void(std::string_view form)>& f) {
  if (word.empty()) return;
  f(word);
  LoadAllExceptions();
  std::string scratch;
  if (MayHold(exceptionFilter_, word)) {
    scratch.assign(word);
    if (const auto it = allExceptions_.find(scratch); it != allExceptions_.end())
      for (const std::string& base : it->second) f(base);
  }
  for (const TPartOfSpeech pos : {TPartOfSpeech::Noun, TPartOfSpeech::Verb, TPartOfSpeech::Adjective})
    ForEachRuleForm(word, pos, scratch, f);
}

std::string TLexicon::Signature() {
  std::string signature;
  for (int p = 0; p < 4; ++p) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(Part(static_cast<TPartOfSpeech>(p)).DataPath, error);
    if (error) return {};
    signature += (p ? " " : "") + std::to_string(size);
  }
  return signature;
}

void TLexicon::AddBaseForms(const std::string& w, TPartOfSpeech pos, std::vector<std::string>& forms) {
  TPart& part = Part(pos);
  // The forms that this part's index holds and an earlier part's gave.
  const std::size_t earlier = forms.size();
  std::vector<std::string> again;
  auto add = [&](std::string_view form) {
    const auto own = forms.begin() + static_cast<std::ptrdiff_t>(earlier);
    if (std::find(own, forms.end(), form) != forms.end() ||
        std::find(again.begin(), again.end(), form) != again.end() || !InIndex(part, form))
      return;
    if (std::find(forms.begin(), own, form) != own) again.emplace_back(form);
    else forms.emplace_back(form);
  };
  LoadExceptions(part);
  ForEachForm(w, pos, part.Exceptions, part.ExceptionFilter, add);
}

std::vector<std::string> TLexicon::BaseForms(std::string_view word, TPartOfSpeech pos) {
  const std::string w = Normalized(word);
  std::vector<std::string> forms;
  if (!w.empty()) AddBaseForms(w, pos, forms);
  return forms;
}

std::vector<std::string> TLexicon::BaseForms(std::string_view word) {
  const std::string w = Normalized(word);
  std::vector<std::string> forms;
  if (!w.empty())
    for (int p = 0; p < 4; ++p) AddBaseForms(w, static_cast<TPartOfSpeech>(p), forms);
  return forms;
}

bool TLexicon::Knows(std::string_view word) {
  for (int p = 0; p < 4; ++p)
    if (!BaseForms(word, static_cast<TPartOfSpeech>(p)).empty()) return true;
  return false;
}

template <typename Visit>
void TLexicon::ForEachIndexEntry(std::string_view word, Visit&& visit) {
  for (int p = 0; p < 4; ++p) {
    const auto pos = static_cast<TPartOfSpeech>(p);
    TPart& part = Part(pos);
    for (const std::string& lemma : BaseForms(word, pos)) {
      const std::string_view line = FindIndexLine(part, lemma);
      visit(pos, part, lemma, ParseIndexLine(part, line, lemma));
    }
  }
}

std::vector<TSense> TLexicon::Lookup(std::string_view word) {
  std::vector<TSense> senses;
  std::vector<std::pair<TPartOfSpeech, std::uint32_t>> seen;
  ForEachIndexEntry(word, [&](TPartOfSpeech pos, TPart& part, const std::string& lemma, const TIndexEntry& entry) {
    for (const std::uint32_t offset : entry.Offsets) {
      if (std::find(seen.begin(), seen.end(), std::pair(pos, offset)) != seen.end()) continue;
      seen.emplace_back(pos, offset);
      std::vector<std::pair<TPartOfSpeech, std::uint32_t>> up;
      TSense sense;
      static_cast<TSynset&>(sense) = ReadSynset(part, offset, &up);
      sense.Lemma = Readable(lemma);
      for (const auto& [upPos, upOffset] : up) sense.Hypernyms.push_back(ReadSynset(Part(upPos), upOffset, nullptr));
      senses.push_back(std::move(sense));
    }
  });
  return senses;
}

long TLexicon::TaggedSenseCount(std::string_view word) {
  long total = 0;
  ForEachIndexEntry(
      word, [&](TPartOfSpeech, TPart&, const std::string&, const TIndexEntry& entry) { total += entry.TaggedCount; });
  return total;
}

std::vector<std::pair<TSynsetRef, std::string>> TLexicon::SenseSynsets(std::string_view word) {
  std::vector<std::pair<TSynsetRef, std::string>> synsets;
  ForEachIndexEntry(word, [&](TPartOfSpeech pos, TPart&, const std::string& lemma, const TIndexEntry& entry) {
    for (const std::uint32_t offset : entry.Offsets) {
      const TSynsetRef ref{pos, offset};
      if (std::find_if(synsets.begin(), synsets.end(), [&](const auto& s) { return s.first == ref; }) == synsets.end())
        synsets.emplace_back(ref, lemma);
    }
  });
  return synsets;
}

int TLexicon::SenseCount(std::string_view word) {
  std::size_t count = 0;
  ForEachIndexEntry(word, [&](TPartOfSpeech, TPart&, const std::string&, const TIndexEntry& entry) {
    count += entry.Offsets.size();
  });
  return static_cast<int>(count);
}

TLinkedSynset TLexicon::ReadLinked(TSynsetRef ref) {
  TLinkedSynset synset;
  static_cast<TSynset&>(synset) = ReadSynset(Part(ref.Pos), ref.Offset, nullptr, &synset.Pointers);
  synset.Self = ref;
  return synset;
}

void TLexicon::ForEachGloss(const std::function<void(std::string_view gloss)>& f) {
  std::string definition;
  for (int p = 0; p < 4; ++p) {
    const TPart& part = Part(static_cast<TPartOfSpeech>(p));
    const std::string text = ReadWhole(part.DataPath);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string_view line = std::string_view(text).substr(start, end - start);
      if (!line.empty() && line[0] != ' ') {
        const std::size_t bar = line.find(" | ");
        if (bar != std::string_view::npos) {
          SplitGloss(line.substr(bar + 3), definition, nullptr);
          f(definition);
        } else if (line.size() < 2 || line.substr(line.size() - 2) != " |") {
          throw ELexiconDamaged(Damaged(part.DataPath, "byte", start));
        }
      }
      start = end + 1;
    }
  }
}
