// 8-bit text: lower-casing and the folding of accented letters, and the
// conversion between Unicode text (the window's UTF-16, or the bytes of a
// text file) and the Windows-1252 bytes that the search and the dictionary
// work on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// A to Z become a to z; every other byte stays.
std::string AsciiLowerCase(std::string s);
// The same on the bytes where they stand, for loops that reuse one buffer.
void AsciiLowerCaseInPlace(std::string& s);
void AsciiLowerCaseInPlace(char* text, std::size_t size);
// Windows-1252 lower-casing: A to Z and the accented capitals.
std::string AnsiLowerCase(std::string s);

// One byte for one: A to Z lowered, and each accented letter of
// Windows-1252, capital or small, made its plain small letter (é and É
// become e, ø becomes o, ð becomes d, Š becomes s). The ligatures æ, œ, ß and
// þ and every other byte stay, so the text keeps its length. The form in
// which a run is looked up.
void FoldAccentsInPlace(std::string& s);
// What FoldAccentsInPlace makes of each byte, as a table.
const std::array<char, 256>& OneForOneFolds();
// The accented letters and ligatures of 8-bit text, capital or small, made
// the plain small letters a to z: each accented letter its letter, each
// ligature its two (æ becomes ae, œ oe, ß ss, þ th). ASCII and every other
// byte stay as they stand. Appended to out. The form in which a word list is
// read, once it is lowered.
void AppendPlainLetters(std::string_view text, std::string& out);
// The length of the text's first stretch of ASCII bytes (below 0x80).
std::size_t AsciiSpan(std::string_view text);

// The conversion to 8-bit text, one character at a time:
// - typographic marks that stand for a separator fold to it: curly single
//   quotes and the prime to "'", the dashes and the minus sign to "-", the
//   no-break spaces to " ", the ellipsis to "...";
// - the soft hyphen and the zero-width characters (U+00AD, U+200B to U+200D,
//   U+2060, U+FEFF) are dropped;
// - a character of Windows-1252 becomes its byte;
// - a letter that Windows-1252 cannot hold becomes its letter without marks
//   when Windows-1252 holds that (ō to o, ş to s, ł to l, ı to i);
// - anything else becomes "?"; a surrogate pair is one character.

// UTF-16 text; with crLf, each LF becomes CR LF.
std::string UnicodeToAnsi(std::u16string_view text, bool crLf = false);
// UTF-8, a character at a time: a byte that is no part of a valid sequence
// is taken as its Windows-1252 character, and what follows it is UTF-8 again.
std::string Utf8ToAnsi(std::string_view text);
// The same into out, which it replaces.
void Utf8ToAnsi(std::string_view text, std::string& out);
// The bytes of a text file: UTF-16, little- or big-endian, after its
// byte-order mark; otherwise UTF-8 as Utf8ToAnsi takes it, a UTF-8
// byte-order mark left out.
std::string TextFileToAnsi(std::string_view bytes);
// The same into out, which it replaces, so that a caller converting piece
// after piece keeps one buffer.
void TextFileToAnsi(std::string_view bytes, std::string& out);

// The characters of UTF-8 as Utf8ToAnsi reads it (no byte-order mark looked
// for), as TAnsiText::FromTextFile counts its places: each character
// converted or dropped is one.
std::size_t Utf8Characters(std::string_view text);

// Where Utf8ToAnsi, reading the whole text, begins its characters: the first
// offset at or after at (at most the text's size), or the last at or before
// it, at which one begins. Text cut there converts, piece by piece, to what
// the whole converts to. Each looks at no more than the four bytes around at.
std::size_t Utf8CharacterStartFrom(std::string_view text, std::size_t at);
std::size_t Utf8CharacterStartBefore(std::string_view text, std::size_t at);

class TAnsiTextBuilder;

// TextFileToAnsi a piece of the file at a time.
class TTextFileDecoder {
 public:
  // Appends the 8-bit text of the file's next piece to out. A character
  // that the piece's end cuts (and the first bytes, until they tell the
  // encoding) waits for the next piece.
  void Feed(std::string_view piece, std::string& out);
  // The end of the file: appends what waits.
  void Finish(std::string& out);
  // Whether a next piece of ASCII alone would be appended as it stands, and
  // leave nothing waiting: the text is UTF-8 and no character is cut. Such a
  // piece may then be taken without Feed.
  bool TakesAsciiAsItStands() const { return form_ == TForm::Utf8 && waiting_ == 0; }
  // A decoder for text already known to be UTF-8, from the start of a
  // character: it looks for no byte-order mark. Fed the bytes that follow
  // a line break of a UTF-8 file, it gives what the file's own decoder
  // gives for them.
  static TTextFileDecoder Utf8() {
    TTextFileDecoder decoder;
    decoder.form_ = TForm::Utf8;
    return decoder;
  }

 private:
  enum class TForm : unsigned char { Unknown, Utf8, Utf16Le, Utf16Be };
  TForm form_ = TForm::Unknown;
  unsigned char waiting_ = 0;
  unsigned char bytes_[4] = {};

  friend struct TTextFileDecoding;
};

// 8-bit text converted from the input's text, which can say for each of its
// bytes where in the input the character it came from stands. Places count
// the input's units: UTF-16 code units for the window's text, characters for
// a text file (a code point, or a byte taken as it stands; a byte-order mark
// counts none). Only the characters that did not become one byte from one
// unit are kept (the ellipsis, a line break written as CR LF, a surrogate
// pair, a dropped character), four bytes each, so the places of ordinary
// text take next to no room and no table of a place per byte is made.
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
  // A text file's bytes converted as TextFileToAnsi converts them; places in
  // characters.
  static TAnsiText FromTextFile(std::string_view bytes);
  // UTF-8 converted as Utf8ToAnsi converts it (no byte-order mark looked
  // for); places in characters.
  static TAnsiText FromUtf8(std::string_view bytes);

  const std::string& Bytes() const { return bytes_; }
  // Hands the bytes over, keeping the places.
  std::string TakeBytes() { return std::move(bytes_); }
  // The place of the byte at offset (below the text's size, even after
  // TakeBytes).
  TPlace PlaceOf(std::size_t offset) const;

 private:
  // A character that did not become one byte from one unit, in order: the
  // one-for-one characters since the one before (each one byte and one unit)
  // in the high bits, then its own bytes (up to 3) and units (up to 2) in
  // three bits each. A stretch of one-for-one characters too long for the
  // high bits is cut by entries of no bytes and no units.
  std::deque<std::uint32_t> irregular_;
  // Where every kMarkEvery-th entry's stretch of one-for-one characters
  // begins: its offset in the bytes and its place.
  struct TMark {
    std::size_t Offset;
    std::size_t Place;
  };
  static constexpr std::size_t kMarkEvery = 256;
  std::vector<TMark> marks_;
  std::string bytes_;

  friend class TAnsiTextBuilder;
};

// Each byte as its Windows-1252 character; the five bytes that Windows-1252
// leaves undefined become the control characters of the same number.
std::u16string AnsiToUnicode(std::string_view text);
std::string AnsiToUtf8(std::string_view text);
