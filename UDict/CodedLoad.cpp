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
// Each window is cut at line feeds into pieces. The pieces are checked side
// by side on threads; then, in order, what each check left to the next is
// settled and each piece is given its place in the list; then the pieces'
// entries are copied to their places side by side.
//
// A piece is checked before the word above its first entry is known (the
// last word of the piece before). That word's first bytes are unknown, and
// so are the first bytes of every word decoded from it while the entries'
// prefix counts keep them; a check that needs them waits. It waits at most
// once for every count from 15 down to 0, since each such wait shortens the
// unknown part, so no more than 17 checks a piece wait for the join.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <string_view>

#include "UDict/EntryFormat.h"
#include "UDict/LoadSupport.h"
#include "UDict/Testing.h"
#include "UDict/UDict.h"
#include "toolkit/Errors.h"
#include "toolkit/Files.h"
#include "toolkit/Threads.h"

namespace {

#ifdef TARNWISE_FUZZ_SMALL_READS
// Many small pieces, all checked on the calling thread, so that the fuzz
// build's short inputs cross the joins.
constexpr std::size_t kPieceMin = 5;
constexpr unsigned kMaxThreads = 1;
#else
constexpr std::size_t kPieceMin = 1 << 16;
constexpr unsigned kMaxThreads = 32;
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

// What the check of a piece gives, and where its entries go.
struct TPiece {
  std::size_t Begin = 0, End = 0;  // the piece in the window
  std::size_t Count = 0;           // its entries
  std::size_t Bytes = 0;           // their bytes
  int64_t Lines = 0;
  int64_t DamagedLine = 0;  // the first line found damaged, 0 for none
  std::vector<TWaitingCheck> Waiting;
  // The piece's last word; its first LastUnknown bytes are those of the
  // word above the piece.
  std::string Last;
  std::size_t LastUnknown = 0;
  std::exception_ptr Failure;
  // Where its first entry goes in the list, and its first byte.
  std::size_t FirstEntry = 0, FirstByte = 0;
};

// Calls take(begin, end) for the entry of every line of the piece that is
// not empty, its header at begin; stops when take returns false.
template <typename TTake>
void ForEachEntryLine(const char* data, std::size_t size, int64_t& line, TTake&& take) {
  std::size_t i = 0;
  while (i < size) {
    ++line;
    const char head = data[i];
    if (head == '\r' || head == '\n') {
      i += head == '\r' && i + 1 < size && data[i + 1] == '\n' ? 2 : 1;
      continue;
    }
    std::size_t j = i + 1;
    while (j < size && data[j] != '\r' && data[j] != '\n') ++j;
    if (!take(i, j)) return;
    if (j < size) j += data[j] == '\r' && j + 1 < size && data[j + 1] == '\n' ? 2 : 1;
    i = j;
  }
}

// Checks the piece's lines, counting its entries and their bytes. above is
// the word above the piece, or null when it is not known yet. Stops at the
// first damaged line.
void CheckPiece(const char* window, const std::string* above, TPiece& piece) {
  const char* const data = window + piece.Begin;
  std::string word = above ? *above : std::string();
  std::size_t unknown = 0;
  bool wordKnown = above != nullptr;
  int64_t line = 0;
  ForEachEntryLine(data, piece.End - piece.Begin, line, [&](std::size_t i, std::size_t j) {
    const auto header = static_cast<unsigned char>(data[i]);
    const std::size_t prefix = EntryPrefix(header);
    const std::string_view suffix(data + i + 1, j - i - 1);
    const auto bad = [&] {
      piece.DamagedLine = line;
      return false;
    };
    if (!IsEntryHeader(header) || (prefix == 0 && suffix.empty())) return bad();
    for (const char c : suffix)
      if (!IsLetter(c)) return bad();
    if (!wordKnown) {
      piece.Waiting.push_back({line, piece.Count, true, prefix, 0, std::string(suffix), {}});
      word.assign(prefix, '\0');
      unknown = prefix;
      wordKnown = true;
    } else {
      if (prefix > word.size()) return bad();
      if (prefix < unknown) {
        piece.Waiting.push_back({line, piece.Count, false, prefix, unknown, std::string(suffix), word.substr(unknown)});
        unknown = prefix;
      } else if (SortsBefore(suffix, word, prefix)) {
        return bad();
      }
      word.resize(prefix);
    }
    word.append(suffix);
    ++piece.Count;
    piece.Bytes += j - i;
    return true;
  });
  piece.Lines = line;
  piece.LastUnknown = unknown;
  piece.Last = std::move(word);
}

// Copies the entries of a checked piece to their places.
void PlacePiece(const char* window, const TPiece& piece, char* bytes, uint32_t* ends) {
  const char* const data = window + piece.Begin;
  char* out = bytes + piece.FirstByte;
  uint32_t* end = ends + piece.FirstEntry;
  int64_t line = 0;
  ForEachEntryLine(data, piece.End - piece.Begin, line, [&](std::size_t i, std::size_t j) {
    std::memcpy(out, data + i, j - i);
    out += j - i;
    *end++ = static_cast<uint32_t>(out - bytes);
    return true;
  });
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

// The threads a load may use.
unsigned Threads() { return std::min(UsableCores(), kMaxThreads); }

// Cuts [0, size) of the window into pieces that end at line feeds.
std::vector<TPiece> CutIntoPieces(const char* window, std::size_t size) {
  const std::size_t testing = piecesForTesting.load(std::memory_order_relaxed);
  const std::size_t count = testing > 0 ? size / testing + 1 : std::clamp<std::size_t>(size / kPieceMin, 1, Threads());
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

  // Makes each piece's waiting checks, in order, and throws at the first
  // damaged line; then places the pieces' entries.
  void Take(const char* window, std::vector<TPiece>& pieces, TThreadCrew& crew) {
    std::size_t count = ends_.size(), bytes = bytes_.size();
    for (TPiece& piece : pieces) {
      Check(piece, count - ends_.size());
      piece.FirstEntry = count;
      piece.FirstByte = bytes;
      count += piece.Count;
      bytes += piece.Bytes;
    }
    if (count > static_cast<std::size_t>(maxCount_)) TooManyEntries(name_);
    if (bytes > UINT32_MAX) throw std::length_error("String list too large");
    Grow(bytes_, bytes);
    Grow(ends_, count);
    crew.ForEach(pieces.size(), [&](std::size_t p) { PlacePiece(window, pieces[p], bytes_.data(), ends_.data()); });
  }

  TStringList Finish() {
    TStringList entries;
    entries.Adopt(std::move(bytes_), std::move(ends_));
    entries.Shrink();
    return entries;
  }

 private:
  const std::string& name_;
  const int64_t maxCount_;
  TStringList::TBytes bytes_;
  TStringList::TEnds ends_;
  int64_t lines_ = 0;
  std::string above_;  // the word above; none at the start of the file

  // The piece's waiting checks, against the word above it, and its own first
  // damage; then the word above the next piece. counted: the window's
  // entries above the piece.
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
    if (ends_.size() + entries > static_cast<std::size_t>(maxCount_)) TooManyEntries(name_);
    Damaged(name_, lines_ + line);
  }
};

// Checks the pieces: the first against the word above it, the others on
// their own.
void CheckPieces(const char* window, std::vector<TPiece>& pieces, const std::string& above, TThreadCrew& crew) {
  crew.ForEach(pieces.size(), [&](std::size_t p) {
    try {
      CheckPiece(window, p == 0 ? &above : nullptr, pieces[p]);
    } catch (...) {
      pieces[p].Failure = std::current_exception();
    }
  });
}

}  // namespace

TCodedLoadPiecesForTesting::TCodedLoadPiecesForTesting(std::size_t pieceBytes)
    : previous_(piecesForTesting.exchange(pieceBytes)) {}
TCodedLoadPiecesForTesting::~TCodedLoadPiecesForTesting() { piecesForTesting.store(previous_); }

TStringList LoadCodedEntries(const std::string& name, TFileReader& file, std::vector<char>& buffer, std::size_t got) {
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
      CheckPieces(window, pieces, join.Above(), crew);
      join.Take(window, pieces, crew);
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
    if (file.Read(room.data() + carried, nextRead, got) != 0) throw EStreamError("Stream read error");
    read += got;
    have = carried + got;
    ended = got < nextRead;
  }
  return join.Finish();
}
