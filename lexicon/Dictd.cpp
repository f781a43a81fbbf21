#include "lexicon/Dictd.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <utility>

#include "lexicon/OpenFile.h"

namespace {

// An index larger than this is not a dictd index.
constexpr std::uintmax_t kMaxIndexFile = std::uintmax_t{1} << 30;
// Base-64 digits of a number: 8 give 48 bits, more than any file.
constexpr std::size_t kMaxDigits = 8;
// Chunks kept after they are inflated: enough for a few threads that look
// up words near one another in the alphabet.
constexpr std::size_t kKeptChunks = 16;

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

// The unpacked text: a plain file, or a dictzip file's chunk table.
struct TDictdDatabase::TData {
  FilePtr File;
  std::uintmax_t FileSize = 0;
  bool Zipped = false;
  // The size of the unpacked text.
  std::uint64_t TextSize = 0;
  // dictzip: the unpacked size of every chunk but perhaps the last, and
  // where each chunk's compressed bytes begin (one more for the end).
  std::size_t ChunkLength = 0;
  std::vector<std::uint64_t> ChunkStarts;
  // The file, Kept and Inflating are used under Mutex: many threads may
  // read at once. Inflating: the chunks that threads are inflating, each
  // told by Inflated once it is done.
  std::mutex Mutex;
  std::vector<std::size_t> Inflating;
  std::condition_variable Inflated;
  // The chunks last inflated, the newest first.
  std::list<std::pair<std::size_t, std::shared_ptr<const std::string>>> Kept;
};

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

std::string TDictdDatabase::Fold(std::string_view headword) {
  ReadRules();
  std::string out;
  out.reserve(headword.size());
  for (const char c : headword) {
    const auto u = static_cast<unsigned char>(c);
    const bool alnum = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    // Bytes past ASCII are the letters of UTF-8 text: kept as they are.
    if (!allChars_ && !alnum && u != ' ' && u != '\t' && u < 0x80) continue;
    out.push_back(!caseSensitive_ && u >= 'A' && u <= 'Z' ? static_cast<char>(u - 'A' + 'a') : c);
  }
  return out;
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
  std::size_t low = 0, high = lineStarts_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (headOf(indexText_.View().substr(lineStarts_[mid])) < key) low = mid + 1;
    else high = mid;
  }
  for (std::size_t i = low; i < lineStarts_.size(); ++i) {
    const std::string_view rest = indexText_.View().substr(lineStarts_[i]);
    const std::string_view line = rest.substr(0, rest.find('\n'));
    if (headOf(line) != key) break;
    lines.emplace_back(std::string(line), lineStarts_[i]);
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
  data->File = OpenRegular(dataPath_, data->FileSize);
  data->Zipped = EndsWith(dataPath_, ".dz");
  if (!data->Zipped) {
    data->TextSize = data->FileSize;
    data_ = std::move(data);
    return;
  }
  // The gzip header: ID1 ID2 CM FLG MTIME(4) XFL OS, then XLEN and the
  // extra field, the file's name, a comment and a header CRC as FLG says.
  std::FILE* file = data->File.get();
  const std::uintmax_t size = data->FileSize;
  if (size < 12 + 8) throw EDictionaryDamaged(Damaged(dataPath_, size));
  const std::string head = ReadExactly(file, dataPath_, 0, 12);
  const auto* h = reinterpret_cast<const unsigned char*>(head.data());
  if (h[0] != 0x1f || h[1] != 0x8b || h[2] != 8) throw EDictionaryDamaged(Damaged(dataPath_, 0));
  const unsigned flags = h[3];
  if (!(flags & 4) || (flags & 0xE0)) throw EDictionaryDamaged(Damaged(dataPath_, 3));
  const std::size_t extraLength = Little16(h + 10);
  if (12 + extraLength + 8 > size) throw EDictionaryDamaged(Damaged(dataPath_, 10));
  const std::string extra = ReadExactly(file, dataPath_, 12, extraLength);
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
      data->ChunkLength = Little16(ra + 2);
      const std::size_t count = Little16(ra + 4);
      if (data->ChunkLength == 0) throw EDictionaryDamaged(Damaged(dataPath_, 12 + at + 6));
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
      const std::string piece =
          ReadExactly(file, dataPath_, at, static_cast<std::size_t>(std::min<std::uintmax_t>(256, size - at)));
      const std::size_t zero = piece.find('\0');
      if (zero != std::string::npos) {
        at += zero + 1;
        break;
      }
      at += piece.size();
    }
  }
  if (flags & 2) at += 2;
  // The chunks, then the trailer's CRC and unpacked size.
  data->ChunkStarts.reserve(sizes.size() + 1);
  for (const unsigned chunkSize : sizes) {
    data->ChunkStarts.push_back(at);
    at += chunkSize;
  }
  data->ChunkStarts.push_back(at);
  if (at + 8 > size) throw EDictionaryDamaged(Damaged(dataPath_, size));
  const std::string trailer = ReadExactly(file, dataPath_, size - 4, 4);
  const auto* t = reinterpret_cast<const unsigned char*>(trailer.data());
  const std::uint64_t sizeMod32 = Little16(t) | (std::uint64_t{Little16(t + 2)} << 16);
  // The text fills every chunk but the last, and some of that: its size
  // modulo 2^32 is the trailer's.
  const std::uint64_t most = std::uint64_t{data->ChunkLength} * sizes.size();
  // One chunk may hold nothing at all: an empty text.
  const std::uint64_t least = sizes.size() == 1 ? 0 : most - data->ChunkLength + 1;
  std::uint64_t text = (least & ~std::uint64_t{0xFFFFFFFF}) | sizeMod32;
  if (text < least) text += std::uint64_t{1} << 32;
  if (text > most) throw EDictionaryDamaged(Damaged(dataPath_, size - 4));
  data->TextSize = text;
  data_ = std::move(data);
}

std::shared_ptr<const std::string> TDictdDatabase::Chunk(std::size_t chunk) {
  TData& data = *data_;
  const std::uint64_t start = data.ChunkStarts[chunk];
  const std::size_t packed = static_cast<std::size_t>(data.ChunkStarts[chunk + 1] - start);
  std::string in;
  {
    std::unique_lock lock(data.Mutex);
    // A chunk that another thread is inflating is waited for, not inflated
    // twice: threads that look up words near one another in the alphabet
    // come to the same chunk at once.
    for (;;) {
      for (auto it = data.Kept.begin(); it != data.Kept.end(); ++it)
        if (it->first == chunk) {
          data.Kept.splice(data.Kept.begin(), data.Kept, it);
          return data.Kept.front().second;
        }
      if (std::find(data.Inflating.begin(), data.Inflating.end(), chunk) == data.Inflating.end()) break;
      data.Inflated.wait(lock);
    }
    in = ReadExactly(data.File.get(), dataPath_, start, packed);
    data.Inflating.push_back(chunk);
  }
  // However this ends, the chunk is no longer being inflated.
  struct TDone {
    TData& Data;
    std::size_t Chunk;
    ~TDone() {
      {
        const std::lock_guard lock(Data.Mutex);
        std::erase(Data.Inflating, Chunk);
      }
      Data.Inflated.notify_all();
    }
  } done{data, chunk};
  const bool last = chunk + 1 == data.ChunkStarts.size() - 1;
  const std::size_t want =
      last ? static_cast<std::size_t>(data.TextSize - std::uint64_t{data.ChunkLength} * chunk) : data.ChunkLength;
  auto out = std::make_shared<std::string>(want, '\0');
  // A stream of its own, so that threads inflate at once.
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw EDictionaryError("Out of memory inflating " + dataPath_);
  z.next_in = reinterpret_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out->data());
  z.avail_out = static_cast<uInt>(out->size());
  const int result = inflate(&z, Z_SYNC_FLUSH);
  const std::size_t got = out->size() - z.avail_out;
  inflateEnd(&z);
  // Each chunk unpacks to its length exactly, from its own bytes alone.
  if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) || got != want)
    throw EDictionaryDamaged(Damaged(dataPath_, start));
  const std::lock_guard lock(data.Mutex);
  data.Kept.emplace_front(chunk, std::move(out));
  if (data.Kept.size() > kKeptChunks) data.Kept.pop_back();
  return data.Kept.front().second;
}

std::string TDictdDatabase::Read(std::uint64_t offset, std::uint64_t length) {
  OpenData();
  TData& data = *data_;
  if (length > kMaxDefinition || offset > data.TextSize || length > data.TextSize - offset)
    throw EDictionaryDamaged(Damaged(dataPath_, data.FileSize));
  if (length == 0) return {};
  if (!data.Zipped) {
    const std::lock_guard lock(data.Mutex);
    return ReadExactly(data.File.get(), dataPath_, offset, static_cast<std::size_t>(length));
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(length));
  const std::uint64_t end = offset + length;
  for (std::uint64_t at = offset; at < end;) {
    const std::size_t chunk = static_cast<std::size_t>(at / data.ChunkLength);
    const std::uint64_t chunkStart = std::uint64_t{data.ChunkLength} * chunk;
    const std::shared_ptr<const std::string> bytes = Chunk(chunk);
    const std::size_t from = static_cast<std::size_t>(at - chunkStart);
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(bytes->size() - from, end - at));
    text.append(*bytes, from, take);
    at += take;
  }
  return text;
}
