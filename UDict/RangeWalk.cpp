// The letter index over the coded entries, and the range walk: a cursor that
// moves forward through Entries and delivers the words whose first letter and
// length lie within the range.
//
// The walk is the plain reference form: it decodes every entry from the start
// of its first letter's group. It reads entries as EncodeEntry writes them;
// whatever the entries hold, nothing here reads outside an entry or outside
// the 27 slots.
#include <algorithm>

#include "UDict/EntryFormat.h"
#include "UDict/LetterIndex.h"
#include "UDict/UDict.h"

namespace {

constexpr int kFirstSlot = 'a';  // slot 0

}  // namespace

void TDic::BuildLetterIndex() {
  // A string list holds at most 2^31 - 1 items: the count fits the field.
  const auto count = static_cast<int32_t>(Entries.Count());
  TLetterIndexBuilder builder;
  for (int32_t i = 0; i < count; ++i) {
    const std::string_view entry = Entries[i];
    if (entry.empty()) continue;  // no header: nothing to count or index
    builder.Take(i, static_cast<unsigned char>(entry[0]), entry.size() - 1, entry.size() > 1 ? entry[1] : '\0');
  }
  SetLetterIndex(builder.Finish(count));
}

void TDic::SetLetterIndex(const TLetterIndex& index) {
  LetterIndex = index.Slots;
  EntryCount = index.EntryCount;
  MaxWordLen = index.MaxWordLen;
  Mark40Count = index.Mark40Count;
  Mark20Count = index.Mark20Count;
  Mark10Count = index.Mark10Count;
  IndexStale = false;
}

void TDic::SetRange(unsigned char first, uint8_t minLen, unsigned char last, uint8_t maxLen) {
  // Only a to z have slots; any other letter, a capital included, gives an
  // empty walk and leaves the range as it was.
  if (!IsLetter(first) || !IsLetter(last)) {
    CurIndex = static_cast<int32_t>(Entries.Count());
    return;
  }
  RangeFirst = first;
  RangeLast = last;
  RangeMinLen = minLen;
  RangeMaxLen = maxLen;
  StartLetter = RangeFirst;
  StartMinLen = RangeMinLen;
  if (IndexStale) BuildLetterIndex();
  CurIndex = LetterIndex[RangeFirst - kFirstSlot] - 1;
  PrevWord.clear();
  CurWord.clear();
}

bool TDic::GetNextWord(std::string& word, bool& mark40, bool& mark20, bool& mark10) {
  for (;;) {
    PrevWord = std::move(CurWord);
    CurWord.clear();
    if (CurIndex < INT32_MAX) ++CurIndex;
    const auto count = static_cast<int32_t>(Entries.Count());
    const int32_t end = RangeLast >= 'a' && RangeLast <= 'y' ? LetterIndex[RangeLast + 1 - kFirstSlot] : count;
    if (CurIndex >= end) return false;
    if (CurIndex < 0 || CurIndex >= count) return false;
    CurWord = PrevWord;
    const TEntryMarks marks = DecodeEntryInPlace(CurWord, Entries[CurIndex]);
    mark40 = marks.Mark40;
    mark20 = marks.Mark20;
    mark10 = marks.Mark10;
    if (!CurWord.empty() && static_cast<unsigned char>(CurWord[0]) > RangeLast) return false;
    if (CurWord.size() >= RangeMinLen && CurWord.size() <= RangeMaxLen) {
      word = CurWord;
      return true;
    }
  }
}

void TDic::SaveRange() { SavedRange = {RangeFirst, RangeLast, RangeMinLen, RangeMaxLen}; }

void TDic::RestoreRange() {
  RangeFirst = SavedRange[0];
  RangeLast = SavedRange[1];
  RangeMinLen = SavedRange[2];
  RangeMaxLen = SavedRange[3];
}
