// An ordered list of 8-bit texts, kept compactly: every item's bytes stand one
// after another in a single buffer, with one offset an item.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An allocator that leaves the new elements of a buffer unwritten when the
// buffer is made larger, so that a buffer can be sized first and filled
// after (on several threads, say) without a pass that writes zeros and
// takes every page from the system on one thread.
template <typename T>
struct TUnfilledAllocator : std::allocator<T> {
  using std::allocator<T>::allocator;
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... TArgs>
  void construct(U* at, TArgs&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<TArgs>(args)...);
  }
};

class TStringList {
 public:
  // The items' bytes one after another, and where each item ends.
  using TBytes = std::vector<char, TUnfilledAllocator<char>>;
  using TEnds = std::vector<uint32_t, TUnfilledAllocator<uint32_t>>;

  // The most items a list holds, 2^31 - 1, so that a count or a position
  // always fits the 32-bit fields of the structures built over a list.
  static constexpr std::int64_t kMaxCount = INT32_MAX;
  // kMaxCount, or the lower limit that a TStringListLimitForTesting sets.
  static std::int64_t MaxCount();

  // Appends an item. Throws std::length_error when the list already holds
  // MaxCount() items, or its items' bytes would pass 2^32 - 1.
  void Add(std::string_view item);
  std::int64_t Count() const { return static_cast<std::int64_t>(ends_.size()); }
  // The item at a position from 0; valid until the list next changes.
  std::string_view operator[](std::int64_t index) const {
    const auto i = static_cast<std::size_t>(index);
    const uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_.data() + begin, ends_[i] - begin);
  }
  void Clear();
  // Ascending byte-wise order (unsigned bytes, a text before its
  // continuations); removes nothing.
  void Sort();

  // Splits the file's bytes into items at every CR, LF or CR LF; bytes after
  // the last line break are a last item, a final break adds none, and a NUL
  // byte ends the text. Throws EStreamError when the file cannot be opened
  // or read; the list then holds what it held before.
  void LoadFromFile(const std::string& path);
  // Replaces the items by the lines of text, as LoadFromFile splits a file.
  void SetText(std::string_view text);
  // Writes every item followed by CR LF. Throws EStreamError when the file
  // cannot be created or written.
  void SaveToFile(const std::string& path) const;
  // Every item followed by CR LF, as SaveToFile writes it.
  std::string Text() const;

  // Changes whenever the items do; equal versions mean equal items, so a
  // structure built over a list can tell whether it still describes it.
  uint64_t Version() const { return version_; }

  // Bytes held for the items, for measuring.
  std::size_t ByteSize() const { return bytes_.capacity() + ends_.capacity() * sizeof(uint32_t); }
  // Drops spare capacity once a list is complete.
  void Shrink();
  void Reserve(std::size_t items, std::size_t bytes);
  // Replaces the items by the ones that stand one after another in bytes,
  // ends[i] being where item i ends, so that a list built elsewhere is taken
  // without a copy. Throws std::length_error, leaving the list as it was,
  // when there are more than MaxCount() items, bytes passes 2^32 - 1, or the
  // ends are out of order or do not end at bytes' end.
  void Adopt(TBytes bytes, TEnds ends);

 private:
  TBytes bytes_;
  TEnds ends_;            // end offset of each item in bytes_
  uint64_t version_ = 0;  // 0 for every empty list never changed

  void Touch();
};

// For tests: while it lives, every string list holds at most limit items, so
// that the refusal of an outsized list can be seen without billions of them.
class TStringListLimitForTesting {
 public:
  explicit TStringListLimitForTesting(std::int64_t limit);
  ~TStringListLimitForTesting();
  TStringListLimitForTesting(const TStringListLimitForTesting&) = delete;
  TStringListLimitForTesting& operator=(const TStringListLimitForTesting&) = delete;

 private:
  std::int64_t previous_;
};
