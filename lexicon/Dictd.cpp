#include "lexicon/Dictd.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <utility>

#include "lexicon/OpenFile.h"
#include "toolkit/Files.h"

namespace {

// An index larger than this is not a dictd index.
constexpr std::uintmax_t kMaxIndexFile = std::uintmax_t{1} << 30;
// Base-64 digits of a number: 8 give 48 bits, more than any file.
constexpr std::size_t kMaxDigits = 8;
// Chunks kept once asked for: enough for the threads that look up words
// near one another in the alphabet, and for the entries that stand apart
// from their neighbours in the text.
constexpr std::size_t kKeptChunks = 24;
// A chunk is inflated as far as a definition asks, rounded up to this many
// bytes, so that the definitions that follow in the alphabet, read next,
// mostly find their bytes ready.
constexpr std::size_t kInflateStep = 4096;
// The mapped text's pages are let go each time this many chunks are done
// with; those that a stream still reads are read from the file again.
constexpr unsigned kChunksBetweenLettingGo = 8;

using FilePtr = TFilePtr;

std::string Damaged(const std::string& path, std::uintmax_t byte) {
  return "Dictionary database " + path + " is damaged at byte " + std::to_string(byte);
}

FilePtr OpenRegular(const std::string& path, std::uintmax_t& size) {
  std::string failure;
  FilePtr file = OpenRegularFile(path, size, failure);
  if (!file) throw EDictionaryError("Dictionary database " + path + failure);
  return file;
}

// size bytes at offset, all of them.
std::string ReadExactly(std::FILE* file, const std::string& path, std::uintmax_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(bytes.data(), 1, size, file) != size)
    throw EDictionaryError("Dictionary database " + path + " cannot be read");
  return bytes;
}

int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool ParseBase64(std::string_view field, std::uint64_t& value) {
  if (field.empty() || field.size() > kMaxDigits) return false;
  value = 0;
  for (const char c : field) {
    const int digit = Base64Digit(c);
    if (digit < 0) return false;
    value = value * 64 + static_cast<std::uint64_t>(digit);
  }
  return true;
}

unsigned Little16(const unsigned char* p) { return p[0] | (p[1] << 8u); }

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool IsRegular(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

// One chunk of a dictzip file, inflated from its start as far as someone
// has asked. Bytes [0, Ready) are inflated and never change again, so that
// any thread reads them without a lock; one thread at a time inflates
// further, under Mutex, on the chunk's own stream.
struct TDictdDatabase::TChunk {
  std::size_t Number = 0;
  std::size_t Length = 0;  // unpacked
  std::unique_ptr<char[]> Bytes;
  std::atomic<std::size_t> Ready{0};
  // What stopped the inflating short of Length: damage, or the file's
  // change while it was read. Bytes [0, Ready) stay good either way.
  enum class TFault { None, Damaged, Changed };
  // The stream, its state and whether it stopped short, under Mutex.
  std::mutex Mutex;
  TFault Fault = TFault::None;
  z_stream Stream{};
  bool Inflating = false;  // Stream is set up and not yet at Length
  std::string Packed;      // the compressed bytes, when the file is not mapped
  TData* Data = nullptr;

  // The stream is done with: its state goes.
  void EndStream();
  ~TChunk() {
    if (Inflating) EndStream();
  }
};

// The unpacked text: a plain file, or a dictzip file's chunk table.
struct TDictdDatabase::TData {
  // The file mapped whole; or, when the system will not map it, read a
  // piece at a time at an offset, which threads may do at once.
  TFileReader Reader;
  TFileMapping Mapping;
  std::uintmax_t FileSize = 0;
  bool Zipped = false;
  // The size of the unpacked text.
  std::uint64_t TextSize = 0;
  // dictzip: the unpacked size of every chunk but perhaps the last, and
  // where each chunk's compressed bytes begin (one more for the end).
  std::size_t ChunkLength = 0;
  std::vector<std::uint64_t> ChunkStarts;
  // The chunks whose streams are done with. The pages of a mapping stay in
  // memory once touched, each chunk's and, as the system maps a few at a
  // time, its neighbours': they are let go now and then.
  std::atomic<unsigned> StreamsEnded{0};
  // The chunks last asked for, the newest first, under Mutex, which is held
  // only to find or add one: a chunk is inflated outside it. (They go
  // before the mapping and the count.)
  std::mutex Mutex;
  std::list<std::shared_ptr<TChunk>> Kept;

  // size bytes at offset, which the file's size holds: a view into the
  // mapping, or into buffer, read.
  std::string_view Bytes(const std::string& path, std::uintmax_t offset, std::size_t size, std::string& buffer) {
    if (Mapping.IsMapped()) return Mapping.Bytes().substr(static_cast<std::size_t>(offset), size);
    buffer.resize(size);
    std::size_t got = 0;
    if (Reader.ReadAt(buffer.data(), size, static_cast<std::size_t>(offset), got) != 0 || got != size)
      throw EDictionaryError("Dictionary database " + path + " cannot be read");
    return buffer;
  }
  // A mapped file that another program shortened has pages of zeros in
  // place of the bytes it lost: whatever was read from it since is not the
  // file's.
  void CheckUnchanged(const std::string& path) const {
    if (Mapping.Changed()) throw EDictionaryError(Changed(path));
  }
  static std::string Changed(const std::string& path) {
    return "Dictionary database " + path + " changed while it was read";
  }
};

void TDictdDatabase::TChunk::EndStream() {
  inflateEnd(&Stream);
  Inflating = false;
  std::string().swap(Packed);
  if (Data->StreamsEnded.fetch_add(1, std::memory_order_relaxed) % kChunksBetweenLettingGo ==
      kChunksBetweenLettingGo - 1)
    Data->Mapping.Release(0, Data->Mapping.Bytes().size());
}

struct TDictdDatabase::TIndexFile {
  FilePtr File;
  std::uintmax_t Size = 0;
};

TDictdDatabase::TDictdDatabase(std::string indexPath, std::string dataPath, int diskSearches)
    : indexPath_(std::move(indexPath)), dataPath_(std::move(dataPath)), diskSearches_(diskSearches) {
  name_ = std::filesystem::path(indexPath_).filename().string();
  if (EndsWith(name_, ".index")) name_.resize(name_.size() - 6);
}

TDictdDatabase::~TDictdDatabase() = default;

namespace {

// The base name that path gives: path without ".index", ".dict" or
// ".dict.dz".
std::string BaseOf(const std::string& path) {
  for (const std::string_view end : {".index", ".dict.dz", ".dict"})
    if (EndsWith(path, end)) return path.substr(0, path.size() - end.size());
  return path;
}

}  // namespace

bool TDictdDatabase::Present(const std::string& path) {
  const std::string base = BaseOf(path);
  return IsRegular(base + ".index") && (IsRegular(base + ".dict.dz") || IsRegular(base + ".dict"));
}

std::unique_ptr<TDictdDatabase> TDictdDatabase::Open(const std::string& path) {
  const std::string base = BaseOf(path);
  if (!IsRegular(base + ".index"))
    throw EDictionaryError("Dictionary database " + base + ".index is missing or not a regular file");
  std::string data = base + ".dict.dz";
  if (!IsRegular(data)) data = base + ".dict";
  if (!IsRegular(data))
    throw EDictionaryError("Dictionary database " + base + ".index has no text (" + base + ".dict.dz or " + base +
                           ".dict)");
  return std::make_unique<TDictdDatabase>(base + ".index", data);
}

int TDictdDatabase::FoldedByte(char c) const {
  const auto u = static_cast<unsigned char>(c);
  const bool alnum = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
  // Bytes past ASCII are the letters of UTF-8 text: kept as they are.
  if (!allChars_ && !alnum && u != ' ' && u != '\t' && u < 0x80) return -1;
  return !caseSensitive_ && u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
}

std::string TDictdDatabase::Fold(std::string_view headword) {
  ReadRules();
  std::string out;
  out.reserve(headword.size());
  for (const char c : headword)
    if (const int folded = FoldedByte(c); folded >= 0) out.push_back(static_cast<char>(folded));
  return out;
}

int TDictdDatabase::CompareFolded(std::string_view headword, std::string_view key) const {
  std::size_t k = 0;
  for (const char c : headword) {
    const int folded = FoldedByte(c);
    if (folded < 0) continue;
    if (k == key.size()) return 1;
    const int wanted = static_cast<unsigned char>(key[k++]);
    if (folded != wanted) return folded < wanted ? -1 : 1;
  }
  return k == key.size() ? 0 : -1;
}

void TDictdDatabase::LoadAll() {
  LoadIndex();
  OpenData();
}

void TDictdDatabase::OpenIndex() {
  if (indexFile_) return;
  auto file = std::make_unique<TIndexFile>();
  file->File = OpenRegular(indexPath_, file->Size);
  if (file->Size > kMaxIndexFile) throw EDictionaryDamaged(Damaged(indexPath_, kMaxIndexFile));
  indexFile_ = std::move(file);
}

std::string TDictdDatabase::DiskLine(std::uint64_t start, std::uint64_t& next) {
  const std::uintmax_t size = indexFile_->Size;
  std::string line;
  for (std::uint64_t at = start; at < size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>(512, size - at));
    const std::string piece = ReadExactly(indexFile_->File.get(), indexPath_, at, want);
    const std::size_t brk = piece.find('\n');
    line.append(piece, 0, brk == std::string::npos ? piece.size() : brk);
    if (line.size() > kMaxIndexLine) throw EDictionaryDamaged(Damaged(indexPath_, start));
    if (brk != std::string::npos) {
      next = start + line.size() + 1;
      return line;
    }
    at += piece.size();
  }
  next = size;
  return line;
}

std::uint64_t TDictdDatabase::DiskLineFrom(std::uint64_t at) {
  if (at == 0) return 0;
  std::uint64_t next = 0;
  // The rest of the line that holds the byte before at.
  DiskLine(at - 1, next);
  return next;
}

void TDictdDatabase::ReadRules() {
  if (rulesRead_) return;
  OpenIndex();
  // The database's own rules for folding stand at its top, where every
  // headword that begins with "0" sorts under either rule.
  for (std::uint64_t at = 0; at < indexFile_->Size;) {
    std::uint64_t next = 0;
    const std::string line = DiskLine(at, next);
    at = next;
    const std::string_view head = std::string_view(line).substr(0, line.find('\t'));
    if (head == "00-database-allchars" || head == "00databaseallchars") allChars_ = true;
    if (head == "00-database-casesensitive" || head == "00databasecasesensitive") caseSensitive_ = true;
    const std::size_t first = head.find_first_not_of(" -_.,;:'\"!?()[]{}");
    if (first != std::string_view::npos && head[first] > '0') break;
  }
  rulesRead_ = true;
}

void TDictdDatabase::LoadIndex() {
  if (indexLoaded_) return;
  ReadRules();
  // Read as ReadExactly reads, into bytes not cleared first.
  TFileBytes bytes;
  const std::size_t size = static_cast<std::size_t>(indexFile_->Size);
  if (std::fseek(indexFile_->File.get(), 0, SEEK_SET) != 0 || !ReadFileBytes(indexFile_->File.get(), size, bytes) ||
      bytes.Size != size)
    throw EDictionaryError("Dictionary database " + indexPath_ + " cannot be read");
  const std::string_view text = bytes.View();
  std::vector<std::uint32_t> starts;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    // Blank lines (a last line break, a stray one) hold no headword.
    if (end > at) starts.push_back(static_cast<std::uint32_t>(at));
    at = end + 1;
  }
  indexText_ = std::move(bytes);
  lineStarts_ = std::move(starts);
  indexLoaded_ = true;
  indexFile_.reset();
}

TDictdDatabase::TLine TDictdDatabase::ParseLine(std::string_view text, std::uint64_t start) {
  TLine line;
  line.Start = start;
  const std::size_t tab1 = text.find('\t');
  const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : text.find('\t', tab1 + 1);
  if (tab2 == std::string_view::npos) throw EDictionaryDamaged(Damaged(indexPath_, start + text.size()));
  line.Headword = text.substr(0, tab1);
  std::string_view length = text.substr(tab2 + 1);
  // Some databases end their lines with CR LF, or add a fourth field.
  if (!length.empty() && length.back() == '\r') length.remove_suffix(1);
  if (const std::size_t tab3 = length.find('\t'); tab3 != std::string_view::npos) length = length.substr(0, tab3);
  if (!ParseBase64(text.substr(tab1 + 1, tab2 - tab1 - 1), line.Offset))
    throw EDictionaryDamaged(Damaged(indexPath_, start + tab1 + 1));
  if (!ParseBase64(length, line.Length) || line.Length > kMaxDefinition)
    throw EDictionaryDamaged(Damaged(indexPath_, start + tab2 + 1));
  return line;
}

std::vector<std::pair<std::string, std::uint64_t>> TDictdDatabase::MatchingLines(std::string_view key) {
  std::vector<std::pair<std::string, std::uint64_t>> lines;
  auto headOf = [&](std::string_view line) { return Fold(line.substr(0, line.find_first_of("\t\n"))); };
  if (!indexLoaded_ && diskSearches_ > 0) {
    --diskSearches_;
    ReadRules();
    // Line starts in [low, high) are in question; every line that begins
    // before low sorts below key; found is the first met that does not.
    std::uint64_t low = 0, high = indexFile_->Size, found = indexFile_->Size;
    while (low < high) {
      const std::uint64_t mid = low + (high - low) / 2;
      std::uint64_t start = DiskLineFrom(mid), next = 0;
      // Blank lines hold no headword, as in memory: the first line after
      // them in question decides.
      std::string line;
      while (start < high && (line = DiskLine(start, next)).empty()) start = next;
      if (start >= high) {
        high = mid;
        continue;
      }
      if (headOf(line) < key) {
        low = next;
      } else {
        found = start;
        high = mid;
      }
    }
    for (std::uint64_t at = found; at < indexFile_->Size;) {
      std::uint64_t next = 0;
      std::string line = DiskLine(at, next);
      // Blank lines hold no headword, as in memory.
      if (!line.empty() && headOf(line) != key) break;
      if (!line.empty()) lines.emplace_back(std::move(line), at);
      at = next;
    }
    return lines;
  }
  LoadIndex();
  // In memory, the headwords are folded as they are compared, into no
  // string of their own.
  const auto compare = [&](std::size_t i) {
    const std::string_view rest = indexText_.View().substr(lineStarts_[i]);
    return CompareFolded(rest.substr(0, rest.find_first_of("\t\n")), key);
  };
  std::size_t low = 0, high = lineStarts_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (compare(mid) < 0) low = mid + 1;
    else high = mid;
  }
  for (std::size_t i = low; i < lineStarts_.size() && compare(i) == 0; ++i) {
    const std::string_view rest = indexText_.View().substr(lineStarts_[i]);
    lines.emplace_back(std::string(rest.substr(0, rest.find('\n'))), lineStarts_[i]);
  }
  return lines;
}

bool TDictdDatabase::Knows(std::string_view word) {
  ReadRules();
  const std::string key = Fold(word);
  return !key.empty() && !MatchingLines(key).empty();
}

std::vector<TDictdEntry> TDictdDatabase::Lookup(std::string_view word) {
  ReadRules();
  std::vector<TDictdEntry> entries;
  const std::string key = Fold(word);
  if (key.empty()) return entries;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> read;
  for (const auto& [text, start] : MatchingLines(key)) {
    const TLine line = ParseLine(text, start);
    const std::pair<std::uint64_t, std::uint64_t> span(line.Offset, line.Length);
    if (std::find(read.begin(), read.end(), span) != read.end()) continue;
    read.push_back(span);
    // A line that points past the text is the index's damage.
    OpenData();
    if (line.Offset > data_->TextSize || line.Length > data_->TextSize - line.Offset)
      throw EDictionaryDamaged(Damaged(indexPath_, line.Start));
    entries.push_back({std::string(line.Headword), Read(line.Offset, line.Length)});
  }
  return entries;
}

void TDictdDatabase::OpenData() {
  if (data_) return;
  auto data = std::make_unique<TData>();
  if (const int error = data->Reader.Open(dataPath_, TFileReader::TKind::RegularOnly); error != 0)
    throw EDictionaryError("Dictionary database " + dataPath_ +
                           (error == ENOENT ? std::string(" is missing or not a regular file")
                                            : std::string(" cannot be opened: ") + std::strerror(error)));
  data->FileSize = data->Reader.SizeHint();
  // Mapped, the text is read where it stands, by any number of threads at
  // once; an empty file, or one the system will not map, is read at offsets.
  if (data->Reader.MapInto(data->Mapping)) data->Reader.Close();
  data->Zipped = EndsWith(dataPath_, ".dz");
  if (data->Zipped) {
    // Damage that the file's change made is the change.
    try {
      ReadChunkTable(*data);
    } catch (const EDictionaryDamaged&) {
      data->CheckUnchanged(dataPath_);
      throw;
    }
    data->CheckUnchanged(dataPath_);
  } else {
    data->TextSize = data->FileSize;
  }
  data_ = std::move(data);
}

void TDictdDatabase::ReadChunkTable(TData& data) {
  // The gzip header: ID1 ID2 CM FLG MTIME(4) XFL OS, then XLEN and the
  // extra field, the file's name, a comment and a header CRC as FLG says.
  // Each piece read into its own buffer when the file is not mapped.
  std::string headBuffer, extraBuffer, pieceBuffer, trailerBuffer;
  const std::uintmax_t size = data.FileSize;
  if (size < 12 + 8) throw EDictionaryDamaged(Damaged(dataPath_, size));
  const std::string_view head = data.Bytes(dataPath_, 0, 12, headBuffer);
  const auto* h = reinterpret_cast<const unsigned char*>(head.data());
  if (h[0] != 0x1f || h[1] != 0x8b || h[2] != 8) throw EDictionaryDamaged(Damaged(dataPath_, 0));
  const unsigned flags = h[3];
  if (!(flags & 4) || (flags & 0xE0)) throw EDictionaryDamaged(Damaged(dataPath_, 3));
  const std::size_t extraLength = Little16(h + 10);
  if (12 + extraLength + 8 > size) throw EDictionaryDamaged(Damaged(dataPath_, 10));
  const std::string_view extra = data.Bytes(dataPath_, 12, extraLength, extraBuffer);
  const auto* x = reinterpret_cast<const unsigned char*>(extra.data());
  // The subfields: SI1 SI2 LEN and LEN bytes; dictzip's is "RA": VER,
  // CHLEN, CHCNT and CHCNT compressed sizes.
  bool found = false;
  std::vector<unsigned> sizes;
  for (std::size_t at = 0; at < extraLength;) {
    if (at + 4 > extraLength) throw EDictionaryDamaged(Damaged(dataPath_, 12 + at));
    const std::size_t length = Little16(x + at + 2);
    if (at + 4 + length > extraLength) throw EDictionaryDamaged(Damaged(dataPath_, 12 + at + 2));
    if (x[at] == 'R' && x[at + 1] == 'A' && !found) {
      const unsigned char* ra = x + at + 4;
      if (length < 6 || Little16(ra) != 1) throw EDictionaryDamaged(Damaged(dataPath_, 12 + at + 4));
      data.ChunkLength = Little16(ra + 2);
      const std::size_t count = Little16(ra + 4);
      if (data.ChunkLength == 0) throw EDictionaryDamaged(Damaged(dataPath_, 12 + at + 6));
      if (count == 0 || length != 6 + 2 * count) throw EDictionaryDamaged(Damaged(dataPath_, 12 + at + 8));
      for (std::size_t i = 0; i < count; ++i) sizes.push_back(Little16(ra + 6 + 2 * i));
      found = true;
    }
    at += 4 + length;
  }
  if (!found)
    throw EDictionaryError("Dictionary database " + dataPath_ + " is a gzip file without dictzip's chunk table");
  std::uintmax_t at = 12 + extraLength;
  // The name and the comment end at a zero byte.
  for (const unsigned flag : {8u, 16u}) {
    if (!(flags & flag)) continue;
    for (;;) {
      if (at >= size) throw EDictionaryDamaged(Damaged(dataPath_, at));
      const std::string_view piece =
          data.Bytes(dataPath_, at, static_cast<std::size_t>(std::min<std::uintmax_t>(256, size - at)), pieceBuffer);
      const std::size_t zero = piece.find('\0');
      if (zero != std::string_view::npos) {
        at += zero + 1;
        break;
      }
      at += piece.size();
    }
  }
  if (flags & 2) at += 2;
  // The chunks, then the trailer's CRC and unpacked size.
  data.ChunkStarts.reserve(sizes.size() + 1);
  for (const unsigned chunkSize : sizes) {
    data.ChunkStarts.push_back(at);
    at += chunkSize;
  }
  data.ChunkStarts.push_back(at);
  if (at + 8 > size) throw EDictionaryDamaged(Damaged(dataPath_, size));
  const std::string_view trailer = data.Bytes(dataPath_, size - 4, 4, trailerBuffer);
  const auto* t = reinterpret_cast<const unsigned char*>(trailer.data());
  const std::uint64_t sizeMod32 = Little16(t) | (std::uint64_t{Little16(t + 2)} << 16);
  // The text fills every chunk but the last, and some of that: its size
  // modulo 2^32 is the trailer's.
  const std::uint64_t most = std::uint64_t{data.ChunkLength} * sizes.size();
  // One chunk may hold nothing at all: an empty text.
  const std::uint64_t least = sizes.size() == 1 ? 0 : most - data.ChunkLength + 1;
  std::uint64_t text = (least & ~std::uint64_t{0xFFFFFFFF}) | sizeMod32;
  if (text < least) text += std::uint64_t{1} << 32;
  if (text > most) throw EDictionaryDamaged(Damaged(dataPath_, size - 4));
  data.TextSize = text;
}

std::shared_ptr<TDictdDatabase::TChunk> TDictdDatabase::Chunk(std::size_t number, std::size_t need) {
  TData& data = *data_;
  std::shared_ptr<TChunk> chunk;
  {
    const std::lock_guard lock(data.Mutex);
    for (auto it = data.Kept.begin(); it != data.Kept.end(); ++it)
      if ((*it)->Number == number) {
        data.Kept.splice(data.Kept.begin(), data.Kept, it);
        chunk = *it;
        break;
      }
    if (!chunk) {
      chunk = std::make_shared<TChunk>();
      chunk->Number = number;
      chunk->Data = &data;
      const bool last = number + 1 == data.ChunkStarts.size() - 1;
      chunk->Length =
          last ? static_cast<std::size_t>(data.TextSize - std::uint64_t{data.ChunkLength} * number) : data.ChunkLength;
      // Filled by the inflating before anyone reads it.
      chunk->Bytes.reset(new char[chunk->Length]);
      data.Kept.push_front(chunk);
      if (data.Kept.size() > kKeptChunks) data.Kept.pop_back();
    }
  }
  if (chunk->Ready.load(std::memory_order_acquire) >= need) return chunk;
  // A chunk that another thread is inflating is waited for, not inflated
  // twice: threads that look up words near one another in the alphabet come
  // to the same chunk at once.
  const std::lock_guard lock(chunk->Mutex);
  const std::size_t ready = chunk->Ready.load(std::memory_order_relaxed);
  if (ready >= need) return chunk;
  const std::uint64_t start = data.ChunkStarts[number];
  const auto fail = [&](TChunk::TFault fault) -> std::shared_ptr<TChunk> {
    chunk->Fault = fault;
    if (fault == TChunk::TFault::Changed) throw EDictionaryError(TData::Changed(dataPath_));
    throw EDictionaryDamaged(Damaged(dataPath_, start));
  };
  // The inflating stopped short once before: no byte past it is to be had.
  if (chunk->Fault != TChunk::TFault::None) return fail(chunk->Fault);
  z_stream& z = chunk->Stream;
  if (!chunk->Inflating) {
    const std::size_t packed = static_cast<std::size_t>(data.ChunkStarts[number + 1] - start);
    const std::string_view in = data.Bytes(dataPath_, start, packed, chunk->Packed);
    // A stream of the chunk's own, so that threads inflate chunks at once.
    z = z_stream{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw EDictionaryError("Out of memory inflating " + dataPath_);
    chunk->Inflating = true;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
  }
  const std::size_t target = std::min(chunk->Length, (need + kInflateStep - 1) / kInflateStep * kInflateStep);
  z.next_out = reinterpret_cast<Bytef*>(chunk->Bytes.get() + ready);
  z.avail_out = static_cast<uInt>(target - ready);
  const int result = inflate(&z, Z_SYNC_FLUSH);
  const bool whole = z.avail_out == 0 && (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR);
  if (target == chunk->Length || !whole) chunk->EndStream();
  // Bytes inflated from pages of zeros are not the file's: they are kept
  // from everyone.
  if (data.Mapping.Changed()) return fail(TChunk::TFault::Changed);
  // Each chunk unpacks to its length exactly, from its own bytes alone; the
  // bytes before a fault are as good as any.
  const std::size_t got = target - ready - z.avail_out;
  chunk->Ready.store(ready + got, std::memory_order_release);
  if (whole) return chunk;
  chunk->Fault = TChunk::TFault::Damaged;
  return ready + got >= need ? chunk : fail(TChunk::TFault::Damaged);
}

std::string TDictdDatabase::Read(std::uint64_t offset, std::uint64_t length) {
  OpenData();
  TData& data = *data_;
  if (length > kMaxDefinition || offset > data.TextSize || length > data.TextSize - offset)
    throw EDictionaryDamaged(Damaged(dataPath_, data.FileSize));
  if (length == 0) return {};
  if (!data.Zipped) {
    std::string buffer;
    std::string text(data.Bytes(dataPath_, offset, static_cast<std::size_t>(length), buffer));
    data.CheckUnchanged(dataPath_);
    return text;
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(length));
  const std::uint64_t end = offset + length;
  for (std::uint64_t at = offset; at < end;) {
    const std::size_t number = static_cast<std::size_t>(at / data.ChunkLength);
    const std::uint64_t chunkStart = std::uint64_t{data.ChunkLength} * number;
    const std::size_t from = static_cast<std::size_t>(at - chunkStart);
    const std::size_t to = static_cast<std::size_t>(std::min<std::uint64_t>(end - chunkStart, data.ChunkLength));
    const std::shared_ptr<TChunk> chunk = Chunk(number, to);
    text.append(chunk->Bytes.get() + from, to - from);
    at = chunkStart + to;
  }
  return text;
}
