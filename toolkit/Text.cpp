#include "toolkit/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

// Unicode code points of the bytes 0x80 to 0x9F in Windows-1252; the five
// undefined bytes keep their own number.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// For each letter that Windows-1252 cannot hold but whose letter without
// marks it can: the code point shifted left by 8, with that letter's byte.
constexpr std::uint32_t kLetterBases[] = {
#include "toolkit/LetterBases.inc"
};

char32_t ByteToCodePoint(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b; }

// Characters that show nothing and are dropped: the soft hyphen, the
// zero-width space, non-joiner and joiner, the word joiner, and the
// zero-width no-break space (also the byte-order mark).
bool IsDropped(char32_t c) { return c == 0x00AD || (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF; }

// Appends the 8-bit form of one code point.
void AppendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  switch (c) {
    case 0x2018:
    case 0x2019:
    case 0x201B:
    case 0x2032: out += '\''; return;
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212: out += '-'; return;
    case 0x00A0:
    case 0x2007:
    case 0x202F: out += ' '; return;
    case 0x2026: out += "..."; return;
    default: break;
  }
  if (IsDropped(c)) return;
  if (c >= 0xA0 && c <= 0xFF) {
    out += static_cast<char>(c);
    return;
  }
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == c) {
      out += static_cast<char>(0x80 + i);
      return;
    }
  }
  const auto* base = std::lower_bound(std::begin(kLetterBases), std::end(kLetterBases), c,
                                      [](std::uint32_t entry, char32_t cp) { return (entry >> 8) < cp; });
  if (base != std::end(kLetterBases) && (*base >> 8) == c) {
    out += static_cast<char>(*base & 0xFF);
    return;
  }
  out += '?';
}

// Appends one code point and tells each(units, bytes) what it took.
template <typename Each>
void Put(std::string& out, char32_t c, std::size_t units, Each& each) {
  const std::size_t before = out.size();
  AppendCodePoint(out, c);
  each(units, out.size() - before);
}

// Converts UTF-16 text a character at a time onto out, telling each(units,
// bytes) how many code units each character took and how many bytes it became.
template <typename Each>
void ConvertUtf16(std::u16string_view text, bool crLf, std::string& out, Each each) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      Put(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00), 2, each);
      i += 2;
    } else if (crLf && u == u'\n') {
      out += "\r\n";
      each(std::size_t{1}, std::size_t{2});
      ++i;
    } else {
      Put(out, u, 1, each);  // a lone surrogate has no place in 1252
      ++i;
    }
  }
}

// The UTF-8 sequence at p, of which avail bytes are at hand: its length and
// code point. A byte that begins no valid sequence is one character, its
// Windows-1252 one. 0 when the bytes at hand begin a valid sequence but end
// before it does, and more are to come (not final).
std::size_t DecodeUtf8(const unsigned char* p, std::size_t avail, bool final, char32_t& cp) {
  const unsigned b = p[0];
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  std::size_t extra;
  char32_t c;
  // The second byte's range shuts out overlong forms, surrogates and code
  // points past U+10FFFF as soon as it is read.
  unsigned low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1, c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2, c = b & 0x0F;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3, c = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    cp = ByteToCodePoint(static_cast<unsigned char>(b));
    return 1;
  }
  for (std::size_t k = 1; k <= extra; ++k) {
    if (k >= avail && !final) return 0;
    const unsigned cb = k < avail ? p[k] : 0;
    if (k >= avail || cb < low || cb > high) {
      cp = ByteToCodePoint(static_cast<unsigned char>(b));
      return 1;
    }
    low = 0x80, high = 0xBF;
    c = (c << 6) | (cb & 0x3F);
  }
  cp = c;
  return extra + 1;
}

// The UTF-16 character at p in the given byte order, as DecodeUtf8 gives
// one. An odd byte at the end, and a lone surrogate, stand for a character
// that 1252 cannot hold.
std::size_t DecodeUtf16(const unsigned char* p, std::size_t avail, bool bigEndian, bool final, char32_t& cp) {
  const auto unit = [&](std::size_t at) -> char32_t {
    return bigEndian ? (p[at] << 8 | p[at + 1]) : (p[at + 1] << 8 | p[at]);
  };
  if (avail < 2) {
    if (!final) return 0;
    cp = 0xFFFD;
    return 1;
  }
  const char32_t u = unit(0);
  if (u >= 0xD800 && u <= 0xDBFF) {
    if (avail < 4 && !final) return 0;
    if (avail >= 4) {
      const char32_t v = unit(2);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        cp = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
        return 4;
      }
    }
  }
  cp = u;
  return 2;
}

struct TNoPlaces {
  void Regular(std::size_t) {}
  void operator()(std::size_t, std::size_t) {}
};

// What FoldAccentsInPlace and AppendPlainLetters make of the accented letters
// and ligatures of Windows-1252, capital and small.
struct TFoldRule {
  std::string_view bytes;
  std::string_view letters;
};
constexpr TFoldRule kFolds[] = {
    {"\xC0\xC1\xC2\xC3\xC4\xC5\xE0\xE1\xE2\xE3\xE4\xE5", "a"},
    {"\xC7\xE7", "c"},
    {"\xC8\xC9\xCA\xCB\xE8\xE9\xEA\xEB", "e"},
    {"\xCC\xCD\xCE\xCF\xEC\xED\xEE\xEF", "i"},
    {"\xD1\xF1", "n"},
    {"\xD2\xD3\xD4\xD5\xD6\xD8\xF2\xF3\xF4\xF5\xF6\xF8", "o"},
    {"\xD9\xDA\xDB\xDC\xF9\xFA\xFB\xFC", "u"},
    {"\xDD\xFD\xFF\x9F", "y"},
    {"\x8A\x9A", "s"},
    {"\x8E\x9E", "z"},
    {"\xD0\xF0", "d"},
    {"\xC6\xE6", "ae"},
    {"\x8C\x9C", "oe"},
    {"\xDF", "ss"},
    {"\xDE\xFE", "th"},
};

// Each byte's one-for-one fold.
constexpr std::array<char, 256> kOneForOne = [] {
  std::array<char, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
  for (const TFoldRule& rule : kFolds)
    if (rule.letters.size() == 1)
      for (const char b : rule.bytes) table[static_cast<unsigned char>(b)] = rule.letters[0];
  return table;
}();

// Each byte's plain letters: one or two bytes, the second 0 when there is one.
// ASCII keeps its case.
constexpr std::array<std::array<char, 2>, 256> kPlainLetters = [] {
  std::array<std::array<char, 2>, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = {b < 0x80 ? static_cast<char>(b) : kOneForOne[b], 0};
  for (const TFoldRule& rule : kFolds)
    if (rule.letters.size() == 2)
      for (const char b : rule.bytes) table[static_cast<unsigned char>(b)] = {rule.letters[0], rule.letters[1]};
  return table;
}();

}  // namespace

// Keeps the places of the characters that did not become one byte from one
// unit, as a conversion goes along.
class TAnsiTextBuilder {
 public:
  explicit TAnsiTextBuilder(TAnsiText& text) : text_(text) {}
  // n characters, each one byte from one unit.
  void Regular(std::size_t n) { offset_ += n; }
  void operator()(std::size_t units, std::size_t bytes) {
    if (units == 1 && bytes == 1) {
      ++offset_;
      return;
    }
    std::size_t gap = offset_ - endOffset_;
    for (; gap > kMaxGap; gap -= kMaxGap) Push(kMaxGap, 0, 0);
    Push(gap, bytes, units);
    offset_ += bytes;
  }

 private:
  static constexpr std::size_t kMaxGap = (std::size_t{1} << 26) - 1;
  TAnsiText& text_;
  std::size_t offset_ = 0;
  // Where the last entry's character ends.
  std::size_t endOffset_ = 0;
  std::size_t endPlace_ = 0;

  void Push(std::size_t gap, std::size_t bytes, std::size_t units) {
    if (text_.irregular_.size() % TAnsiText::kMarkEvery == 0) text_.marks_.push_back({endOffset_, endPlace_});
    text_.irregular_.push_back(static_cast<std::uint32_t>(gap << 6 | bytes << 3 | units));
    endOffset_ += gap + bytes;
    endPlace_ += gap + units;
  }
};

// The text file decoder's work, on a piece or at the end.
struct TTextFileDecoding {
  template <typename Each>
  static void Run(TTextFileDecoder& d, std::string_view piece, bool final, std::string& out, Each& each);
  // Text that is UTF-8 from its start, with no byte-order mark looked for.
  static void Utf8(std::string_view text, std::string& out) {
    TTextFileDecoder d;
    d.form_ = TTextFileDecoder::TForm::Utf8;
    TNoPlaces none;
    Run(d, text, true, out, none);
  }
  // The same, counting the characters' units.
  static std::size_t Utf8Units(std::string_view text, std::string& out) {
    TTextFileDecoder d;
    d.form_ = TTextFileDecoder::TForm::Utf8;
    struct TCount {
      std::size_t Units = 0;
      void Regular(std::size_t n) { Units += n; }
      void operator()(std::size_t units, std::size_t) { Units += units; }
    } count;
    Run(d, text, true, out, count);
    return count.Units;
  }

 private:
  template <typename Each>
  static std::size_t One(const TTextFileDecoder& d, const unsigned char* p, std::size_t n, bool final, std::string& out,
                         Each& each);
  template <typename Each>
  static std::size_t All(const TTextFileDecoder& d, const unsigned char* p, std::size_t n, bool final, std::string& out,
                         Each& each);
};

// Decodes the character at p, of which n bytes are at hand; returns the bytes
// it took, 0 when it runs past them and more is to come.
template <typename Each>
std::size_t TTextFileDecoding::One(const TTextFileDecoder& d, const unsigned char* p, std::size_t n, bool final,
                                   std::string& out, Each& each) {
  using TForm = TTextFileDecoder::TForm;
  char32_t c;
  const std::size_t length =
      d.form_ == TForm::Utf8 ? DecodeUtf8(p, n, final, c) : DecodeUtf16(p, n, d.form_ == TForm::Utf16Be, final, c);
  if (length > 0) Put(out, c, 1, each);
  return length;
}

// Decodes the characters of p[0, n); returns the bytes it took, fewer than n
// only when a character runs past the end and more is to come.
template <typename Each>
std::size_t TTextFileDecoding::All(const TTextFileDecoder& d, const unsigned char* p, std::size_t n, bool final,
                                   std::string& out, Each& each) {
  const bool utf8 = d.form_ == TTextFileDecoder::TForm::Utf8;
  std::size_t i = 0;
  while (i < n) {
    if (utf8 && p[i] < 0x80) {
      // A stretch of ASCII, each byte its own character.
      const std::size_t j = i + AsciiSpan(std::string_view(reinterpret_cast<const char*>(p + i), n - i));
      out.append(reinterpret_cast<const char*>(p + i), j - i);
      each.Regular(j - i);
      i = j;
      continue;
    }
    const std::size_t length = One(d, p + i, n - i, final, out, each);
    if (length == 0) break;
    i += length;
  }
  return i;
}

template <typename Each>
void TTextFileDecoding::Run(TTextFileDecoder& d, std::string_view piece, bool final, std::string& out, Each& each) {
  using TForm = TTextFileDecoder::TForm;
  const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
  std::size_t n = piece.size();
  if (d.form_ == TForm::Unknown) {
    // The first three bytes tell the encoding.
    for (; d.waiting_ < 3 && n > 0; --n) d.bytes_[d.waiting_++] = *p++;
    if (d.waiting_ < 3 && !final) return;
    const unsigned char* b = d.bytes_;
    std::size_t mark = 0;
    if (d.waiting_ == 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
      d.form_ = TForm::Utf8, mark = 3;
    } else if (d.waiting_ >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
      d.form_ = TForm::Utf16Le, mark = 2;
    } else if (d.waiting_ >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
      d.form_ = TForm::Utf16Be, mark = 2;
    } else {
      d.form_ = TForm::Utf8;
    }
    std::copy(b + mark, b + d.waiting_, d.bytes_);
    d.waiting_ = static_cast<unsigned char>(d.waiting_ - mark);
  }
  if (d.waiting_ > 0) {
    // The bytes that wait, joined by enough of the piece to end the
    // characters they begin, a character at a time until they are used.
    unsigned char joined[8];
    const std::size_t waiting = d.waiting_;
    const std::size_t joinedSize = waiting + std::min(n, sizeof joined - waiting);
    std::copy(d.bytes_, d.bytes_ + waiting, joined);
    std::copy(p, p + (joinedSize - waiting), joined + waiting);
    std::size_t at = 0;
    while (at < waiting) {
      const std::size_t took = One(d, joined + at, joinedSize - at, final, out, each);
      if (took == 0) {
        // The piece was too short to end the character: all of it waits.
        std::copy(joined + at, joined + joinedSize, d.bytes_);
        d.waiting_ = static_cast<unsigned char>(joinedSize - at);
        return;
      }
      at += took;
    }
    d.waiting_ = 0;
    p += at - waiting;
    n -= at - waiting;
  }
  const std::size_t took = All(d, p, n, final, out, each);
  std::copy(p + took, p + n, d.bytes_);
  d.waiting_ = static_cast<unsigned char>(n - took);
}

void TTextFileDecoder::Feed(std::string_view piece, std::string& out) {
  TNoPlaces none;
  TTextFileDecoding::Run(*this, piece, false, out, none);
}

void TTextFileDecoder::Finish(std::string& out) {
  TNoPlaces none;
  TTextFileDecoding::Run(*this, {}, true, out, none);
}

namespace {

// The start of the character that covers offset at of UTF-8 text read from
// its start: a byte that is no continuation byte (0x80 to 0xBF) always
// begins one, since no valid sequence holds it past its first byte; a
// continuation byte belongs to the valid sequence of the nearest such byte
// before it, when that sequence reaches it, and is a character of its own
// otherwise. A sequence is at most four bytes long.
std::size_t CharacterCovering(std::string_view text, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t back = at < 3 ? at : 3;
  for (std::size_t k = 1; k <= back && (p[at] & 0xC0) == 0x80; ++k) {
    const std::size_t lead = at - k;
    if ((p[lead] & 0xC0) == 0x80) continue;
    char32_t cp;
    return DecodeUtf8(p + lead, text.size() - lead, true, cp) > k ? lead : at;
  }
  return at;
}

}  // namespace

std::size_t Utf8CharacterStartFrom(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  const std::size_t start = CharacterCovering(text, at);
  if (start == at) return at;
  char32_t cp;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  return start + DecodeUtf8(p + start, text.size() - start, true, cp);
}

std::size_t Utf8CharacterStartBefore(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  return CharacterCovering(text, at);
}

std::size_t Utf8Characters(std::string_view text) {
  std::string out;
  return TTextFileDecoding::Utf8Units(text, out);
}

TAnsiText TAnsiText::FromUtf16(std::u16string_view text, bool crLf) {
  TAnsiText result;
  ConvertUtf16(text, crLf, result.bytes_, TAnsiTextBuilder(result));
  return result;
}

TAnsiText TAnsiText::FromTextFile(std::string_view bytes) {
  TAnsiText result;
  result.bytes_.reserve(bytes.size());
  TAnsiTextBuilder places(result);
  TTextFileDecoder decoder;
  TTextFileDecoding::Run(decoder, bytes, true, result.bytes_, places);
  return result;
}

TAnsiText TAnsiText::FromUtf8(std::string_view bytes) {
  TAnsiText result;
  result.bytes_.reserve(bytes.size());
  TAnsiTextBuilder places(result);
  TTextFileDecoder decoder = TTextFileDecoder::Utf8();
  TTextFileDecoding::Run(decoder, bytes, true, result.bytes_, places);
  return result;
}

TAnsiText::TPlace TAnsiText::PlaceOf(std::size_t offset) const {
  // The last stretch of entries that begins at or before offset.
  auto mark = std::upper_bound(marks_.begin(), marks_.end(), offset,
                               [](std::size_t o, const TMark& m) { return o < m.Offset; });
  if (mark == marks_.begin()) return {offset, offset + 1};
  --mark;
  std::size_t at = mark->Offset, place = mark->Place;
  const std::size_t first = static_cast<std::size_t>(mark - marks_.begin()) * kMarkEvery;
  const std::size_t last = std::min(irregular_.size(), first + kMarkEvery);
  for (std::size_t k = first; k < last; ++k) {
    const std::uint32_t entry = irregular_[k];
    const std::size_t gap = entry >> 6, bytes = (entry >> 3) & 7, units = entry & 7;
    if (offset < at + gap) break;  // one of the one-for-one characters before it
    at += gap, place += gap;
    if (offset < at + bytes) return {place, place + units};
    at += bytes, place += units;
  }
  place += offset - at;
  return {place, place + 1};
}

std::string AsciiLowerCase(std::string s) {
  AsciiLowerCaseInPlace(s);
  return s;
}

void AsciiLowerCaseInPlace(std::string& s) { AsciiLowerCaseInPlace(s.data(), s.size()); }

void AsciiLowerCaseInPlace(char* text, std::size_t size) {
  // Eight bytes at a time: a byte below 0x80 whose seven bits, added to
  // 0x80 - 'A', reach the high bit and, added to 0x80 - 'Z' - 1, do not, is
  // a capital, and gains 0x20. No sum carries into the next byte.
  constexpr std::uint64_t kHigh = 0x8080808080808080ull, kLow = 0x7f7f7f7f7f7f7f7full;
  constexpr std::uint64_t kFromA = 0x3f3f3f3f3f3f3f3full, kPastZ = 0x2525252525252525ull;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text + i, 8);
    const std::uint64_t seven = word & kLow;
    const std::uint64_t capitals = (seven + kFromA) & ~(seven + kPastZ) & ~word & kHigh;
    word |= capitals >> 2;
    std::memcpy(text + i, &word, 8);
  }
  for (; i < size; ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] + 32);
}

std::string AnsiLowerCase(std::string s) {
  for (char& ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) ch = static_cast<char>(c + 32);
    else if (c == 0x8A || c == 0x8C || c == 0x8E) ch = static_cast<char>(c + 16);
    else if (c == 0x9F) ch = static_cast<char>(0xFF);
  }
  return s;
}

void FoldAccentsInPlace(std::string& s) {
  for (char& c : s) c = kOneForOne[static_cast<unsigned char>(c)];
}

const std::array<char, 256>& OneForOneFolds() { return kOneForOne; }

void AppendPlainLetters(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size() + text.size() / 16);
  while (!text.empty()) {
    // ASCII stays as it stands, a stretch at a time.
    const std::size_t ascii = AsciiSpan(text);
    out.append(text.substr(0, ascii));
    if (ascii == text.size()) break;
    const std::array<char, 2>& letters = kPlainLetters[static_cast<unsigned char>(text[ascii])];
    out += letters[0];
    if (letters[1] != 0) out += letters[1];
    text.remove_prefix(ascii + 1);
  }
}

std::size_t AsciiSpan(std::string_view text) {
  // Eight bytes at a time while none has its high bit set.
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

std::string UnicodeToAnsi(std::u16string_view text, bool crLf) {
  std::string out;
  ConvertUtf16(text, crLf, out, TNoPlaces());
  return out;
}

std::string Utf8ToAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  TTextFileDecoding::Utf8(text, out);
  return out;
}

void Utf8ToAnsi(std::string_view text, std::string& out) {
  out.clear();
  TTextFileDecoding::Utf8(text, out);
}

std::string TextFileToAnsi(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  TextFileToAnsi(bytes, out);
  return out;
}

void TextFileToAnsi(std::string_view bytes, std::string& out) {
  out.clear();
  TTextFileDecoder decoder;
  decoder.Feed(bytes, out);
  decoder.Finish(out);
}

std::u16string AnsiToUnicode(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char ch : text) out += static_cast<char16_t>(ByteToCodePoint(static_cast<unsigned char>(ch)));
  return out;
}

std::string AnsiToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const char32_t c = ByteToCodePoint(static_cast<unsigned char>(ch));
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
