// A passage of any bytes, taken as the window's UTF-16, as a text file (read
// whole or in pieces) or as 8-bit text, brought to 8-bit text and cut into
// candidates, which the valid-word filter then looks up.
//
// Properties: the conversions give at most three bytes a unit; a file read in
// pieces converts as the whole does; each byte's place is a character of the
// input, the places in order, and only dropped characters left between them;
// the 8-bit-to-Unicode conversions come back but for the marks that fold to a
// separator and the soft hyphen; the candidates are exactly the runs of the
// cleaned, reversed passage, under the usual separators and with all
// punctuation skipped; the filter keeps only candidates, lower-cased and
// folded, that the dictionary holds.
#include <algorithm>

#include "UDict/UDict.h"
#include "fuzz/FuzzSupport.h"
#include "search/Candidates.h"
#include "search/ValidWords.h"
#include "toolkit/Text.h"

namespace {

// What a round trip through Unicode leaves of 8-bit text.
std::string Folded(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    switch (static_cast<unsigned char>(c)) {
      case 0x85: out += "..."; break;
      case 0x91:
      case 0x92: out += '\''; break;
      case 0x96:
      case 0x97: out += '-'; break;
      case 0xA0: out += ' '; break;
      case 0xAD: break;
      default: out += c;
    }
  }
  return out;
}

// A run as the valid-word filter looks it up.
std::string AsLookedUp(std::string run) {
  FoldAccentsInPlace(run);
  return run;
}

bool IsDropped(char16_t u) { return u == 0x00AD || (u >= 0x200B && u <= 0x200D) || u == 0x2060 || u == 0xFEFF; }

TDic& Dictionary() {
  static TDic* dic = [] {
    auto* d = new TDic(false, "/nonexistent/");
    std::string prev;
    for (const char* w : {"anemone", "ant", "dog", "god", "in", "is", "no", "on", "one", "ten", "tent"}) {
      d->Entries.Add(EncodeEntry(prev, w, false, false, false));
      prev = w;
    }
    d->BuildLetterIndex();
    return d;
  }();
  return *dic;
}

// Every byte's place is a character of the input, in order: a character's
// bytes side by side with one place, each next character's place at or after
// the one before. Between them stand only characters that dropped(k) says
// were dropped, up to units.
template <typename Dropped>
void CheckPlaces(const TAnsiText& text, std::size_t units, Dropped dropped) {
  TAnsiText::TPlace last;
  for (std::size_t i = 0; i < text.Bytes().size(); ++i) {
    const TAnsiText::TPlace place = text.PlaceOf(i);
    FUZZ_CHECK(place.Start < place.End && place.End <= units);
    if (i > 0 && place.Start == last.Start) {
      FUZZ_CHECK(place.End == last.End);
    } else {
      FUZZ_CHECK(place.Start >= last.End);
      for (std::size_t k = last.End; k < place.Start; ++k) FUZZ_CHECK(dropped(k));
    }
    last = place;
  }
  for (std::size_t k = last.End; k < units; ++k) FUZZ_CHECK(dropped(k));
}

// The candidates of the passage under a cleaning rule, checked against its
// cleaned text, read in both directions, and traced back to the passage.
std::vector<std::string> CheckRuns(const std::string& passage, int wordLength, TSeparators rule) {
  const auto separator = [rule](char c) { return IsSeparatorIn(rule, c); };
  const std::vector<std::string> candidates = ExtractCandidates(passage, wordLength, rule);
  const std::string clean = CleanReversed(passage, rule);
  FUZZ_CHECK(clean.size() ==
             passage.size() - static_cast<std::size_t>(std::count_if(passage.begin(), passage.end(), separator)));
  FUZZ_CHECK(std::none_of(clean.begin(), clean.end(), separator));
  FUZZ_CHECK(candidates.size() == CandidateCount(clean.size(), wordLength));
  for (std::size_t i = 0; i < candidates.size(); ++i)
    FUZZ_CHECK(candidates[i] == clean.substr(i, static_cast<std::size_t>(wordLength)));

  // Read forward, the runs are those of the passage read backwards, each the
  // other way round; the cursor back to the passage agrees with the table.
  if (wordLength >= 1) {
    std::vector<std::size_t> origin;
    CleanReversed(passage, rule, &origin);
    std::string run;
    std::size_t k = 0;
    ForEachRun(clean.size(), wordLength, TReading::Forward, [&](std::size_t start) {
      CopyRun(clean, start, static_cast<std::size_t>(wordLength), TReading::Forward, run);
      FUZZ_CHECK(std::string(run.rbegin(), run.rend()) == candidates[candidates.size() - 1 - k]);
      ++k;
    });
    FUZZ_CHECK(k == candidates.size());
    if (!clean.empty()) {
      TCleanOrigin cursor(passage, rule);
      for (std::size_t i = 0; i < clean.size(); ++i) FUZZ_CHECK(cursor.At(i) == origin[i]);
      for (std::size_t i = clean.size(); i-- > 0;) FUZZ_CHECK(cursor.At(i) == origin[i]);
    }
  }
  return candidates;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TFuzzInput in(data, size);
  const int wordLength = static_cast<int>(in.Below(14)) - 2;  // -2 to 12
  const unsigned form = in.Below(2);
  // The pieces a file is fed in, from one byte to eight.
  const auto pieceSize = static_cast<std::size_t>(1 + (wordLength + 2) % 8);
  const std::string raw = in.Rest();

  std::string passage;
  if (form == 0) {
    std::u16string wide(raw.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
      wide[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                      static_cast<unsigned char>(raw[2 * i + 1]) << 8);
    passage = UnicodeToAnsi(wide);
    FUZZ_CHECK(passage.size() <= 3 * wide.size());
    const bool crLf = wordLength & 1;
    const TAnsiText text = TAnsiText::FromUtf16(wide, crLf);
    FUZZ_CHECK(text.Bytes() == UnicodeToAnsi(wide, crLf));
    CheckPlaces(text, wide.size(), [&](std::size_t k) { return IsDropped(wide[k]); });
  } else if (form == 1) {
    passage = TextFileToAnsi(raw);
    FUZZ_CHECK(passage.size() <= 3 * raw.size());
    const bool utf16 =
        raw.size() >= 2 && ((raw[0] == '\xFF' && raw[1] == '\xFE') || (raw[0] == '\xFE' && raw[1] == '\xFF'));
    if (!utf16) FUZZ_CHECK(Utf8ToAnsi(raw) == passage);
    TTextFileDecoder decoder;
    std::string pieces;
    for (std::size_t at = 0; at < raw.size(); at += pieceSize)
      decoder.Feed(std::string_view(raw).substr(at, pieceSize), pieces);
    decoder.Finish(pieces);
    FUZZ_CHECK(pieces == passage);
    const TAnsiText text = TAnsiText::FromTextFile(raw);
    FUZZ_CHECK(text.Bytes() == passage);
    // A file's places count characters, never more than its bytes; which
    // were dropped the places cannot say, so any gap is allowed.
    CheckPlaces(text, raw.size(), [](std::size_t) { return true; });
  } else {
    passage = raw;
    FUZZ_CHECK(UnicodeToAnsi(AnsiToUnicode(raw)) == Folded(raw));
    FUZZ_CHECK(Utf8ToAnsi(AnsiToUtf8(raw)) == Folded(raw));
  }

  const std::vector<std::string> candidates = CheckRuns(passage, wordLength, TSeparators::Usual);
  const std::vector<std::string> all = CheckRuns(passage, wordLength, TSeparators::AllPunctuation);
  // All punctuation takes out the usual separators and more: its cleaned
  // text is the usual one with the other marks taken out too.
  std::string fewer = CleanReversed(passage);
  std::erase_if(fewer, [](char c) { return IsSeparatorIn(TSeparators::AllPunctuation, c); });
  FUZZ_CHECK(fewer == CleanReversed(passage, TSeparators::AllPunctuation));

  TDic& dic = Dictionary();
  for (const std::vector<std::string>* runs : {&candidates, &all}) {
    const std::vector<std::string> valid = FilterValidWords(*runs, dic);
    std::size_t next = 0;  // the valid words keep the candidates' order
    for (const std::string& word : valid) {
      FUZZ_CHECK(dic.IsWord(word));
      while (next < runs->size() && AsLookedUp((*runs)[next]) != word) ++next;
      FUZZ_CHECK(next < runs->size());
      ++next;
    }
  }
  return 0;
}
