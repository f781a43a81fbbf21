#include "toolkit/Memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr bool kFromHeap = kUnderAddressSanitizer;

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

TLargeBlock::TLargeBlock(std::size_t bytes) {
  if (bytes == 0) return;
  if constexpr (kFromHeap) {
    data_ = new std::byte[bytes]();
    size_ = bytes;
    return;
  }
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (bytes > SIZE_MAX - 2 * kHugePage - page) throw std::bad_alloc();
  std::size_t rounded = (bytes + page - 1) / page * page;
  if (rounded < kHugePage) {
    void* p = ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<std::byte*>(p);
    size_ = bytes;
    mapped_ = rounded;
    return;
  }
  // A part past the last whole huge page that is more than half of one
  // becomes a whole one too: less than half a huge page goes spare, and the
  // block takes no ordinary pages at all.
  if (rounded % kHugePage > kHugePage / 2) rounded = (rounded + kHugePage - 1) / kHugePage * kHugePage;
  // Map a huge page more than needed and give back the ends, so that the
  // block starts on a huge page's boundary.
  const std::size_t span = rounded + kHugePage;
  void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) ::munmap(p, aligned - start);
  const std::uintptr_t tail = aligned + rounded;
  if (tail < start + span) ::munmap(reinterpret_cast<void*>(tail), start + span - tail);
  data_ = reinterpret_cast<std::byte*>(aligned);
  size_ = bytes;
  mapped_ = rounded;
  // Only advice: the system may have no huge pages, or none to spare, and
  // then the block is made of ordinary pages.
  ::madvise(data_, rounded, MADV_HUGEPAGE);
}

TLargeBlock::~TLargeBlock() { Release(); }

TLargeBlock::TLargeBlock(TLargeBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

TLargeBlock& TLargeBlock::operator=(TLargeBlock&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void TLargeBlock::Release() noexcept {
  if (mapped_ != 0) ::munmap(data_, mapped_);
  else delete[] data_;
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

void KeepUntilExit(const void* p) {
  // Reached from a static pointer, and so never lost; never destroyed, so
  // that nothing frees them on the way out.
  static std::mutex* const mutex = new std::mutex;
  static std::vector<const void*>* const kept = new std::vector<const void*>;
  const std::lock_guard<std::mutex> lock(*mutex);
  kept->push_back(p);
}

void LetGoOfPages(void* data, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + bytes) / page * page;
  if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void GrowHeapsInLargeSteps() {
#if defined(__GLIBC__)
  constexpr int kStep = 16 << 20;
  ::mallopt(M_TOP_PAD, kStep);
#endif
}
