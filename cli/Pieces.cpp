#include "cli/Pieces.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "UDict/UDict.h"
#include "search/Candidates.h"
#include "toolkit/Text.h"
#include "toolkit/Threads.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// A piece's lines are held until their turn to be written: for a thread
// count of threads, at most this many pieces are searched ahead of the one
// being written (fewer leave threads idle while a slow piece holds up the
// writer).
constexpr unsigned kAheadPerThread = 2;
// Pieces are about a quarter of a thread's share of the passage, so that the
// threads finish close together, within bounds: a piece of list output is
// some eight times the piece and more, find's a small part of it unless
// short words are asked for, most runs of which are words.
constexpr std::size_t kMinPieceBytes = 64 << 10;
constexpr std::size_t kMaxListPieceBytes = 256 << 10;
constexpr std::size_t kMaxFindPieceBytes = 1 << 20;
constexpr int kFewWordsFromLength = 5;
constexpr unsigned kPiecesPerThread = 4;

// The cleaning of ASCII sixteen bytes at a time, where the processor has the
// byte shuffle: the bytes reversed, each told a separator by two table
// look-ups of sixteen entries (by its low and its high four bits), capitals
// lowered by a comparison, and the kept ones packed to the front, eight at a
// time, by a shuffle from a table of the 256 ways to keep some of eight.
// Used only when a kind's table writes every ASCII byte as itself or, a
// capital, in lower case; a stretch of sixteen with any other byte is
// cleaned by the table a byte at a time.
struct TWideCleaning {
  bool Usable = false;
  bool Lower = false;
  // Bit h of entry l: the byte 16 h + l is a separator.
  std::array<uint8_t, 16> SeparatorByLow{};
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARNWISE_WIDE_CLEANING 1

// For each way to keep some of eight bytes, where each kept one comes from,
// packed to the front; 0x80 (a zero byte) after them.
const std::array<uint64_t, 256>& PackTable() {
  static const std::array<uint64_t, 256> table = [] {
    std::array<uint64_t, 256> t{};
    for (unsigned mask = 0; mask < 256; ++mask) {
      uint64_t entry = 0x8080808080808080ull;
      unsigned k = 0;
      for (unsigned b = 0; b < 8; ++b)
        if (mask >> b & 1) {
          entry &= ~(uint64_t{0xFF} << (8 * k));
          entry |= uint64_t{b} << (8 * k);
          ++k;
        }
      t[mask] = entry;
    }
    return t;
  }();
  return table;
}

bool HasWideCleaning() {
  static const bool has = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  return has;
}

// Cleans in[0, size) from its end to its start into out, as the byte table
// cleaned does: each byte written as the table gives it, and out moved on
// past it when it is kept. Writes up to 16 bytes past what it keeps; gives
// the end of what it kept.
__attribute__((target("ssse3,popcnt"))) char* CleanWide(const unsigned char* in, std::size_t size, char* out,
                                                        const TWideCleaning& wide, const uint16_t* cleaned) {
  const uint64_t* const pack = PackTable().data();
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m128i byLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wide.SeparatorByLow.data()));
  const __m128i byHigh = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, static_cast<char>(128), 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i zero = _mm_setzero_si128();
  const __m128i beforeA = _mm_set1_epi8('A' - 1), afterZ = _mm_set1_epi8('Z' + 1);
  const __m128i caseBit = _mm_set1_epi8(wide.Lower ? 0x20 : 0);
  const __m128i high8 = _mm_set1_epi64x(0x0808080808080808ll);
  std::size_t i = size;
  for (; i >= 16; i -= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i - 16));
    if (_mm_movemask_epi8(v) != 0) {
      for (std::size_t k = i; k-- > i - 16;) {
        const unsigned c = cleaned[in[k]];
        *out = static_cast<char>(c);
        out += c >> 8;
      }
      continue;
    }
    v = _mm_shuffle_epi8(v, reverse);
    const __m128i low = _mm_and_si128(v, nibble);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
    const __m128i separator = _mm_and_si128(_mm_shuffle_epi8(byLow, low), _mm_shuffle_epi8(byHigh, high));
    const auto kept = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(separator, zero)));
    const __m128i capital = _mm_and_si128(_mm_cmpgt_epi8(v, beforeA), _mm_cmplt_epi8(v, afterZ));
    v = _mm_or_si128(v, _mm_and_si128(capital, caseBit));
    const unsigned first = kept & 0xFF, second = kept >> 8;
    const __m128i shuffle =
        _mm_add_epi8(_mm_set_epi64x(static_cast<long long>(pack[second]), static_cast<long long>(pack[first])),
                     _mm_unpacklo_epi64(zero, high8));
    const __m128i packed = _mm_shuffle_epi8(v, shuffle);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    out += __builtin_popcount(first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(packed, packed));
    out += __builtin_popcount(second);
  }
  while (i-- > 0) {
    const unsigned c = cleaned[in[i]];
    *out = static_cast<char>(c);
    out += c >> 8;
  }
  return out;
}
#endif

// The separators of either set as a table, each byte's UTF-8 form, and each
// byte as itself.
struct TByteTables {
  std::array<char, 256> Same{};
  std::array<bool, 256> Separator{};
  std::array<bool, 256> Punctuation{};
  std::array<std::array<char, 4>, 256> Utf8{};
  std::array<uint8_t, 256> Utf8Size{};
  // For the cleaning, each byte as it is written (itself, or with Folded its
  // one-for-one fold) in the low byte, and 1 in the high byte when it is no
  // separator: [Folded * 2 + AllPunctuation].
  std::array<std::array<uint16_t, 256>, 4> Cleaned{};
  // The same, sixteen bytes at a time, where each kind allows it.
  std::array<TWideCleaning, 4> Wide{};

  TByteTables() {
    for (int b = 0; b < 256; ++b) {
      for (int kind = 0; kind < 4; ++kind) {
        const auto written = static_cast<unsigned char>(kind & 2 ? OneForOneFolds()[b] : static_cast<char>(b));
        const TSeparators set = kind & 1 ? TSeparators::AllPunctuation : TSeparators::Usual;
        const bool kept = !IsSeparatorIn(set, static_cast<char>(b));
        Cleaned[kind][b] = static_cast<uint16_t>(written | unsigned{kept} << 8);
      }
      const char c = static_cast<char>(b);
      Same[b] = c;
      Separator[b] = IsSeparatorIn(TSeparators::Usual, c);
      Punctuation[b] = IsSeparatorIn(TSeparators::AllPunctuation, c);
      const std::string utf8 = AnsiToUtf8(std::string_view(&c, 1));
      Utf8Size[b] = static_cast<uint8_t>(utf8.size());
      std::copy(utf8.begin(), utf8.end(), Utf8[b].begin());
    }
    for (int kind = 0; kind < 4; ++kind) {
      TWideCleaning& wide = Wide[kind];
      wide.Lower = (kind & 2) != 0;
      wide.Usable = true;
      for (int b = 0; b < 0x80; ++b) {
        const bool capital = b >= 'A' && b <= 'Z';
        wide.Usable = wide.Usable && (Cleaned[kind][b] & 0xFF) == (wide.Lower && capital ? b + 32 : b);
        if ((Cleaned[kind][b] >> 8) == 0) wide.SeparatorByLow[b & 15] |= static_cast<uint8_t>(1u << (b >> 4));
      }
    }
  }
};

const TByteTables& Tables() {
  static const TByteTables tables;
  return tables;
}

void AppendNumber(std::string& out, std::size_t number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

void AppendPosition(std::string& out, const TTextPosition& p) {
  AppendNumber(out, p.Line);
  out += ':';
  AppendNumber(out, p.Column);
}

// One unit of work: the runs of one length and reading direction that begin
// in one piece.
struct TTask {
  bool Forward = false;
  std::size_t Length = 0;
  std::size_t Piece = 0;
};

// The tasks in the order their lines are written: all reverse runs first,
// each length in turn, shortest first; a direction's pieces in its reading
// order, the reverse one from the passage's end.
class TTaskOrder {
 public:
  TTaskOrder(const TSearchOptions& options, std::size_t pieces)
      : options_(options),
        pieces_(pieces),
        lengths_(static_cast<std::size_t>(options.LastLength - options.FirstLength + 1)),
        directions_(options.Forward ? 2 : 1) {}

  std::size_t Count() const { return directions_ * lengths_ * pieces_; }

  TTask At(std::size_t index) const {
    const std::size_t perDirection = lengths_ * pieces_;
    const std::size_t direction = index / perDirection;
    const std::size_t length = index % perDirection / pieces_;
    const std::size_t step = index % pieces_;
    TTask task;
    task.Forward = direction == 1;
    task.Length = static_cast<std::size_t>(options_.FirstLength) + length;
    task.Piece = task.Forward ? step : pieces_ - 1 - step;
    return task;
  }

 private:
  TSearchOptions options_;
  std::size_t pieces_, lengths_, directions_;
};

// What a task found: its lines, or with Options.Collect its runs.
struct TFound {
  std::string Lines;
  std::vector<TFoundRun> Runs;
};

// What the pieces need to know of the text before them, worked out before
// the search.
struct TPieceFacts {
  // How many bytes of the cleaned text stand before piece p's (the bytes of
  // the passage after it that are no separator); with Options.Collect, for
  // where each run begins in the cleaned text.
  std::vector<std::size_t> CleanAfter;
  // With Decode and --where: the line breaks before piece p, and the
  // characters between the last of them (or the text's start) and the
  // piece.
  std::vector<std::size_t> LinesBefore;
  std::vector<std::size_t> ColumnsBefore;
};

// Where the pieces of a passage begin and end: every pieceBytes bytes, or
// with decode at the first byte from there that begins a character (so that
// the decoding of the whole text and that of the text from there agree),
// never between a CR and the LF after it; the first piece at the text's
// start. A piece may be empty, when it is shorter than the character that
// stands across it.
class TCuts {
 public:
  TCuts(std::string_view text, std::size_t pieceBytes, bool decode)
      : text_(text), pieceBytes_(pieceBytes), decode_(decode) {}

  std::pair<std::size_t, std::size_t> Bounds(std::size_t piece) const {
    const std::size_t from = piece * pieceBytes_;
    return {CutAt(from), CutAt(from + pieceBytes_)};
  }

 private:
  std::size_t CutAt(std::size_t at) const {
    if (at == 0 || at >= text_.size()) return std::min(at, text_.size());
    if (decode_) at = Utf8CharacterStartFrom(text_, at);
    if (at < text_.size() && text_[at] == '\n' && text_[at - 1] == '\r') ++at;
    return at;
  }

  std::string_view text_;
  std::size_t pieceBytes_;
  bool decode_;
};

// A stretch [from, to) of a text file's UTF-8 bytes that begins where a
// character does, brought to 8-bit text: at the text's start as the file's
// first bytes (a byte-order mark left out), elsewhere as UTF-8 alone.
void DecodeStretch(std::string_view text, std::size_t from, std::size_t to, std::string& out) {
  if (from == 0) TextFileToAnsi(text.substr(0, to), out);
  else Utf8ToAnsi(text.substr(from, to - from), out);
}

TAnsiText DecodeStretchWithPlaces(std::string_view text, std::size_t from, std::size_t to) {
  return from == 0 ? TAnsiText::FromTextFile(text.substr(0, to)) : TAnsiText::FromUtf8(text.substr(from, to - from));
}

// Whether the byte at i of UTF-8 bytes ends a line break (LF, CR LF, a lone
// CR); and how many line breaks end in [from, to).
bool EndsLineBreak(std::string_view text, std::size_t i) {
  return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

std::size_t CountLineBreaks(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i) n += EndsLineBreak(text, i);
  return n;
}

// The facts of the pieces of a text whose pieces are located each for
// itself: with lines, those of --where; with separator, CleanAfter by that
// rule. With decode the text is UTF-8 that each piece converts for itself,
// otherwise its own 8-bit text, a byte a character. Each piece is counted on
// one of threads threads.
void CountPieces(std::string_view text, const TCuts& cuts, std::size_t pieces, unsigned threads, bool decode,
                 bool lines, const std::array<bool, 256>* separator, TPieceFacts& facts) {
  // For each piece: its line breaks, and its characters after the last of
  // them, or all of them, when it has none; its bytes of the cleaned text.
  std::vector<std::size_t> breaks(pieces), after(pieces), clean(pieces);
  std::vector<char> anyBreak(pieces);
  TThreadCrew crew(threads);
  crew.ForEach(pieces, [&](std::size_t p) {
    auto [from, to] = cuts.Bounds(p);
    if (separator) {
      std::string decoded;
      if (decode) DecodeStretch(text, from, to, decoded);
      for (const char c : decode ? std::string_view(decoded) : text.substr(from, to - from))
        clean[p] += !(*separator)[static_cast<unsigned char>(c)];
    }
    if (lines) {
      breaks[p] = CountLineBreaks(text, from, to);
      std::size_t start = from;
      for (std::size_t i = to; i-- > from;)
        if (EndsLineBreak(text, i)) {
          start = i + 1;
          break;
        }
      anyBreak[p] = breaks[p] > 0;
      // A byte-order mark at the text's start counts none.
      if (decode && start == 0 && text.starts_with("\xEF\xBB\xBF")) start = std::min<std::size_t>(3, to);
      after[p] = decode ? Utf8Characters(text.substr(start, to - start)) : to - start;
    }
  });
  if (separator) {
    facts.CleanAfter.assign(pieces, 0);
    for (std::size_t p = pieces - 1; p-- > 0;) facts.CleanAfter[p] = facts.CleanAfter[p + 1] + clean[p + 1];
  }
  if (!lines) return;
  facts.LinesBefore.assign(pieces, 0);
  facts.ColumnsBefore.assign(pieces, 0);
  for (std::size_t p = 1; p < pieces; ++p) {
    facts.LinesBefore[p] = facts.LinesBefore[p - 1] + breaks[p - 1];
    facts.ColumnsBefore[p] = (anyBreak[p - 1] ? 0 : facts.ColumnsBefore[p - 1]) + after[p - 1];
  }
}

// A stretch of the text brought to 8-bit text with the places of its bytes,
// and where it stands: the line breaks before it and the characters since
// the last of them.
struct TStretch {
  std::optional<TLineMap> Map;
  std::size_t Lines = 0;
  std::size_t Columns = 0;

  TTextPosition Locate(std::size_t offset) const {
    TTextPosition p = Map->Locate(offset);
    if (p.Line == 1) p.Column += Columns;
    p.Line += Lines;
    return p;
  }
};

// Searches tasks with buffers of its own, reused from task to task.
class TPieceRunner {
 public:
  TPieceRunner(const TPieceSearch& search, const TCuts& cuts, const TPieceFacts& facts)
      : search_(search), cuts_(cuts), facts_(facts), located_(search.Options.Where && !search.Map) {}

  std::pair<std::size_t, std::size_t> Bounds(std::size_t piece) const { return cuts_.Bounds(piece); }

  // Appends the task's lines, or its runs, to found.
  void Run(const TTask& task, TFound& found) {
    const auto [from, to] = Bounds(task.Piece);
    const std::string_view text = search_.Text;
    const auto& separator =
        search_.Options.Separators == TSeparators::AllPunctuation ? Tables().Punctuation : Tables().Separator;
    const bool where = search_.Options.Where;
    const std::size_t length = task.Length;
    // find looks a run up lower-cased and its accented letters folded one
    // for one, and writes it so: the bytes are folded as they are cleaned,
    // once each, and the probe reads them as they stand.
    const auto& bytes = search_.Probe ? OneForOneFolds() : Tables().Same;
    clean_.clear();
    origin_.clear();
    if (from == to) return;
    // The piece's bytes cleaned, from its end back to its start, and then as
    // many letters before it as its last runs read on into. Each origin is
    // the byte's offset in the passage, or with the pieces located each for
    // itself, in the stretch that holds it (marked when that is the one
    // before the piece).
    const auto take = [&](std::string_view from, std::size_t i, std::size_t mark = 0) {
      const auto c = static_cast<unsigned char>(from[i]);
      if (separator[c]) return;
      clean_ += bytes[c];
      if (where) origin_.push_back(i | mark);
    };
    // All of a stretch's bytes, when the origins are those in the stretch.
    const auto takeAll = [&](std::string_view stretch) {
      if (where) {
        for (std::size_t i = stretch.size(); i-- > 0;) take(stretch, i);
        return;
      }
      const std::size_t at = clean_.size();
      // Room for what the wide cleaning writes past the bytes it keeps.
      clean_.resize(at + stretch.size() + 16);
      // One table for the byte and whether it is kept, read through a
      // local: a store of a char may alias anything, and would have it
      // read again for every byte.
      char* out = clean_.data() + at;
      const auto* const in = reinterpret_cast<const unsigned char*>(stretch.data());
      const bool punctuation = search_.Options.Separators == TSeparators::AllPunctuation;
      const int kind = (search_.Probe ? 2 : 0) + punctuation;
      const uint16_t* const cleaned = Tables().Cleaned[kind].data();
#ifdef TARNWISE_WIDE_CLEANING
      if (Tables().Wide[kind].Usable && HasWideCleaning()) {
        out = CleanWide(in, stretch.size(), out, Tables().Wide[kind], cleaned);
        clean_.resize(static_cast<std::size_t>(out - clean_.data()));
        return;
      }
#endif
      for (std::size_t i = stretch.size(); i-- > 0;) {
        const unsigned c = cleaned[in[i]];
        *out = static_cast<char>(c);
        out += c >> 8;
      }
      clean_.resize(static_cast<std::size_t>(out - clean_.data()));
    };
    if (!search_.Decode) {
      // The passage is its own 8-bit text.
      if (located_ || !where) {
        takeAll(text.substr(from, to - from));
      } else {
        for (std::size_t i = to; i-- > from;) take(text, i);
      }
      const std::size_t own = clean_.size();
      if (own == 0) return;
      for (std::size_t i = from; i-- > 0 && clean_.size() < own + length - 1;) take(text, i);
      if (located_) {
        own_.Map.emplace(text.substr(from, to - from));
        own_.Lines = facts_.LinesBefore[task.Piece];
        own_.Columns = facts_.ColumnsBefore[task.Piece];
        if (clean_.size() > own) {
          // The letters before the piece, in the stretch that holds the
          // earliest of them.
          std::size_t start = origin_.back();
          StartBack(task.Piece, from, start);
          for (std::size_t k = own; k < origin_.size(); ++k) origin_[k] = (origin_[k] - start) | kBack;
        }
      }
      return Search(task, own, found);
    }
    // The piece's 8-bit text, and then that of as much of the text before it
    // as gives the letters its last runs read on into: a stretch that begins
    // where a character does and grows until it holds enough letters or
    // reaches the start. With the positions, the stretch begins where a line
    // does, or where a piece does, so that its place in the lines is known.
    std::string_view decoded;
    if (where) {
      own_.Map.emplace(DecodeStretchWithPlaces(text, from, to));
      own_.Lines = facts_.LinesBefore[task.Piece];
      own_.Columns = facts_.ColumnsBefore[task.Piece];
      decoded = own_.Map->Passage();
    } else {
      DecodeStretch(text, from, to, decoded_);
      decoded = decoded_;
    }
    takeAll(decoded);
    const std::size_t own = clean_.size();
    for (std::size_t back = 4 * length + 60; own > 0 && from > 0 && length > 1; back *= 2) {
      std::size_t start = Utf8CharacterStartBefore(text, from > back ? from - back : 0);
      if (where) {
        StartBack(task.Piece, from, start);
        decoded = back_.Map->Passage();
      } else {
        DecodeStretch(text, start, from, decoded_);
        decoded = decoded_;
      }
      clean_.resize(own);
      if (where) origin_.resize(own);
      for (std::size_t i = decoded.size(); i-- > 0 && clean_.size() < own + length - 1;) take(decoded, i, kBack);
      if (clean_.size() == own + length - 1 || start == 0) break;
    }
    Search(task, own, found);
  }

 private:
  // Marks an origin in the stretch before the piece.
  static constexpr std::size_t kBack = std::size_t{1} << (sizeof(std::size_t) * 8 - 1);

  // The stretch before the piece that begins at or before start and ends at
  // the piece's start, from: moved back to where a line begins (after a
  // line break) or a piece does.
  void StartBack(std::size_t piece, std::size_t from, std::size_t& start) {
    const std::string_view text = search_.Text;
    std::size_t q = piece;
    while (q > 0 && cuts_.Bounds(q).first > start) --q;
    const std::size_t pieceStart = cuts_.Bounds(q).first;
    std::size_t at = start;
    while (at > pieceStart && !EndsLineBreak(text, at - 1)) --at;
    start = at;
    if (search_.Decode) back_.Map.emplace(DecodeStretchWithPlaces(text, start, from));
    else back_.Map.emplace(text.substr(start, from - start));
    if (start == pieceStart) {
      back_.Lines = facts_.LinesBefore[q];
      back_.Columns = facts_.ColumnsBefore[q];
    } else {
      back_.Lines = facts_.LinesBefore[piece] - CountLineBreaks(text, start, from);
      back_.Columns = 0;
    }
  }

  TTextPosition Locate(std::size_t origin) const {
    if (!located_) return search_.Map->Locate(origin);
    return origin & kBack ? back_.Locate(origin & ~kBack) : own_.Locate(origin);
  }

  // Appends the lines, or the runs, of the task's runs that begin in the
  // first own bytes of the cleaned piece.
  void Search(const TTask& task, std::size_t own, TFound& found) {
    std::string& out = found.Lines;
    const bool where = search_.Options.Where;
    const std::size_t length = task.Length;
    if (clean_.size() < length) return;
    const std::size_t count = std::min(own, clean_.size() - length + 1);

    const TSearchOptions& options = search_.Options;
    const auto& utf8 = Tables();
    // With the probe, only the runs it takes for words.
    if (search_.Probe) {
      words_.clear();
      search_.Probe->FindWords(clean_.data(), count, length, task.Forward, words_);
    }
    const std::size_t runs = search_.Probe ? words_.size() : count;
    seen_.clear();
    char word[256];
    std::size_t k = 0;
    // The usual lines, a run and a line feed each, written straight into
    // the buffer while the runs are ASCII; from the first that is not, the
    // loop after this one writes them.
    if (!options.Collect && !options.Forward && !options.LengthRange && !where && runs > 0) {
      const std::size_t at = out.size();
      out.resize(at + runs * (length + 1));
      char* line = out.data() + at;
      for (; k < runs; ++k) {
        const std::size_t n = task.Forward ? runs - 1 - k : k;
        const char* run = clean_.data() + (search_.Probe ? words_[n] : n);
        unsigned high = 0;
        for (std::size_t b = 0; b < length; ++b) {
          const char c = run[task.Forward ? length - 1 - b : b];
          line[b] = c;
          high |= static_cast<unsigned char>(c);
        }
        if (high >= 0x80) break;
        line[length] = '\n';
        line += length + 1;
      }
      out.resize(static_cast<std::size_t>(line - out.data()));
    }
    for (; k < runs; ++k) {
      // Reverse runs in the cleaned text's order; forward ones the other way,
      // each read back to front.
      const std::size_t n = task.Forward ? runs - 1 - k : k;
      const std::size_t j = search_.Probe ? words_[n] : n;
      const char* run = clean_.data() + j;
      if (task.Forward) {
        for (std::size_t b = 0; b < length; ++b) word[b] = run[length - 1 - b];
        run = word;
      }
      if (options.Collect) {
        if (options.FirstOfEachWord && !seen_.emplace(run, length).second) continue;
        TFoundRun& r = found.Runs.emplace_back();
        r.Forward = task.Forward;
        r.Length = length;
        r.Word.assign(run, length);
        r.Start = facts_.CleanAfter[task.Piece] + j;
        if (where) {
          r.From = Locate(origin_[j + length - 1]);
          r.To = Locate(origin_[j]);
        }
        continue;
      }

      if (options.Forward) out += task.Forward ? "forward\t" : "reverse\t";
      if (options.LengthRange) {
        AppendNumber(out, length);
        out += '\t';
      }
      for (std::size_t b = 0; b < length; ++b) {
        const auto byte = static_cast<unsigned char>(run[b]);
        if (byte < 0x80) out += run[b];
        else out.append(utf8.Utf8[byte].data(), utf8.Utf8Size[byte]);
      }
      if (where) {
        // The cleaned text is reversed: its later bytes stand earlier in the
        // passage.
        out += '\t';
        AppendPosition(out, Locate(origin_[j + length - 1]));
        out += '-';
        AppendPosition(out, Locate(origin_[j]));
      }
      out += '\n';
    }
  }

 private:
  const TPieceSearch& search_;
  const TCuts& cuts_;
  const TPieceFacts& facts_;
  // The positions are found piece by piece: the piece's stretch, and the
  // one before it, each with its own map. Otherwise Map has them all.
  const bool located_;
  TStretch own_, back_;
  std::string decoded_;
  std::string clean_;
  std::vector<std::size_t> origin_;
  // Where the runs that are words begin in clean_.
  std::vector<std::size_t> words_;
  // With FirstOfEachWord, the words the task has handed over.
  std::unordered_set<std::string> seen_;
};

std::size_t PieceBytes(const TPieceSearch& search) {
  if (search.PieceBytes > 0) return search.PieceBytes;
  const std::size_t most =
      search.Probe && search.Options.FirstLength >= kFewWordsFromLength ? kMaxFindPieceBytes : kMaxListPieceBytes;
  if (search.Threads <= 1) return most;
  return std::clamp(search.Text.size() / (search.Threads * kPiecesPerThread), kMinPieceBytes, most);
}

}  // namespace

void SearchPieces(const TPieceSearch& search, TOutput& out) {
  const TSearchOptions& options = search.Options;
  if (search.Text.empty() || options.FirstLength < 1 || options.FirstLength > options.LastLength) return;
  const std::size_t pieceBytes = PieceBytes(search);
  const std::size_t pieces = (search.Text.size() + pieceBytes - 1) / pieceBytes;
  const TTaskOrder order(options, pieces);
  const std::size_t tasks = order.Count();
  const TCuts cuts(search.Text, pieceBytes, search.Decode);
  TPieceFacts facts;
  const auto& separator = options.Separators == TSeparators::AllPunctuation ? Tables().Punctuation : Tables().Separator;
  const bool located = options.Where && !search.Map;
  if (located || (search.Decode && options.Collect)) {
    CountPieces(search.Text, cuts, pieces, search.Threads, search.Decode, located,
                options.Collect ? &separator : nullptr, facts);
  } else if (options.Collect) {
    facts.CleanAfter.assign(pieces, 0);
    std::size_t count = 0;
    for (std::size_t p = pieces; p-- > 0;) {
      facts.CleanAfter[p] = count;
      const auto [from, to] = cuts.Bounds(p);
      for (std::size_t i = from; i < to; ++i) count += !separator[static_cast<unsigned char>(search.Text[i])];
    }
  }
  // The task's lines written, or its runs handed over, in order.
  const auto deliver = [&](TFound& found) {
    if (!options.Collect) {
      out.Write(found.Lines);
      return;
    }
    for (TFoundRun& run : found.Runs) options.Collect(std::move(run));
    found.Runs.clear();
  };

  if (search.Threads <= 1 || tasks == 1) {
    TPieceRunner runner(search, cuts, facts);
    TFound found;
    for (std::size_t t = 0; t < tasks; ++t) {
      const TTask task = order.At(t);
      found.Lines.clear();
      runner.Run(task, found);
      deliver(found);
    }
    return;
  }

  // The crew takes the tasks in order, at most ahead tasks beyond the one
  // being written; the calling thread writes each task's lines as soon as
  // they and all before them are done. Each thread searches with a runner
  // of its own; written buffers are kept for the tasks to come.
  TThreadCrew crew(search.Threads);
  std::vector<std::optional<TPieceRunner>> runners(crew.Size());
  std::vector<TFound> slots(tasks);
  std::vector<std::string> spare;
  std::mutex spareLock;
  const std::size_t ahead = std::size_t{crew.Size()} * kAheadPerThread;
  crew.ForEachInOrder(
      tasks, ahead,
      [&](std::size_t t, unsigned worker) {
        if (!runners[worker]) runners[worker].emplace(search, cuts, facts);
        TFound& found = slots[t];
        {
          const std::lock_guard lock(spareLock);
          if (!spare.empty()) {
            found.Lines = std::move(spare.back());
            spare.pop_back();
          }
        }
        runners[worker]->Run(order.At(t), found);
      },
      [&](std::size_t t) {
        TFound found = std::move(slots[t]);
        deliver(found);
        found.Lines.clear();
        const std::lock_guard lock(spareLock);
        if (spare.size() < ahead) spare.push_back(std::move(found.Lines));
      });
}
