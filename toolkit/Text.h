// 8-bit text: lower-casing, and the conversion between Unicode text (the
// window's UTF-16, or UTF-8 from a file) and the Windows-1252 bytes that the
// search and the dictionary work on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A to Z become a to z; every other byte stays.
std::string AsciiLowerCase(std::string s);
// The same on the bytes where they stand, for loops that reuse one buffer.
void AsciiLowerCaseInPlace(std::string& s);
// Windows-1252 lower-casing: A to Z and the accented capitals.
std::string AnsiLowerCase(std::string s);

// One byte a character. Typographic marks that stand for a separator fold to
// it first: curly single quotes and the prime to "'", the dashes and the minus
// sign to "-", the no-break spaces to " ", the ellipsis to "...". Any other
// character that Windows-1252 cannot hold becomes "?"; a surrogate pair is one
// character. With crLf, each LF becomes CR LF.
std::string UnicodeToAnsi(std::u16string_view text, bool crLf = false);
// The same for UTF-8 text. Returns false, leaving out untouched, when the
// text is not valid UTF-8.
bool Utf8ToAnsi(std::string_view text, std::string& out);

// 8-bit text converted from the input's text, which can say for each of its
// bytes where in the input the character it came from stands. Places count
// the input's units: UTF-16 code units for the window's text, code points for
// UTF-8 text, bytes for bytes taken as they stand. Only the characters that
// did not become one byte from one unit are kept (the ellipsis, a line break
// written as CR LF, a surrogate pair), so the places of ordinary text take
// next to no room and no table of a place per byte is made.
class TAnsiText {
 public:
  // The input's units [Start, End) of the character that a byte came from.
  struct TPlace {
    std::size_t Start = 0;
    std::size_t End = 0;
  };

  // UTF-16 text converted as UnicodeToAnsi converts it, with each LF written
  // as CR LF when crLf is set; places in code units.
  static TAnsiText FromUtf16(std::u16string_view text, bool crLf);
  // Valid UTF-8 converted as Utf8ToAnsi converts it, places in code points;
  // any other bytes taken as they stand, places in bytes. wasUtf8 tells which.
  static TAnsiText FromUtf8OrBytes(std::string_view text, bool& wasUtf8);

  const std::string& Bytes() const { return bytes_; }
  // Hands the bytes over, keeping the places.
  std::string TakeBytes() { return std::move(bytes_); }
  // The place of the byte at offset (below the text's size, even after
  // TakeBytes).
  TPlace PlaceOf(std::size_t offset) const;

 private:
  // A character that did not become one byte from one unit: where its first
  // byte stands, with its bytes (up to 3) and units (up to 2) in the low
  // byte, and where it stands in the input; 16 bytes a character.
  struct TIrregular {
    std::uint64_t OffsetAndSize;
    std::size_t Place;
    std::size_t Offset() const { return static_cast<std::size_t>(OffsetAndSize >> 8); }
    std::size_t Bytes() const { return (OffsetAndSize >> 4) & 0xF; }
    std::size_t Units() const { return OffsetAndSize & 0xF; }
  };
  std::string bytes_;
  std::vector<TIrregular> irregular_;

  friend class TAnsiTextBuilder;
};

// Each byte as its Windows-1252 character; the five bytes that Windows-1252
// leaves undefined become the control characters of the same number.
std::u16string AnsiToUnicode(std::string_view text);
std::string AnsiToUtf8(std::string_view text);
