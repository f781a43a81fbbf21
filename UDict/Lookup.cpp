// Word check and exact lookup.
#include "UDict/LookupIndex.h"
#include "UDict/UDict.h"
#include "toolkit/Text.h"

namespace {

// The word check on the bytes as they stand. Windows-1252 lower-casing turns
// a byte into one of a to z exactly when it is a letter a to z or A to Z (the
// accented capitals lower to accented letters), so no lowered copy is needed.
bool IsValidText(std::string_view word, int32_t maxWordLen) {
  if (word.empty() || static_cast<int64_t>(word.size()) > maxWordLen) return false;
  for (const char c : word)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

}  // namespace

bool TDic::IsValidWord(std::string word) { return IsValidText(word, MaxWordLen); }

bool TDic::FindWord(std::string word, bool& mark40, bool& mark20, bool& mark10) {
  return FindWordImpl(std::move(word), mark40, mark20, mark10, false);
}

bool TDic::FindWordByWalk(std::string word, bool& mark40, bool& mark20, bool& mark10) {
  return FindWordImpl(std::move(word), mark40, mark20, mark10, true);
}

const TLookupIndex* TDic::CurrentLookupIndex() {
  auto& index = lookupIndex_.Index;
  if (!index) index = std::make_unique<TLookupIndex>();
  if (!index->IsCurrentFor(Entries, LetterIndex)) index->Build(Entries, LetterIndex);
  return index.get();
}

bool TDic::FindWordImpl(std::string word, bool& mark40, bool& mark20, bool& mark10, bool walkOnly) {
  const std::string target = AsciiLowerCase(std::move(word));
  if (target.empty()) return false;
  if (!SkipWordCheck && !IsValidText(target, MaxWordLen)) return false;
  const auto first = static_cast<unsigned char>(target[0]);
  const auto length = static_cast<uint8_t>(target.size());  // the low 8 bits
  SaveRange();
  SetRange(first, length, first, length);
  bool found = false;
  const TLookupIndex* fast = walkOnly || first < 'a' || first > 'z' ? nullptr : CurrentLookupIndex();
  if (fast && fast->Covers(first) && target.find('\0') == std::string::npos) {
    // Where the walk below would stop, found without it; the cursor is left
    // exactly as the walk leaves it.
    TWalkEnd end;
    end.CurWord.swap(CurWord);
    end.PrevWord.swap(PrevWord);
    fast->Find(Entries, target, length, end);
    found = end.Found;
    CurIndex = end.CurIndex;
    CurWord.swap(end.CurWord);
    PrevWord.swap(end.PrevWord);
    if (end.MarksWritten) {
      mark40 = end.Mark40;
      mark20 = end.Mark20;
      mark10 = end.Mark10;
    }
  } else {
    // Walk while the words are below the target; the last word given decides.
    std::string last;
    bool gotAny = false;
    while (GetNextWord(last, mark40, mark20, mark10)) {
      gotAny = true;
      if (!(last < target)) break;
    }
    found = gotAny && last == target;
  }
  RestoreRange();
  return found;
}

bool TDic::Contains(const std::string& word) {
  // The quick route takes words that the lookup would not lower-case further:
  // the letters a to z, or, when the word check is skipped, any bytes but
  // zero and A to Z.
  bool quick = !word.empty() && word.size() < 256 && word[0] >= 'a' && word[0] <= 'z' &&
               (SkipWordCheck || static_cast<int64_t>(word.size()) <= MaxWordLen);
  for (std::size_t i = 0; quick && i < word.size(); ++i) {
    const char c = word[i];
    quick = SkipWordCheck ? c != '\0' && !(c >= 'A' && c <= 'Z') : c >= 'a' && c <= 'z';
  }
  if (quick) {
    if (IndexStale) BuildLetterIndex();
    const TLookupIndex* fast = CurrentLookupIndex();
    const auto first = static_cast<unsigned char>(word[0]);
    if (fast->Covers(first)) return fast->Contains(word, static_cast<uint8_t>(word.size()));
  }
  return IsWord(word);
}

bool TDic::IsWord(std::string word) {
  bool mark40 = false, mark20 = false, mark10 = false;
  return FindWord(std::move(word), mark40, mark20, mark10);
}

std::size_t TDic::MemoryBytes() const {
  return Entries.ByteSize() + (lookupIndex_.Index ? lookupIndex_.Index->ByteSize() : 0);
}
