#include "toolkit/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Unicode code points of the bytes 0x80 to 0x9F in Windows-1252; the five
// undefined bytes keep their own number.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t ByteToCodePoint(unsigned char b) {
  return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
}

// Appends the 8-bit form of one code point.
void AppendCodePoint(std::string& out, char32_t c) {
  switch (c) {
    case 0x2018: case 0x2019: case 0x201B: case 0x2032:
      out += '\'';
      return;
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
      out += '-';
      return;
    case 0x00A0: case 0x2007: case 0x202F:
      out += ' ';
      return;
    case 0x2026:
      out += "...";
      return;
    default:
      break;
  }
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    out += static_cast<char>(c);
    return;
  }
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == c) {
      out += static_cast<char>(0x80 + i);
      return;
    }
  }
  out += '?';
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Converts UTF-16 text a character at a time onto out, telling each(units,
// bytes) how many code units each character took and how many bytes it became.
template <typename Each>
void ConvertUtf16(std::u16string_view text, bool crLf, std::string& out, Each each) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t before = out.size();
    const char16_t u = text[i];
    std::size_t units = 1;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      units = 2;  // a pair stands for one character, which 1252 cannot hold
      out += '?';
    } else if (crLf && u == u'\n') {
      out += "\r\n";
    } else {
      AppendCodePoint(out, u);
    }
    each(units, out.size() - before);
    i += units;
  }
}

// Converts valid UTF-8 a code point at a time onto a fresh string, telling
// each(1, bytes) how many bytes each code point became. False when the text
// is not valid UTF-8; out is then left untouched.
template <typename Each>
bool ConvertUtf8(std::string_view text, std::string& out, Each each) {
  std::string result;
  result.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra;
    char32_t c;
    if (b < 0x80) {
      extra = 0, c = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, c = b & 0x07;
    } else {
      return false;
    }
    if (n - i <= static_cast<std::size_t>(extra)) return false;  // sequence cut short
    for (int k = 1; k <= extra; ++k) {
      const auto cb = static_cast<unsigned char>(text[i + k]);
      if (!IsContinuation(cb)) return false;
      c = (c << 6) | (cb & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are invalid.
    if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
      return false;
    const std::size_t before = result.size();
    AppendCodePoint(result, c);
    each(std::size_t{1}, result.size() - before);
    i += static_cast<std::size_t>(extra) + 1;
  }
  out = std::move(result);
  return true;
}

void NoPlaces(std::size_t, std::size_t) {}

}  // namespace

// Keeps the places of the characters that did not become one byte from one
// unit, as a conversion goes along.
class TAnsiTextBuilder {
 public:
  explicit TAnsiTextBuilder(TAnsiText& text) : text_(text) {}
  void operator()(std::size_t units, std::size_t bytes) {
    if (units != 1 || bytes != 1)
      text_.irregular_.push_back({static_cast<std::uint64_t>(offset_) << 8 | bytes << 4 | units, place_});
    offset_ += bytes;
    place_ += units;
  }

 private:
  TAnsiText& text_;
  std::size_t offset_ = 0;
  std::size_t place_ = 0;
};

TAnsiText TAnsiText::FromUtf16(std::u16string_view text, bool crLf) {
  TAnsiText result;
  ConvertUtf16(text, crLf, result.bytes_, TAnsiTextBuilder(result));
  return result;
}

TAnsiText TAnsiText::FromUtf8OrBytes(std::string_view text, bool& wasUtf8) {
  TAnsiText result;
  wasUtf8 = ConvertUtf8(text, result.bytes_, TAnsiTextBuilder(result));
  if (!wasUtf8) {
    result.irregular_.clear();
    result.bytes_.assign(text);
  }
  return result;
}

TAnsiText::TPlace TAnsiText::PlaceOf(std::size_t offset) const {
  // The last irregular character that begins at or before offset.
  auto it = std::partition_point(irregular_.begin(), irregular_.end(),
                                 [&](const TIrregular& c) { return c.Offset() <= offset; });
  if (it == irregular_.begin()) return {offset, offset + 1};
  --it;
  if (offset < it->Offset() + it->Bytes()) return {it->Place, it->Place + it->Units()};
  const std::size_t place = it->Place + it->Units() + (offset - it->Offset() - it->Bytes());
  return {place, place + 1};
}

std::string AsciiLowerCase(std::string s) {
  AsciiLowerCaseInPlace(s);
  return s;
}

void AsciiLowerCaseInPlace(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
}

std::string AnsiLowerCase(std::string s) {
  for (char& ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
      ch = static_cast<char>(c + 32);
    else if (c == 0x8A || c == 0x8C || c == 0x8E)
      ch = static_cast<char>(c + 16);
    else if (c == 0x9F)
      ch = static_cast<char>(0xFF);
  }
  return s;
}

std::string UnicodeToAnsi(std::u16string_view text, bool crLf) {
  std::string out;
  ConvertUtf16(text, crLf, out, NoPlaces);
  return out;
}

bool Utf8ToAnsi(std::string_view text, std::string& out) { return ConvertUtf8(text, out, NoPlaces); }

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
