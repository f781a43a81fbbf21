// 8-bit text: the conversion from the window's UTF-16 and from text files,
// the places its bytes came from, lower-casing and the folding of accented
// letters.
#include "toolkit/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "UDict/UDict.h"
#include "search/Candidates.h"
#include "search/ValidWords.h"
#include "support/DicHelpers.h"
#include "support/TempDir.h"

using ::testing::Contains;

namespace {

// The UTF-8 form of UTF-16 text (a lone surrogate as its three bytes, which
// are no valid UTF-8).
std::string Utf8Of(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      out += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      out += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
              static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
  }
  return out;
}

// A UTF-16 file's bytes: its byte-order mark, then the text.
std::string Utf16File(std::u16string_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : text) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

TEST(Text, LowerCasings) {
  EXPECT_EQ(AsciiLowerCase("AbZ\xC9@["), "abz\xC9@[");
  // Every byte, at every place of an eight-byte step and in the tail after
  // the last: A to Z alone change, and nothing next to them.
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  for (std::size_t shift = 0; shift < 9; ++shift) {
    const std::string text = std::string(shift, 'Q') + every + every.substr(0, shift);
    std::string lowered = text;
    AsciiLowerCaseInPlace(lowered);
    ASSERT_EQ(lowered.size(), text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      EXPECT_EQ(static_cast<unsigned char>(lowered[i]), c >= 'A' && c <= 'Z' ? c + 32 : c) << shift << " " << i;
    }
  }
  EXPECT_EQ(AnsiLowerCase("AbZ\xC9\xD7\xDE\x8A\x9F"), "abz\xE9\xD7\xFE\x9A\xFF");
}

// One table for every way into 8-bit text: the window's UTF-16, UTF-8, and a
// text file in UTF-8 or in UTF-16 of either byte order.
TEST(Text, EveryCharacterConvertsAlikeFromEveryEncoding) {
  struct Case {
    const char* name;
    std::u16string in;
    std::string out;
  } cases[] = {
      {"curly quotes and the prime", u"don\u2019t \u2018a\u201Bb\u2032", "don't 'a'b'"},
      {"dashes and minus", u"a\u2010b\u2011c\u2012d\u2013e\u2014f\u2015g\u2212h", "a-b-c-d-e-f-g-h"},
      {"no-break spaces", u"a\u00A0b\u2007c\u202Fd", "a b c d"},
      {"ellipsis", u"wait\u2026", "wait..."},
      {"Windows-1252 characters", u"caf\u00E9 \u20AC5 \u201Cq\u201D \u0160\u0178", "caf\xE9 \2005 \x93q\x94 \x8A\x9F"},
      {"undefined bytes' own numbers", u"\u0081\u008D\u0080", "\x81\x8D?"},
      {"soft hyphen and zero-width characters dropped", u"eno\u00ADme\u200Bn\u200C\u200Da\u2060\uFEFF!", "enomena!"},
      {"letters without marks", u"Ky\u014Dto \u015Fa \u01CEh\u1E25", "Kyoto sa ahh"},
      {"letters with a stroke, a bar, no dot", u"\u0141\u00F3d\u017A \u0142\u0110\u0111\u0131\u0126\u0127\u0166\u0167",
       "L\363dz lDdiHhTt"},
      {"a base that Windows-1252 holds with its mark", u"\u01E2\u01FE\u212B", "\xC6\330A"},
      {"letters of other scripts", u"\u03AC\u0439\u4E2D", "???"},
      {"marks and symbols without their base", u"e\u0301 \u2260", "e? ?"},
      {"outside the basic plane", u"\U0001F600!", "?!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnicodeToAnsi(c.in), c.out);
    EXPECT_EQ(Utf8ToAnsi(Utf8Of(c.in)), c.out);
    EXPECT_EQ(TextFileToAnsi(Utf8Of(c.in)), c.out);
    EXPECT_EQ(TextFileToAnsi("\xEF\xBB\xBF" + Utf8Of(c.in)), c.out);
    EXPECT_EQ(TextFileToAnsi(Utf16File(c.in, false)), c.out);
    EXPECT_EQ(TextFileToAnsi(Utf16File(c.in, true)), c.out);
  }
  EXPECT_EQ(UnicodeToAnsi(std::u16string(1, char16_t(0xD800)) + u"x"), "?x");
  EXPECT_EQ(TextFileToAnsi(Utf16File(std::u16string(1, char16_t(0xDC00)) + u"x", false)), "?x");
  EXPECT_EQ(TextFileToAnsi(std::string("\xFF\376a\0b", 5)), "a?");  // an odd byte at the end
}

// A byte that is no part of a valid UTF-8 sequence is its Windows-1252
// character, and the bytes after it are read as UTF-8 again.
TEST(Text, InvalidUtf8BytesAreWindows1252AndTheRestStaysUtf8) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"\xFF", "\xFF"},
      {"caf\xE9 r\xC3\xA9gal", "caf\xE9 r\xE9gal"},       // one Windows-1252 é, then UTF-8
      {"a\xC3", "a\xC3"},                                 // cut short at the end
      {"\303a\xC3\xA9", "\303a\xE9"},                     // cut short by an ASCII byte
      {"\xC0\xAF\xE0\x80\xAF", "\xC0\xAF\xE0\x80\xAF"},   // overlong forms
      {"\xED\xA0\x80", "\xED \x80"},                      // a surrogate: A0 is a no-break space
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},           // past U+10FFFF
      {"\xE2\x80\x99\x92\x85\xAD", "''..."},              // ’ in UTF-8 and in 1252, the ellipsis, a soft hyphen
      {"\x80\xBF\xE2\x82", "\x80\xBF\xE2\x82"},           // continuation bytes alone
      {"\xF0\x9F\x98\x80\xF0\x9F\x98", "?\xF0\x9F\x98"},  // a whole four-byte sequence, then a cut one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToAnsi(c.in), c.out) << c.in;
    EXPECT_EQ(TextFileToAnsi(c.in), c.out) << c.in;
  }
  // Only a text file's first bytes are a byte-order mark.
  EXPECT_EQ(Utf8ToAnsi("\xFF\376a"), "\xFF\376a");
  EXPECT_EQ(TextFileToAnsi("\xFF\376a"), "?");
  EXPECT_EQ(TextFileToAnsi("x\xFF\376a"), "x\xFF\376a");
  EXPECT_EQ(TextFileToAnsi("\xEF\xBB"), "\xEF\xBB");
}

TEST(Text, EveryByteHasItsOwnCharacter) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::u16string wide = AnsiToUnicode(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(std::set<char16_t>(wide.begin(), wide.end()).size(), 256u);
  EXPECT_EQ(wide[0x80], u'\u20AC');
  EXPECT_EQ(wide[0x81], u'\u0081');
  EXPECT_EQ(wide[0xE9], u'\u00E9');
  // Back to bytes: each survives, but for the marks that fold to a separator
  // and the soft hyphen, which is dropped.
  const std::string folded = "\x85\x91\x92\x96\x97\xA0\xAD";
  for (int b = 0; b < 256; ++b) {
    if (folded.find(static_cast<char>(b)) != std::string::npos) continue;
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(byte)), byte) << b;
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(byte)), byte) << b;
    // Windows-1252 text read as a file: every byte that is not ASCII is
    // invalid UTF-8 alone, so it is its own character.
    EXPECT_EQ(TextFileToAnsi(byte + "x"), byte + "x") << b;
  }
}

// A file read a piece at a time converts as the whole does, wherever the
// pieces end.
TEST(Text, AFileInPiecesConvertsAsTheWhole) {
  const std::u16string text = u"r\u00E9gal \u2026 eno\u00ADmena \U0001F600 \u014D\u2019s";
  for (const std::string& file : {Utf8Of(text), "\xEF\xBB\xBF" + Utf8Of(text), Utf16File(text, false),
                                  Utf16File(text, true), std::string("caf\xE9\xC3\xA9\xE2\x80\xF0\x9F")}) {
    const std::string whole = TextFileToAnsi(file);
    for (std::size_t cut = 0; cut <= file.size(); ++cut) {
      TTextFileDecoder decoder;
      std::string out;
      decoder.Feed(std::string_view(file).substr(0, cut), out);
      decoder.Feed(std::string_view(file).substr(cut), out);
      decoder.Finish(out);
      EXPECT_EQ(out, whole) << cut;
    }
    TTextFileDecoder decoder;
    std::string out;
    for (const char c : file) decoder.Feed(std::string_view(&c, 1), out);
    decoder.Finish(out);
    EXPECT_EQ(out, whole);
  }
}

// UTF-8 cut where a character begins converts, piece by piece, to what the
// whole converts to, with the same places; the start found from any offset
// is such a place, the first at or after it (or the last at or before it),
// and lies within a character's length of it.
TEST(Text, CharacterStartsCutUtf8WhereItsPiecesConvertAsTheWhole) {
  const std::string texts[] = {
      "\xC3\xA9\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80\xC2\xAD\xEF\xBB\xBF\xC4\x80",
      // Bytes that are no part of a sequence, sequences cut short or too
      // long, overlong forms, a surrogate, runs of continuation bytes.
      "\xE9\x80\xBF\xBF\xBF\xBF\xE2\x82\xC3\xA9\xF0\x9F\x98\xC3\xFF\xFE\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80",
      "\xE2\x82\xAC\x80\x80\x80\x80\xF0\x9F\x98\x80\x80\xC3", "a\xC3\xA9\r\n\xE2\x80\x99z\xE0\xA0"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(Utf8ToAnsi(text));
    const std::string whole = Utf8ToAnsi(text);
    std::set<std::size_t> starts;
    for (std::size_t at = 0; at <= text.size(); ++at) {
      const std::size_t from = Utf8CharacterStartFrom(text, at), before = Utf8CharacterStartBefore(text, at);
      EXPECT_GE(from, at);
      EXPECT_LE(from, at + 3);
      EXPECT_LE(before, at);
      EXPECT_GE(before + 3, at);
      EXPECT_EQ(Utf8CharacterStartFrom(text, before), before);
      if (from == at) {
        EXPECT_EQ(before, at);
      }
      starts.insert(from);
    }
    // Cut at every start, and at every pair of starts: the pieces convert
    // to the whole, and each piece's character count adds up to the
    // whole's.
    for (const std::size_t a : starts)
      for (const std::size_t b : starts) {
        if (b < a) continue;
        const std::string_view t(text);
        EXPECT_EQ(Utf8ToAnsi(t.substr(0, a)) + Utf8ToAnsi(t.substr(a, b - a)) + Utf8ToAnsi(t.substr(b)), whole)
            << a << " " << b;
        EXPECT_EQ(Utf8Characters(t.substr(0, a)) + Utf8Characters(t.substr(a, b - a)) + Utf8Characters(t.substr(b)),
                  Utf8Characters(t));
      }
    // Every offset that is no start splits a character: a cut there
    // converts otherwise.
    for (std::size_t at = 1; at < text.size(); ++at)
      if (!starts.count(at)) {
        const std::string_view t(text);
        EXPECT_NE(Utf8ToAnsi(t.substr(0, at)) + Utf8ToAnsi(t.substr(at)), whole) << at;
      }
  }
}

TEST(Text, EachByteKnowsWhereItCameFrom) {
  // "a…" then a line break, a surrogate pair, a soft hyphen and "b": the
  // ellipsis is three bytes of one unit, LF two bytes with crLf, the pair
  // one byte of two units, the soft hyphen no byte.
  const TAnsiText window = TAnsiText::FromUtf16(u"a\u2026\n\U0001F600\u00ADb", true);
  EXPECT_EQ(window.Bytes(), "a...\r\n?b");
  const std::vector<std::pair<std::size_t, std::size_t>> units = {{0, 1}, {1, 2}, {1, 2}, {1, 2},
                                                                  {2, 3}, {2, 3}, {3, 5}, {6, 7}};
  for (std::size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(window.PlaceOf(i).Start, units[i].first) << i;
    EXPECT_EQ(window.PlaceOf(i).End, units[i].second) << i;
  }
  EXPECT_EQ(TAnsiText::FromUtf16(u"a\nb", false).Bytes(), "a\nb");

  // A file counts characters: a code point, an invalid byte; its byte-order
  // mark none.
  for (const std::string& file :
       {std::string("\xC3\xA9\xE2\x80\xA6\xFF\xC2\255x"), std::string("\xEF\xBB\xBF\xC3\xA9\xE2\x80\xA6\xFF\xC2\255x"),
        Utf16File(u"\u00E9\u2026\u00FF\u00ADx", true)}) {
    const TAnsiText text = TAnsiText::FromTextFile(file);
    EXPECT_EQ(text.Bytes(), "\xE9...\xFFx");
    for (const auto& [offset, place] :
         std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {1, 1}, {3, 1}, {4, 2}, {5, 4}})
      EXPECT_EQ(text.PlaceOf(offset).Start, place) << offset;
  }
}

// Places against a model on a long mixed text: every byte's place is that of
// the character it came from, through many entries, long runs of dropped
// characters and long stretches of plain ones.
TEST(Text, PlacesAgreeWithAModelOfTheCharacters) {
  struct Kind {
    std::u16string chars;
    std::size_t bytes;
  } kinds[] = {{u"a", 1}, {u"\u2026", 3}, {u"\n", 2}, {u"\u00AD", 0}, {u"\U0001F600", 1}, {u"\u00E9", 1}};
  std::mt19937 random(7);
  std::u16string text;
  std::vector<std::pair<std::size_t, std::size_t>> expected;  // each byte's units
  for (int i = 0; i < 20000; ++i) {
    const int pick = static_cast<int>(random() % 100);
    // Now and then a long run of one kind: plain letters or soft hyphens.
    const Kind& kind = pick < 2 ? kinds[3] : pick < 4 ? kinds[0] : kinds[random() % 6];
    const std::size_t repeat = pick < 4 ? 600 : 1;
    for (std::size_t r = 0; r < repeat; ++r) {
      const std::size_t start = text.size();
      text += kind.chars;
      for (std::size_t b = 0; b < kind.bytes; ++b) expected.emplace_back(start, text.size());
    }
  }
  const TAnsiText ansi = TAnsiText::FromUtf16(text, true);
  ASSERT_EQ(ansi.Bytes().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const TAnsiText::TPlace place = ansi.PlaceOf(i);
    ASSERT_EQ(std::make_pair(place.Start, place.End), expected[i]) << i;
  }
}

// A stretch of plain characters longer than one entry can count.
TEST(Text, PlacesAfterAVeryLongPlainStretch) {
  const std::size_t n = (std::size_t{1} << 26) + 5;
  std::string file(n, 'a');
  file += "\xE2\x80\246b";
  const TAnsiText text = TAnsiText::FromTextFile(file);
  EXPECT_EQ(text.PlaceOf(n - 1).Start, n - 1);
  EXPECT_EQ(text.PlaceOf(n + 2).Start, n);
  EXPECT_EQ(text.PlaceOf(n + 3).Start, n + 1);
}

// The valid-word filter's fold keeps a run's length; the word list's spells
// the ligatures out.
TEST(Text, AccentedLettersFold) {
  struct Case {
    std::string in;
    std::string oneForOne;
    std::string plain;
  } cases[] = {
      {"R\xC9GAL", "regal", "ReGAL"},
      {"\xC0\xC1\xC2\xC3\xC4\xC5\xE0\xE1\xE2\xE3\xE4\xE5", "aaaaaaaaaaaa", "aaaaaaaaaaaa"},
      {"\xC7\xE7\xD1\xF1\xDD\xFD\xFF\x9F", "ccnnyyyy", "ccnnyyyy"},
      {"\xC8\xC9\xCA\xCB\xE8\xE9\xEA\xEB", "eeeeeeee", "eeeeeeee"},
      {"\xCC\xCD\xCE\xCF\xEC\xED\xEE\xEF", "iiiiiiii", "iiiiiiii"},
      {"\xD2\xD3\xD4\xD5\xD6\xD8\xF2\xF3\xF4\xF5\xF6\xF8", "oooooooooooo", "oooooooooooo"},
      {"\xD9\xDA\xDB\xDC\xF9\xFA\xFB\xFC", "uuuuuuuu", "uuuuuuuu"},
      {"\x8A\x9A\x8E\x9E\xD0\xF0", "sszzdd", "sszzdd"},
      {"\xC6\xE6\x8C\x9C\xDF\xDE\xFE", "\xC6\xE6\x8C\x9C\xDF\xDE\xFE", "aeaeoeoessthth"},
      {"x2-y \xAA\xBA\xB5\x83\xD7\xF7?", "x2-y \xAA\xBA\xB5\x83\xD7\xF7?", "x2-y \xAA\xBA\xB5\x83\xD7\xF7?"},
  };
  for (const Case& c : cases) {
    std::string folded = c.in;
    FoldAccentsInPlace(folded);
    EXPECT_EQ(folded, c.oneForOne) << c.in;
    std::string plain = "kept ";
    AppendPlainLetters(c.in, plain);
    EXPECT_EQ(plain, "kept " + c.plain) << c.in;
  }
}

// A passage as a file's bytes, as tarnwise-cli reads it, hides anemone in
// "phenomenally" whatever the file's encoding and whatever else it holds.
TEST(Text, TheDefaultPuzzleFindsAnemoneHoweverItIsWritten) {
  const std::u16string puzzle = u"You don\u2019t need to be phenomenally smart or have\r\nextrasensory perception.";
  const std::u16string softHyphen =
      u"You don\u2019t need to be pheno\u00ADmenally smart or have\r\nextrasensory perception.";
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"UTF-8", Utf8Of(puzzle)},
      {"an invalid byte among UTF-8", "caf\xE9 " + Utf8Of(puzzle) + " \xFF"},
      {"UTF-16 little-endian", Utf16File(puzzle, false)},
      {"UTF-16 big-endian", Utf16File(puzzle, true)},
      {"a soft hyphen inside the word", Utf8Of(softHyphen)},
      {"a soft hyphen, in UTF-16", Utf16File(softHyphen, false)},
      {"zero-width characters inside the word", Utf8Of(u"phe\u200Bnom\u2060enally")},
  };
  TempDir dir;
  TDic dic(false, dir.Path(""));
  dic.Entries = CodedEntries({"anemone", "cafe", "dont"});
  dic.BuildLetterIndex();
  for (const Case& c : cases) {
    const std::string passage = TextFileToAnsi(c.file);
    EXPECT_THAT(FilterValidWords(ExtractCandidates(passage, 7), dic), Contains("anemone")) << c.name;
    EXPECT_EQ(TAnsiText::FromTextFile(c.file).Bytes(), passage) << c.name;
  }
  // The curly apostrophe stays a separator after an invalid byte.
  EXPECT_THAT(FilterValidWords(ExtractCandidates(TextFileToAnsi("\xFF t\xE2\x80\x99nod"), 4), dic), Contains("dont"));
}

TEST(Text, HiddenWordAcrossACurlyApostrophe) {
  // "... snow’t ..." hides "twons" reversed only once the apostrophe folds.
  const std::string passage = UnicodeToAnsi(u"sno\u2019wt");
  EXPECT_EQ(ExtractCandidates(passage, 5), std::vector<std::string>{"twons"});
}

}  // namespace
