// A faster route to the answer of a lookup's walk, for the letter groups in
// which it is known where that walk stops.
//
// A lookup walks its target's letter group from the start and stops at the
// first word of the target's length that is not below the target. When every
// word of a group begins with the group's letter and the group stands in
// ascending byte order, the words of one length form a sorted run, and the
// stop is their lower bound: a directory on the first two letters and a
// binary search over fixed-width records of those words find it. The walk's
// other leavings (the word before the stop, the marks) come from the entries
// just before it: the stop's word gives the shared part, and the suffixes
// before it the rest. A whole word is kept every few entries as a fallback
// for long chains of shared parts.
//
// A question that needs no cursor, only whether the word is there, asks a
// small filter of its letter group first: one 64-bit word of it, chosen by
// the word's hash, has three bits set for every word of the group, so most
// words that are not there are turned away without a search.
//
// Groups that break the order are not covered; their lookups take the walk.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Memory.h"
#include "toolkit/StringList.h"

// Where a lookup's walk ends and what it leaves behind.
struct TWalkEnd {
  bool Found = false;
  int32_t CurIndex = 0;
  std::string CurWord;
  std::string PrevWord;
  // False when the walk decoded no entry: the caller's marks stay.
  bool MarksWritten = false;
  bool Mark40 = false;
  bool Mark20 = false;
  bool Mark10 = false;
};

class TLookupIndex {
 public:
  // Reads every group once. Groups whose bounds in the letter index are not
  // a range of entries, or whose words leave the letter or the order, are not
  // covered.
  void Build(const TStringList& entries, const std::array<int32_t, 27>& letterIndex);
  // True when built over exactly this list and index.
  bool IsCurrentFor(const TStringList& entries, const std::array<int32_t, 27>& letterIndex) const;
  // True when lookups of words beginning with letter (a to z) may use Find.
  bool Covers(unsigned char letter) const;
  // The end of the walk of a lookup of target, whose first byte is a covered
  // letter and which holds no zero byte, over the words whose length is
  // lengthByte.
  void Find(const TStringList& entries, std::string_view target, uint8_t lengthByte, TWalkEnd& end) const;
  // Find's result alone.
  bool Contains(std::string_view target, uint8_t lengthByte) const;
  // Bytes held, for measuring.
  std::size_t ByteSize() const;
  // Whether entry may follow the word previous in the group of the letter
  // first: it has its header, takes no more than previous has, holds no zero
  // byte, keeps to the letter and does not sort before previous. A group is
  // covered when every entry of it follows the one before so.
  static bool FollowsInOrder(std::string_view entry, std::string_view previous, char first);
  // The same test, writing the entry's bytes after its header at out as it
  // reads them; out may be where previous has its bytes after the entry's
  // prefix count, so that a word is decoded in place.
  static bool FollowsInOrder(std::string_view entry, std::string_view previous, char first, char* out);
  // Calls take with every word of the covered groups whose length is
  // length (1 to 255), group by group in list order.
  void ForEachWord(std::size_t length, const std::function<void(std::string_view)>& take) const;

 private:
  static constexpr int kRestartInterval = 32;
  static constexpr std::size_t kKeyBytes = 8;
  // Runs of at least this many words get a directory on their first two
  // bytes after the letter.
  static constexpr std::size_t kDirectoryMin = 512;
  static constexpr std::size_t kBucketsPerByte = 28;  // below a, a to z, above z
  static constexpr std::size_t kDirectorySize = kBucketsPerByte * kBucketsPerByte + 1;

  // The words of one length in list order, their first letter left out: the
  // first eight bytes of each as a number that orders as the bytes do (zero
  // bytes fill a shorter word; covered words hold no zero byte), the bytes
  // after them, and each word's position in the list. Every array lies in
  // the index's one block.
  struct LengthRun {
    std::span<uint64_t> Key;
    std::span<char> Tail;
    std::span<int32_t> Position;
    // Directory[b]: the first record whose bucket is b or more; empty for
    // small runs.
    std::span<uint32_t> Directory;
  };
  struct Group {
    bool Covered = false;
    int32_t Begin = 0;                // first entry of the group
    int32_t End = 0;                  // one past its last entry
    std::vector<LengthRun> ByLength;  // indexed by word length
    std::string LastWord;             // the word at End - 1
    // Whole words at Begin, Begin + interval, ...
    std::span<char> RestartBytes;
    std::span<uint32_t> RestartEnds;
    // The filter over the group's words: seven bits a word, so that about
    // one word in fourteen that is not there passes.
    std::span<uint64_t> Filter;
  };
  // What the build learns of a group before it fills the group's records.
  struct GroupPlan;
  static constexpr std::size_t kFilterBitsPerWord = 7;

  // Lists below this many entries are built on the calling thread alone.
  static constexpr int32_t kParallelMin = 50000;
  // Counts the words of each length of the group of one letter over entries
  // begin to end, and the room its arrays take in the block.
  static void PlanGroup(const TStringList& entries, int32_t begin, int32_t end, GroupPlan& plan);
  // Lays the group's arrays out at base (only measures them when base is
  // null) and gives the bytes they take.
  static std::size_t LayOut(const GroupPlan& plan, std::byte* base, Group& group);
  // Decodes the group of one letter into the arrays laid out for it; leaves
  // it uncovered when its words break the order.
  void FillGroup(const TStringList& entries, int letter, const GroupPlan& plan);
  // Gives a large run its directory.
  static void FinishRun(LengthRun& run);
  static uint64_t KeyOf(std::string_view rest);
  static uint64_t HashOf(std::string_view word);
  // The filter's word for a hash, and the bits that the hash sets in it.
  static std::size_t FilterSlot(uint64_t hash, std::size_t filterWords);
  static uint64_t FilterBits(uint64_t hash);
  static std::size_t BucketOf(uint64_t key);
  // The first record of run not below target (whose first byte is the
  // run's letter).
  static std::size_t LowerBound(const LengthRun& run, std::string_view target, std::size_t width);
  // The word at position, given the word after it.
  void WordBefore(const TStringList& entries, const Group& group, int32_t position, const std::string& next,
                  std::string& word) const;
  // The word at position (inside the group), decoded from its restart point.
  void WordAt(const TStringList& entries, const Group& group, int32_t position, std::string& word) const;

  std::array<Group, 26> groups_;
  TLargeBlock block_;  // every group's arrays
  uint64_t builtVersion_ = 0;
  bool built_ = false;
  std::array<int32_t, 27> builtIndex_{};
};
