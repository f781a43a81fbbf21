// The output encoder (AnsiToUtf8, AnsiToUnicode, and tarnwise-cli's output,
// which writes each byte as AnsiToUtf8 does) against the input decoder
// (Utf8ToAnsi, UnicodeToAnsi, TAnsiText), on 8-bit text of any bytes and on
// text files of any bytes.
//
// Properties:
// - tarnwise-cli's output of 8-bit text, in pieces of any size and across its
//   flushes, is byte for byte AnsiToUtf8 of the whole;
// - what the encoder writes is valid UTF-8, and decodes one byte at a time:
//   each byte comes back as itself, or, for the typographic marks that the
//   decoder folds (curly single quotes, dashes, the no-break space, the
//   ellipsis, the soft hyphen), as what the decoder makes of them; UTF-16
//   the same;
// - TAnsiText of the encoder's output places each byte at the character of
//   the byte it came from;
// - what the decoder gives, encoded and decoded again, comes back unchanged.
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "cli/Output.h"
#include "fuzz/FuzzSupport.h"
#include "toolkit/Text.h"

namespace {

// The decoder's result for one byte's character, whole or folded.
bool FoldsTo(unsigned char b, std::string_view decoded) {
  switch (b) {
    case 0x91:
    case 0x92: return decoded == "'";
    case 0x96:
    case 0x97: return decoded == "-";
    case 0xA0: return decoded == " ";
    case 0x85: return decoded == "...";
    case 0xAD: return decoded == "\xAD" || decoded.empty();  // the soft hyphen may be dropped
    default: return decoded == std::string(1, static_cast<char>(b));
  }
}

// Strict UTF-8: no stray byte, no overlong form, no surrogate.
bool ValidUtf8(std::string_view t) {
  for (std::size_t i = 0; i < t.size();) {
    const auto b = static_cast<unsigned char>(t[i]);
    const std::size_t n = b < 0x80                 ? 1
                          : b >= 0xC2 && b <= 0xDF ? 2
                          : b >= 0xE0 && b <= 0xEF ? 3
                          : b >= 0xF0 && b <= 0xF4 ? 4
                                                   : 0;
    if (n == 0 || t.size() - i < n) return false;
    char32_t c = n == 1 ? b : b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < n; ++k) {
      const auto cb = static_cast<unsigned char>(t[i + k]);
      if ((cb & 0xC0) != 0x80) return false;
      c = c << 6 | (cb & 0x3F);
    }
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

// TOutput's bytes for the text given in pieces, repeat times over.
std::string Written(std::string_view text, TFuzzInput& in, unsigned repeat) {
  const int fd = ::memfd_create("output", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  {
    TOutput out(fd);
    for (unsigned r = 0; r < repeat; ++r) {
      std::string_view rest = text;
      while (!rest.empty()) {
        const std::size_t piece = std::min<std::size_t>(rest.size(), 1 + in.Below(63));
        out.PutAnsi(rest.substr(0, piece));
        rest.remove_prefix(piece);
      }
    }
    out.Flush();
  }
  const std::string bytes = ReadBackAndClose(fd);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TFuzzInput in(data, size);
  const uint8_t setup = in.Byte();
  const std::string text = in.String(255);
  const std::string utf8 = in.Rest();

  // The CLI's output is the encoder's, whatever the pieces; some repeats
  // run past its buffer.
  const unsigned repeat = (setup & 1) ? 1 + (setup >> 1) * 8 : 1;
  std::string whole;
  for (unsigned r = 0; r < repeat; ++r) whole += text;
  const std::string encoded = AnsiToUtf8(text);
  TFuzzInput pieces(data, size);
  const std::string written = Written(text, pieces, repeat);
  FUZZ_CHECK(written == AnsiToUtf8(whole));

  // The encoder's output is valid UTF-8 and decodes byte by byte.
  FUZZ_CHECK(ValidUtf8(encoded));
  const std::string decoded = Utf8ToAnsi(encoded);
  std::string byByte;
  for (const char c : text) {
    const std::string one = Utf8ToAnsi(AnsiToUtf8(std::string_view(&c, 1)));
    FUZZ_CHECK(FoldsTo(static_cast<unsigned char>(c), one));
    FUZZ_CHECK(UnicodeToAnsi(AnsiToUnicode(std::string_view(&c, 1))) == one);
    byByte += one;
  }
  FUZZ_CHECK(decoded == byByte);
  FUZZ_CHECK(UnicodeToAnsi(AnsiToUnicode(text)) == decoded);

  // Places: the k-th character of the encoder's output is the k-th byte.
  const TAnsiText placed = TAnsiText::FromTextFile(encoded);
  FUZZ_CHECK(placed.Bytes() == decoded);
  const bool crLf = setup & 2;
  const TAnsiText placed16 = TAnsiText::FromUtf16(AnsiToUnicode(text), crLf);
  std::size_t offset = 0, offset16 = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const std::string one = Utf8ToAnsi(AnsiToUtf8(text.substr(k, 1)));
    for (std::size_t i = 0; i < one.size(); ++i, ++offset) {
      const TAnsiText::TPlace p = placed.PlaceOf(offset);
      FUZZ_CHECK(p.Start == k && p.End == k + 1);
    }
    const std::size_t bytes16 = crLf && text[k] == '\n' ? 2 : one.size();
    for (std::size_t i = 0; i < bytes16; ++i, ++offset16) {
      const TAnsiText::TPlace p = placed16.PlaceOf(offset16);
      FUZZ_CHECK(p.Start == k && p.End == k + 1);
    }
  }
  FUZZ_CHECK(offset16 == placed16.Bytes().size());

  // What the decoder gives comes back through the encoder unchanged, stray
  // bytes and all.
  const std::string fromUtf8 = Utf8ToAnsi(utf8);
  FUZZ_CHECK(Utf8ToAnsi(AnsiToUtf8(fromUtf8)) == fromUtf8);
  const TAnsiText input = TAnsiText::FromTextFile(utf8);
  FUZZ_CHECK(Utf8ToAnsi(AnsiToUtf8(input.Bytes())) == input.Bytes());
  std::u16string units(utf8.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(utf8[2 * i]) |
                                     static_cast<unsigned char>(utf8[2 * i + 1]) << 8);
  const std::string fromUtf16 = UnicodeToAnsi(units);
  FUZZ_CHECK(UnicodeToAnsi(AnsiToUnicode(fromUtf16)) == fromUtf16);
  return 0;
}
