// The letter index and the counts beside it, gathered in list order: what
// TDic::BuildLetterIndex makes of the entries, and what the coded load makes
// of them as it checks them, a piece at a time, so that a load need not read
// its entries again.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "UDict/EntryFormat.h"

// What the letter index holds, with the counts TDic keeps beside it.
struct TLetterIndex {
  std::array<int32_t, 27> Slots{};
  int32_t EntryCount = 0;
  int32_t MaxWordLen = 0;
  int32_t Mark40Count = 0;
  int32_t Mark20Count = 0;
  int32_t Mark10Count = 0;
};

// Slot s of the index is where the first word of letter 'a' + s or later
// begins, slot 26 the end of the list: the letter that a walk follows
// changes only at an entry with no prefix count, and at the first entry.
class TLetterIndexBuilder {
 public:
  TLetterIndexBuilder() { index_.Slots.fill(-1); }

  // The entry at position at (from 0), of the given header, with length
  // letters after the prefix, first the first of them (read only when the
  // prefix count is 0 and length is not).
  void Take(int32_t at, unsigned char header, std::size_t length, char first) {
    const std::size_t prefix = EntryPrefix(header);
    if (prefix == 0 && length > 0) current_ = static_cast<unsigned char>(first);
    if (current_ != previous_) Starts(at);
    const TEntryMarks marks = EntryMarks(header);
    AddCounts(marks.Mark40, marks.Mark20, marks.Mark10, static_cast<int64_t>(prefix + length));
  }

  // What Take does, in two parts, for a reader that gathers a stretch of
  // entries apart and hands over the result: the letter current begins to
  // be followed at entry at; the stretch's marks and its longest word.
  void Begin(int32_t at, unsigned char current) {
    current_ = current;
    if (current_ != previous_) Starts(at);
  }
  void AddCounts(int32_t mark40, int32_t mark20, int32_t mark10, int64_t longest) {
    index_.Mark40Count += mark40;
    index_.Mark20Count += mark20;
    index_.Mark10Count += mark10;
    if (longest > index_.MaxWordLen) index_.MaxWordLen = static_cast<int32_t>(std::min<int64_t>(longest, INT32_MAX));
  }

  // The index of a list of count entries, all taken.
  TLetterIndex Finish(int32_t count) {
    SetSlots(current_ + 1, kLastSlot, count);
    index_.EntryCount = count;
    return index_;
  }

 private:
  static constexpr int kFirstSlot = 'a';      // slot 0
  static constexpr int kLastSlot = 'a' + 26;  // "{", the slot after z

  void Starts(int32_t at) {
    SetSlots(previous_ + 1, current_, at);
    previous_ = current_;
  }
  void SetSlots(int from, int to, int32_t value) {
    for (int c = std::max(from, kFirstSlot); c <= std::min(to, kLastSlot); ++c) index_.Slots[c - kFirstSlot] = value;
  }

  TLetterIndex index_;
  int previous_ = kFirstSlot - 1;
  int current_ = kFirstSlot;
};
