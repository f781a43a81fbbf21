// Walks and lookups over entries of any bytes (empty items included), with
// any ranges and targets, on two copies of one dictionary: FindWord, with its
// faster route, on one; the plain walk (FindWordByWalk) on the other. Between
// lookups the entries grow, are cleared or re-indexed, and range walks run on
// both.
//
// Property: the two copies stay alike in everything a caller can see: each
// result, the marks, the cursor (CurIndex, CurWord, PrevWord), the range, the
// letter index.
#include <algorithm>

#include "UDict/UDict.h"
#include "fuzz/FuzzSupport.h"

namespace {

void CheckAlike(const TDic& a, const TDic& b) {
  CheckCursorsAlike(a, b);
  FUZZ_CHECK(a.StartLetter == b.StartLetter && a.StartMinLen == b.StartMinLen);
  FUZZ_CHECK(a.LetterIndex == b.LetterIndex && a.IndexStale == b.IndexStale);
  FUZZ_CHECK(a.MaxWordLen == b.MaxWordLen);
}

// The words of the entries, decoded one after another; an empty item gives
// the empty word.
std::vector<std::string> Words(const TStringList& entries) {
  std::vector<std::string> words;
  std::string word;
  bool m = false;
  for (int64_t i = 0; i < entries.Count(); ++i) {
    word = entries[i].empty() ? std::string() : DecodeEntry(word, entries[i], m, m, m);
    words.push_back(word);
  }
  return words;
}

// A word made mostly of a few letters, so that words share their beginnings.
std::string SomeWord(TFuzzInput& in, std::size_t maxLength) {
  std::string w = in.String(maxLength);
  for (char& c : w) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0xC0) c = "abcdez"[b % 6];
  }
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TFuzzInput in(data, size);
  const uint8_t setup = in.Byte();
  TDic fast((setup & 1) != 0, "/nonexistent/");

  // The entries: words front-coded in order (sorted, or as they come), or
  // bytes as they stand.
  const unsigned count = in.Below(48);
  if (setup & 2) {
    std::vector<std::string> words;
    for (unsigned i = 0; i < count; ++i) {
      std::string w = SomeWord(in, (setup & 8) ? 300 : 12);
      if (w.empty() && !(setup & 16)) w.assign(1, 'a');
      words.push_back(std::move(w));
    }
    if (setup & 4) std::sort(words.begin(), words.end());
    std::string prev;
    for (const std::string& w : words) {
      const uint8_t marks = in.Byte();
      fast.Entries.Add(EncodeEntry(prev, w, marks & 1, marks & 2, marks & 4));
      prev = w;
    }
  } else {
    for (unsigned i = 0; i < count; ++i) fast.Entries.Add(in.String(20));
  }
  if (setup & 32) fast.BuildLetterIndex();
  TDic walk = fast;

  int steps = 0;
  while (!in.Empty() && ++steps < 200) {
    switch (in.Below(9)) {
      case 0: {
        fast.BuildLetterIndex();
        walk.BuildLetterIndex();
        break;
      }
      case 1: {  // an entry added after the index was built
        const std::string entry =
            in.Bool() ? in.String(20) : EncodeEntry("", SomeWord(in, 10), in.Bool(), false, in.Bool());
        fast.Entries.Add(entry);
        walk.Entries.Add(entry);
        break;
      }
      case 2: {
        if (in.Below(7) == 0) {
          fast.Entries.Clear();
          walk.Entries.Clear();
        }
        break;
      }
      case 3: {  // a range walk of a few steps
        const unsigned char first = in.Byte(), last = in.Byte();
        const uint8_t minLen = in.Byte(), maxLen = in.Byte();
        fast.SetRange(first, minLen, last, maxLen);
        walk.SetRange(first, minLen, last, maxLen);
        CheckAlike(fast, walk);
        for (unsigned k = in.Below(40); k > 0; --k) {
          std::string wa = "keep", wb = "keep";
          bool a40 = true, a20 = false, a10 = true, b40 = true, b20 = false, b10 = true;
          const bool ra = fast.GetNextWord(wa, a40, a20, a10);
          const bool rb = walk.GetNextWord(wb, b40, b20, b10);
          FUZZ_CHECK(ra == rb && wa == wb && a40 == b40 && a20 == b20 && a10 == b10);
          if (ra) FUZZ_CHECK(wa.size() >= fast.RangeMinLen && wa.size() <= fast.RangeMaxLen);
          else FUZZ_CHECK(wa == "keep");
          CheckAlike(fast, walk);
          if (!ra) break;
        }
        break;
      }
      default: {  // a lookup, of a word held, a near one, or any bytes
        std::string target;
        const unsigned how = in.Below(3);
        if (how == 2) {
          target = in.String(24);
        } else {
          const std::vector<std::string> words = Words(fast.Entries);
          if (!words.empty())
            target = words[in.Below(static_cast<unsigned>(std::min<std::size_t>(words.size() - 1, 255)))];
          if (how == 1 && !target.empty()) {
            const std::size_t at = in.Below(static_cast<unsigned>(std::min<std::size_t>(target.size() - 1, 255)));
            switch (in.Below(2)) {
              case 0: target[at] = static_cast<char>(target[at] + 1); break;
              case 1: target.insert(at, 1, static_cast<char>(in.Byte())); break;
              default: target.erase(at, 1); break;
            }
          }
        }
        const bool marks = in.Bool();
        bool a40 = marks, a20 = !marks, a10 = marks, b40 = marks, b20 = !marks, b10 = marks;
        const bool found = fast.FindWord(target, a40, a20, a10);
        const bool reference = walk.FindWordByWalk(target, b40, b20, b10);
        FUZZ_CHECK(found == reference);
        FUZZ_CHECK(a40 == b40 && a20 == b20 && a10 == b10);
        CheckAlike(fast, walk);
        FUZZ_CHECK(fast.IsValidWord(target) == walk.IsValidWord(target));
        break;
      }
    }
  }
  return 0;
}
