// The coded load. It reads what TDic::SaveDicFile writes: the entries of
// EncodeEntry, each followed by CR LF. Lines are split as a string list
// splits them (CR, LF or CR LF), and every line must be an entry that the
// letter index and the lookups can take: a header byte, then the letters a to
// z only, its word not sorting before the word above. Lines are numbered from
// 1, empty ones included; an empty line is no entry and is skipped. A NUL
// byte, which no entry holds, is damage like any other byte outside an entry,
// not the end of the text: a file cut short by it would load as a smaller
// dictionary.
//
// The file is read in windows that grow from the piece the format test read
// up to kWindowMax, so that a file damaged near its start is refused without
// the rest being read, and a file of any length is held only as its entries.
// Each window is cut at line feeds into pieces, and the pieces are worked on
// side by side on the crew in two rounds. The first counts each piece's
// header bytes and line breaks: in a piece that passes its check these are
// its entries and, with the rest of its bytes, their bytes, so each piece is
// given its place in the list before it is checked. The second checks each
// piece's lines, copying its entries to their places as it goes and taking
// what the letter index needs of them. Then, in order, what each check left
// to the next is settled; a piece found damaged stops the load there, and
// what it copied is never used.
//
// A piece is checked before the word above its first entry is known (the
// last word of the piece before). That word's first bytes are unknown, and
// so are the first bytes of every word decoded from it while the entries'
// prefix counts keep them; a check that needs them waits. It waits at most
// once for every count from 15 down to 0, since each such wait shortens the
// unknown part, so no more than 17 checks a piece wait for the join.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include "UDict/EntryFormat.h"
#include "UDict/LetterIndex.h"
#include "UDict/LoadSupport.h"
#include "UDict/Testing.h"
#include "UDict/UDict.h"
#include "toolkit/Errors.h"
#include "toolkit/Files.h"
#include "toolkit/Threads.h"

namespace {

#ifdef TARNWISE_FUZZ_SMALL_READS
// Many small pieces, all checked on the calling thread, so that the fuzz
// build's short inputs cross the joins; reads in parts of a few bytes.
constexpr std::size_t kPieceMin = 5;
constexpr unsigned kMaxThreads = 1;
constexpr std::size_t kReadPartMin = 3;
#else
constexpr std::size_t kPieceMin = 1 << 16;
constexpr unsigned kMaxThreads = 32;
constexpr std::size_t kReadPartMin = 1 << 17;
#endif
constexpr std::size_t kWindowMax = std::size_t{16} << 20;

std::atomic<std::size_t> piecesForTesting{0};

// Whether suffix, which follows the first prefix bytes of above, sorts
// before above: the two share those bytes, so what follows them decides,
// and in a sorted file nearly always its first byte. (A loop: these are a
// few bytes, fewer than a call to compare them costs.)
bool SortsBefore(std::string_view suffix, std::string_view above, std::size_t prefix) {
  const std::size_t rest = above.size() - prefix;
  const std::size_t common = std::min(rest, suffix.size());
  std::size_t k = 0;
  while (k < common && suffix[k] == above[prefix + k]) ++k;
  return k < common ? static_cast<unsigned char>(suffix[k]) < static_cast<unsigned char>(above[prefix + k])
                    : suffix.size() < rest;
}

// A check of a piece's entry that needs the word above the piece.
struct TWaitingCheck {
  int64_t Line = 0;         // in the piece, from 1
  std::size_t Entries = 0;  // the piece's entries above it
  bool First = false;       // the piece's first entry: its prefix count is checked against that word too
  std::size_t Prefix = 0;
  std::size_t Unknown = 0;  // the word above this entry has its first Unknown bytes from that word
  std::string Suffix;       // the entry's letters
  std::string Tail;         // the word above this entry from Unknown on
};

// What the letter index takes from a piece's entries: where each letter
// begins to be followed (an entry with no prefix count whose letter differs
// from the one before it in the piece), the marks and the longest word.
struct TPieceIndex {
  std::vector<std::pair<std::size_t, unsigned char>> Begins;  // the piece's entry, its letter
  int32_t Mark40 = 0, Mark20 = 0, Mark10 = 0;
  int64_t Longest = 0;
};

// What the count and the check of a piece give, and where its entries go.
struct TPiece {
  std::size_t Begin = 0, End = 0;  // the piece in the window
  // Its header bytes and line breaks, counted: in a piece that passes its
  // check, its entries and (with the rest of its bytes) their bytes.
  std::size_t Headers = 0, Breaks = 0;
  std::size_t Count = 0;  // the entries the check took
  std::size_t Bytes = 0;  // their bytes
  int64_t Lines = 0;
  int64_t DamagedLine = 0;  // the first line found damaged, 0 for none
  std::vector<TWaitingCheck> Waiting;
  // The piece's last word; its first LastUnknown bytes are those of the
  // word above the piece.
  std::string Last;
  std::size_t LastUnknown = 0;
  TPieceIndex Index;
  std::exception_ptr Failure;
  // Where its first entry goes in the list, and its first byte.
  std::size_t FirstEntry = 0, FirstByte = 0;

  std::size_t CountedBytes() const { return End - Begin - Breaks; }
};

// Counts the bytes of 128 or more (headers, in a piece that passes its
// check) and the CR and LF bytes of [data, data + size), eight at a time:
// each byte's count in a lane of its own, the lanes added up before one can
// pass 255.
void CountPiece(const char* data, std::size_t size, std::size_t& headers, std::size_t& breaks) {
  constexpr uint64_t kOnes = 0x0101010101010101, kLow = 0x7F7F7F7F7F7F7F7F;
  // 1 in each lane where x's byte is 0.
  const auto zeros = [](uint64_t x) { return (~(((x & kLow) + kLow) | x) >> 7) & kOnes; };
  // The lanes added in pairs, then the four sums of at most 510 at once.
  const auto sum = [](uint64_t lanes) {
    constexpr uint64_t kEven = 0x00FF00FF00FF00FF;
    const uint64_t pairs = (lanes & kEven) + ((lanes >> 8) & kEven);
    return static_cast<std::size_t>((pairs * 0x0001000100010001) >> 48);
  };
  std::size_t i = 0;
  headers = breaks = 0;
  while (i + 8 <= size) {
    uint64_t high = 0, ends = 0;
    for (const std::size_t stop = std::min(size - size % 8, i + 8 * 255); i < stop; i += 8) {
      uint64_t word;
      std::memcpy(&word, data + i, 8);
      high += (word >> 7) & kOnes;
      ends += zeros(word ^ (kOnes * '\r')) + zeros(word ^ (kOnes * '\n'));
    }
    headers += sum(high);
    breaks += sum(ends);
  }
  for (; i < size; ++i) {
    headers += (static_cast<unsigned char>(data[i]) & 0x80) != 0;
    breaks += data[i] == '\r' || data[i] == '\n';
  }
}

// Where the piece's entries go: the list's room from its first byte and its
// first entry, Size bytes; or nowhere, for a check alone.
struct TPlace {
  char* Bytes = nullptr;
  uint32_t* Ends = nullptr;
  std::size_t FirstByte = 0;
  std::size_t Size = 0;
};

// The top bit of each byte of w that is no letter a to z. (The bytes below
// 128 are raised by what takes 'a' to 128 and, apart, what takes the byte
// after 'z' there; no sum carries into the next byte.)
constexpr uint64_t NonLetters(uint64_t w) {
  constexpr uint64_t kHigh = 0x8080808080808080, kLow = 0x7F7F7F7F7F7F7F7F, kOnes = 0x0101010101010101;
  const uint64_t low = w & kLow;
  const uint64_t fromA = low + kOnes * (0x80 - 'a');
  const uint64_t pastZ = low + kOnes * (0x80 - 'z' - 1);
  return (~fromA | pastZ | w) & kHigh;
}

// Eight bytes from p, the first where a letter of a text read from p would
// be, so that the lanes of NonLetters follow the text.
uint64_t Load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
void Store8(char* p, uint64_t w) { std::memcpy(p, &w, 8); }

// The letters before the first lane that NonLetters marks, of eight.
std::size_t LettersBefore(uint64_t nonLetters) {
  if (nonLetters == 0) return 8;
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(nonLetters) / 8;
  else return std::countl_zero(nonLetters) / 8;
}

// Checks the piece's lines, counting its entries and their bytes, copying
// them to place (when it has room) and taking what the letter index needs.
// above is the word above the piece, or null when it is not known yet.
// Stops at the first damaged line.
//
// The letters of an entry are found eight bytes at a time where eight are
// left in the piece, and copied the same way where eight fit in what is left
// of the place, since most entries hold a few letters only; the word above
// is kept in room with eight bytes to spare, for the same copy.
template <bool kCopy>
void CheckPiece(const char* window, const std::string* above, TPiece& piece, TPlace place) {
  const char* p = window + piece.Begin;
  const char* const end = window + piece.End;
  char* out = place.Bytes;
  char* const outEnd = place.Bytes + place.Size;
  uint32_t* ends = place.Ends;
  std::vector<char> word;
  if (above) word.assign(above->begin(), above->end());
  std::size_t wordSize = word.size();
  word.resize(wordSize + kMaxPrefix + 8);
  std::size_t unknown = 0;
  bool wordKnown = above != nullptr;
  int64_t line = 0;
  std::size_t count = 0, bytes = 0;
  TPieceIndex& index = piece.Index;
  int begun = -1;  // the letter of the piece's last entry with no prefix count
  // The line break at p, if any.
  const auto skipBreak = [&] {
    if (p < end) p += *p == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 1;
  };
  while (p < end) {
    ++line;
    const auto header = static_cast<unsigned char>(*p);
    if (header == '\r' || header == '\n') {
      skipBreak();
      continue;
    }
    // The letters after the header; a line that goes on past them is
    // damaged, as is one whose header is no header.
    const char* const letters = p + 1;
    const char* q = letters;
    uint64_t first8 = 0;
    bool fast = end - letters >= 8;
    if (fast) {
      first8 = Load8(letters);
      q += LettersBefore(NonLetters(first8));
      if (q == letters + 8) {
        while (end - q >= 8 && NonLetters(Load8(q)) == 0) q += 8;
        if (end - q >= 8) q += LettersBefore(NonLetters(Load8(q)));
        fast = false;
      }
    }
    while (q < end && IsLetter(*q)) ++q;
    const std::size_t length = static_cast<std::size_t>(q - letters);
    const std::size_t prefix = EntryPrefix(header);
    if (!IsEntryHeader(header) || (prefix == 0 && length == 0) || (q < end && *q != '\r' && *q != '\n')) break;
    const std::string_view suffix(letters, length);
    if (!wordKnown) {
      piece.Waiting.push_back({line, count, true, prefix, 0, std::string(suffix), {}});
      std::fill_n(word.begin(), prefix, '\0');
      unknown = prefix;
      wordKnown = true;
    } else {
      if (prefix > wordSize) break;
      if (prefix < unknown) {
        piece.Waiting.push_back({line, count, false, prefix, unknown, std::string(suffix),
                                 std::string(word.data() + unknown, wordSize - unknown)});
        unknown = prefix;
      } else if (const std::string_view wordAbove(word.data(), wordSize);
                 length > 0 && prefix < wordSize && letters[0] != wordAbove[prefix]
                     ? static_cast<unsigned char>(letters[0]) < static_cast<unsigned char>(wordAbove[prefix])
                     : SortsBefore(suffix, wordAbove, prefix)) {
        break;
      }
    }
    // The word: its prefix kept, the suffix put after it.
    if (word.size() < prefix + length + 8) word.resize(2 * (prefix + length + 8));
    if (fast) Store8(word.data() + prefix, first8);
    else std::memcpy(word.data() + prefix, letters, length);
    wordSize = prefix + length;
    if (prefix == 0 && static_cast<unsigned char>(*letters) != begun) {
      begun = static_cast<unsigned char>(*letters);
      index.Begins.emplace_back(count, static_cast<unsigned char>(begun));
    }
    index.Mark40 += (header & kMark40Bit) != 0;
    index.Mark20 += (header & kMark20Bit) != 0;
    index.Mark10 += (header & kMark10Bit) != 0;
    index.Longest = std::max(index.Longest, static_cast<int64_t>(wordSize));
    ++count;
    bytes += 1 + length;
    if constexpr (kCopy) {
      *out = static_cast<char>(header);
      if (fast && outEnd - out >= 9) Store8(out + 1, first8);
      else std::memcpy(out + 1, letters, length);
      out += 1 + length;
      *ends++ = static_cast<uint32_t>(place.FirstByte + bytes);
    }
    p = q;
    skipBreak();
  }
  if (p < end) piece.DamagedLine = line;
  piece.Count = count;
  piece.Bytes = bytes;
  piece.Lines = line;
  piece.LastUnknown = unknown;
  piece.Last.assign(word.data(), wordSize);
}

// The end of the window's lines that are surely whole: after its last line
// break, unless that is a CR at the very end, which an LF in the next read
// may complete; then after the break before it. The carried bytes at the
// window's start hold at most one break, a CR at their end, so the search
// for the last break need not go further back.
std::size_t WholeLinesEnd(const char* window, std::size_t size, std::size_t carried) {
  const auto isBreak = [window](std::size_t k) { return window[k] == '\r' || window[k] == '\n'; };
  const std::size_t stop = carried > 0 ? carried - 1 : 0;
  std::size_t k = size;
  while (k > stop && !isBreak(k - 1)) --k;
  if (k == stop) return 0;
  const std::size_t last = k - 1;
  if (window[last] == '\n' || last + 1 < size) return last + 1;
  for (k = last; k > 0 && !isBreak(k - 1);) --k;
  return k;
}

// Fills [buffer, buffer + size) from the file's byte offset on, in parts
// read side by side on the crew, so that the copies, and the first touches
// of the buffer's pages, are shared out. got is what one read would give:
// the parts up to the first that falls short, at the end of the file; the
// error is the first of theirs.
int ReadSideBySide(TFileReader& file, char* buffer, std::size_t size, std::size_t offset, std::size_t& got,
                   TThreadCrew& crew) {
  std::size_t part = (size + 4 * crew.Size() - 1) / (4 * crew.Size());
  part = part >= 4096 ? (std::max(part, kReadPartMin) + 4095) / 4096 * 4096 : std::max(part, kReadPartMin);
  const std::size_t parts = std::max<std::size_t>((size + part - 1) / part, 1);
  struct TPartRead {
    std::size_t Got = 0;
    int Error = 0;
  };
  std::vector<TPartRead> reads(parts);
  crew.ForEach(parts, [&](std::size_t i) {
    const std::size_t from = i * part;
    reads[i].Error = file.ReadAt(buffer + from, std::min(size - from, part), offset + from, reads[i].Got);
  });
  got = 0;
  for (const TPartRead& read : reads) {
    if (read.Error != 0) return read.Error;
    got += read.Got;
    if (read.Got < part) break;
  }
  return 0;
}

// The threads a load may use.
unsigned Threads() { return std::min(UsableCores(), kMaxThreads); }

// Cuts [0, size) of the window into pieces that end at line feeds: up to
// four a thread, so that a thread held up by others on the machine holds up
// only a small part of the window.
std::vector<TPiece> CutIntoPieces(const char* window, std::size_t size) {
  const std::size_t testing = piecesForTesting.load(std::memory_order_relaxed);
  const std::size_t count =
      testing > 0 ? size / testing + 1 : std::clamp<std::size_t>(size / kPieceMin, 1, 4 * Threads());
  std::vector<TPiece> pieces;
  std::size_t begin = 0;
  for (std::size_t p = 1; p < count && begin < size; ++p) {
    const std::size_t nominal = std::max(begin, testing > 0 ? p * testing : size / count * p);
    const void* feed = nominal < size ? std::memchr(window + nominal, '\n', size - nominal) : nullptr;
    if (!feed) break;
    const auto end = static_cast<std::size_t>(static_cast<const char*>(feed) - window) + 1;
    if (end >= size) break;
    pieces.push_back({});
    pieces.back().Begin = begin;
    pieces.back().End = end;
    begin = end;
  }
  pieces.push_back({});
  pieces.back().Begin = begin;
  pieces.back().End = size;
  return pieces;
}

// The list so far, and the settling of each next window's pieces.
class TJoin {
 public:
  explicit TJoin(const std::string& name) : name_(name), maxCount_(TStringList::MaxCount()) {}

  // The word above the next piece.
  const std::string& Above() const { return above_; }

  // Gives each counted piece its place after the list so far and makes room
  // for them all; false, with no room made, when they would take the list
  // past what it holds: they are then only checked, and their settling
  // refuses the file.
  bool MakeRoom(std::vector<TPiece>& pieces) {
    std::size_t count = count_, bytes = bytes_;
    for (TPiece& piece : pieces) {
      piece.FirstEntry = count;
      piece.FirstByte = bytes;
      count += piece.Headers;
      bytes += piece.CountedBytes();
    }
    if (count > static_cast<std::size_t>(maxCount_) || bytes > UINT32_MAX) return false;
    Grow(listBytes_, bytes);
    Grow(ends_, count);
    return true;
  }

  // Where a piece that has room copies its entries.
  TPlace PlaceOf(const TPiece& piece) {
    return {listBytes_.data() + piece.FirstByte, ends_.data() + piece.FirstEntry, piece.FirstByte,
            piece.CountedBytes()};
  }

  // Makes each piece's waiting checks, in order, and throws at the first
  // damaged line; then takes the pieces' entries into the list.
  void Settle(const std::vector<TPiece>& pieces, bool placed) {
    std::size_t count = 0, bytes = 0;  // the window's, so far
    for (const TPiece& piece : pieces) {
      Check(piece, count);
      count += piece.Count;
      bytes += piece.Bytes;
    }
    if (count_ + count > static_cast<std::size_t>(maxCount_)) TooManyEntries(name_);
    if (bytes_ + bytes > UINT32_MAX) throw std::length_error("String list too large");
    // Every piece passed its check, so each took the entries it counted, in
    // the room made for them.
    if (!placed || count_ + count != ends_.size() || bytes_ + bytes != listBytes_.size())
      throw std::logic_error("Coded load: entries not as counted");
    count_ += count;
    bytes_ += bytes;
  }

  TStringList Finish(TLetterIndex& index) {
    index = index_.Finish(static_cast<int32_t>(count_));
    TStringList entries;
    entries.Adopt(std::move(listBytes_), std::move(ends_));
    entries.Shrink();
    return entries;
  }

 private:
  const std::string& name_;
  const int64_t maxCount_;
  TStringList::TBytes listBytes_;
  TStringList::TEnds ends_;
  std::size_t count_ = 0, bytes_ = 0;  // the entries settled, and their bytes
  int64_t lines_ = 0;
  std::string above_;  // the word above; none at the start of the file
  TLetterIndexBuilder index_;

  // The piece's waiting checks, against the word above it, and its own first
  // damage; then the word above the next piece, and what the letter index
  // takes from the piece. counted: the window's entries above the piece.
  void Check(const TPiece& piece, std::size_t counted) {
    if (piece.Failure) std::rethrow_exception(piece.Failure);
    for (const TWaitingCheck& check : piece.Waiting) {
      bool bad;
      if (check.First) {
        bad = check.Prefix > above_.size() || SortsBefore(check.Suffix, above_, check.Prefix);
      } else {
        const std::string wordAbove = above_.substr(0, check.Unknown) + check.Tail;
        bad = SortsBefore(check.Suffix, wordAbove, check.Prefix);
      }
      if (bad) Stop(check.Line, counted + check.Entries);
    }
    if (piece.DamagedLine > 0) Stop(piece.DamagedLine, counted + piece.Count);
    lines_ += piece.Lines;
    if (piece.Count > 0) above_ = above_.substr(0, piece.LastUnknown) + piece.Last.substr(piece.LastUnknown);
    for (const auto& [entry, letter] : piece.Index.Begins)
      index_.Begin(static_cast<int32_t>(count_ + counted + entry), letter);
    index_.AddCounts(piece.Index.Mark40, piece.Index.Mark20, piece.Index.Mark10, piece.Index.Longest);
  }

  // Makes items size long, the new ones unwritten: exactly, for the one
  // large window of most files, but by no less than double, so that a long
  // file's windows cost no more than a copy of what they hold.
  template <typename TContainer>
  static void Grow(TContainer& items, std::size_t size) {
    if (size > items.capacity()) items.reserve(std::max(size, 2 * items.capacity()));
    items.resize(size);
  }

  // The load stops at line (of the piece being checked), after entries of
  // the window: a list that is already full says so first.
  [[noreturn]] void Stop(int64_t line, std::size_t entries) const {
    if (count_ + entries > static_cast<std::size_t>(maxCount_)) TooManyEntries(name_);
    Damaged(name_, lines_ + line);
  }
};

// Counts the pieces, gives them their places, and checks them: the first
// against the word above it, the others on their own. false when they were
// only checked, having no room.
bool CheckPieces(const char* window, std::vector<TPiece>& pieces, TJoin& join, TThreadCrew& crew) {
  crew.ForEach(pieces.size(), [&](std::size_t p) {
    TPiece& piece = pieces[p];
    CountPiece(window + piece.Begin, piece.End - piece.Begin, piece.Headers, piece.Breaks);
  });
  const bool placed = join.MakeRoom(pieces);
  crew.ForEach(pieces.size(), [&](std::size_t p) {
    TPiece& piece = pieces[p];
    const std::string* above = p == 0 ? &join.Above() : nullptr;
    try {
      if (placed) CheckPiece<true>(window, above, piece, join.PlaceOf(piece));
      else CheckPiece<false>(window, above, piece, {});
    } catch (...) {
      piece.Failure = std::current_exception();
    }
  });
  return placed;
}

}  // namespace

TCodedLoadPiecesForTesting::TCodedLoadPiecesForTesting(std::size_t pieceBytes)
    : previous_(piecesForTesting.exchange(pieceBytes)) {}
TCodedLoadPiecesForTesting::~TCodedLoadPiecesForTesting() { piecesForTesting.store(previous_); }

TStringList LoadCodedEntries(const std::string& name, TFileReader& file, std::vector<char>& buffer, std::size_t got,
                             TLetterIndex& index) {
  TJoin join(name);
  // Threads for the pieces: none beside this one for a file too small to be
  // cut; the tests' small pieces go on threads too, however many cores
  // there are.
  const bool testing = piecesForTesting.load(std::memory_order_relaxed) > 0;
  TThreadCrew crew(testing ? std::max(Threads(), 4u) : file.SizeHint() >= 2 * kPieceMin ? Threads() : 1);
  // The first window is the piece already read; the next ones are read into
  // room of their own, which is not written before the read fills it.
  TStringList::TBytes room;
  const char* window = buffer.data();
  std::size_t have = got;
  bool ended = got < buffer.size();
  std::size_t carried = 0;
  std::size_t read = got;  // of the file so far
  std::size_t nextRead = kReadChunk;
  for (;;) {
    const std::size_t whole = ended ? have : WholeLinesEnd(window, have, carried);
    if (whole > 0) {
      std::vector<TPiece> pieces = CutIntoPieces(window, whole);
      const bool placed = CheckPieces(window, pieces, join, crew);
      join.Settle(pieces, placed);
    }
    if (ended) break;
    // The windows grow fourfold; the rest of a file of known size comes
    // whole (and a byte more, to see its end) once it is no larger than the
    // largest window.
    nextRead = std::min(nextRead * 4, kWindowMax);
    if (const std::size_t size = file.SizeHint(); size >= read && size - read < kWindowMax)
      nextRead = std::max(nextRead, size - read + 1);
    carried = have - whole;
    if (room.size() < carried + nextRead) {
      TStringList::TBytes larger(carried + nextRead);
      std::memcpy(larger.data(), window + whole, carried);
      room.swap(larger);
    } else {
      std::memmove(room.data(), window + whole, carried);
    }
    window = room.data();
    if (ReadSideBySide(file, room.data() + carried, nextRead, read, got, crew) != 0)
      throw EStreamError("Stream read error");
    read += got;
    have = carried + got;
    ended = got < nextRead;
  }
  return join.Finish(index);
}
