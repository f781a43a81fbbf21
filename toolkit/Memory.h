// Memory as the system gives it: a block for large arrays that are built
// once and then read.
#pragma once

#include <cstddef>
#include <memory>

// Zeroed bytes taken straight from the system, aligned to 2 MB and offered
// to it for 2 MB pages where it has them, so that filling the block costs a
// few page faults rather than one every 4 KB. Under AddressSanitizer the
// block comes from the ordinary heap instead, where a read past its end is
// caught.
class TLargeBlock {
 public:
  TLargeBlock() = default;
  // Throws std::bad_alloc when the system has no room.
  explicit TLargeBlock(std::size_t bytes);
  ~TLargeBlock();
  TLargeBlock(TLargeBlock&& other) noexcept;
  TLargeBlock& operator=(TLargeBlock&& other) noexcept;
  TLargeBlock(const TLargeBlock&) = delete;
  TLargeBlock& operator=(const TLargeBlock&) = delete;

  std::byte* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  void Release() noexcept;

  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped at data_; 0 when from the heap
};

// Whether the program runs under AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

// Keeps the block at p, never freed, where a leak checker finds it in use.
void KeepUntilExit(const void* p);

// Hands object to the process's end, which takes its memory back at once,
// where its destructor would free a large structure's blocks one by one.
// Only for an object whose destructor does nothing else that matters: no
// file to finish, no thread to join, no output to flush. Under
// AddressSanitizer it is destroyed here, so that its destructor stays
// checked.
template <typename T>
void LeaveToExit(std::unique_ptr<T> object) {
  if constexpr (!kUnderAddressSanitizer) KeepUntilExit(object.release());
}

// Gives the whole pages within [data, data + bytes) back to the system: memory
// that is not read again. They stay mapped: a file's pages are read from it
// again if touched, other memory reads as zeros.
void LetGoOfPages(void* data, std::size_t bytes);

// Lets the heap grow in steps of many megabytes rather than as each block
// asks: a program that fills large tables on many threads at once otherwise
// spends its time with the threads queued at the system's lock on the map
// of its memory. Pages not touched cost nothing; a short-lived program
// calls it at its start.
void GrowHeapsInLargeSteps();
