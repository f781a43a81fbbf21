// A passage of any bytes, taken as UTF-16, as UTF-8 or as 8-bit text, brought
// to 8-bit text and cut into candidates, which the valid-word filter then
// looks up.
//
// Properties: the conversions give one byte a character (three for the
// ellipsis) and undo the 8-bit-to-Unicode conversions but for the marks that
// fold to a separator; the candidates are exactly the runs of the cleaned,
// reversed passage; the filter keeps only lower-cased candidates that the
// dictionary holds.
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
      case 0x91: case 0x92: out += '\''; break;
      case 0x96: case 0x97: out += '-'; break;
      case 0xA0: out += ' '; break;
      default: out += c;
    }
  }
  return out;
}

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

// Every byte's place is a character of the input: the places run from the
// first unit to the last without a gap, a character's bytes side by side.
void CheckPlaces(const TAnsiText& text, std::size_t units) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.Bytes().size(); ++i) {
    const TAnsiText::TPlace place = text.PlaceOf(i);
    FUZZ_CHECK(place.Start < place.End && place.End <= units);
    if (place.Start != end) {
      FUZZ_CHECK(i > 0 && place.Start == text.PlaceOf(i - 1).Start && place.End == end);
    }
    end = place.End;
  }
  FUZZ_CHECK(end == units);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TFuzzInput in(data, size);
  const int wordLength = static_cast<int>(in.Below(14)) - 2;  // -2 to 12
  const unsigned form = in.Below(2);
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
    CheckPlaces(text, wide.size());
  } else if (form == 1) {
    std::string out = "untouched";
    if (!Utf8ToAnsi(raw, out)) {
      FUZZ_CHECK(out == "untouched");
      return 0;
    }
    passage = out;
    FUZZ_CHECK(passage.size() <= raw.size());
    bool wasUtf8 = false;
    const TAnsiText text = TAnsiText::FromUtf8OrBytes(raw, wasUtf8);
    FUZZ_CHECK(wasUtf8 && text.Bytes() == passage);
    const auto codePoints = static_cast<std::size_t>(
        std::count_if(raw.begin(), raw.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    CheckPlaces(text, codePoints);
  } else {
    passage = raw;
    FUZZ_CHECK(UnicodeToAnsi(AnsiToUnicode(raw)) == Folded(raw));
    std::string back;
    FUZZ_CHECK(Utf8ToAnsi(AnsiToUtf8(raw), back));
    FUZZ_CHECK(back == Folded(raw));
  }

  const std::vector<std::string> candidates = ExtractCandidates(passage, wordLength);
  const std::string clean = CleanReversed(passage);
  FUZZ_CHECK(clean.size() ==
             passage.size() - static_cast<std::size_t>(std::count_if(passage.begin(), passage.end(), IsSeparator)));
  FUZZ_CHECK(std::none_of(clean.begin(), clean.end(), IsSeparator));
  FUZZ_CHECK(candidates.size() == CandidateCount(clean.size(), wordLength));
  for (std::size_t i = 0; i < candidates.size(); ++i)
    FUZZ_CHECK(candidates[i] == clean.substr(i, static_cast<std::size_t>(wordLength)));

  // Read forward, the runs are those of the passage read backwards, each the
  // other way round; the cursor back to the passage agrees with the table.
  if (wordLength >= 1) {
    std::vector<std::size_t> origin;
    CleanReversed(passage, &origin);
    std::string run;
    std::size_t k = 0;
    ForEachRun(clean.size(), wordLength, TReading::Forward, [&](std::size_t start) {
      CopyRun(clean, start, static_cast<std::size_t>(wordLength), TReading::Forward, run);
      FUZZ_CHECK(std::string(run.rbegin(), run.rend()) == candidates[candidates.size() - 1 - k]);
      ++k;
    });
    FUZZ_CHECK(k == candidates.size());
    if (!clean.empty()) {
      TCleanOrigin cursor(passage);
      for (std::size_t i = 0; i < clean.size(); ++i) FUZZ_CHECK(cursor.At(i) == origin[i]);
      for (std::size_t i = clean.size(); i-- > 0;) FUZZ_CHECK(cursor.At(i) == origin[i]);
    }
  }

  TDic& dic = Dictionary();
  const std::vector<std::string> valid = FilterValidWords(candidates, dic);
  std::size_t next = 0;  // the valid words keep the candidates' order
  for (const std::string& word : valid) {
    FUZZ_CHECK(dic.IsWord(word));
    while (next < candidates.size() && AsciiLowerCase(candidates[next]) != word) ++next;
    FUZZ_CHECK(next < candidates.size());
    ++next;
  }
  return 0;
}
