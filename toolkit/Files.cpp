#include "toolkit/Files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <limits>
#include <mutex>
#include <utility>

#include "toolkit/Memory.h"

namespace {

int LastError() { return errno != 0 ? errno : EIO; }

int SystemOpen(const char* path, int flags) { return ::open(path, flags); }
void* SystemMap(std::size_t size, int fd) { return ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0); }

constexpr TFileReadCalls kSystemCalls = {SystemOpen, ::fstat, ::read, ::pread, SystemMap, ::close};
const TFileReadCalls* sys = &kSystemCalls;

// The mappings that the SIGBUS handler knows, by the addresses of their
// pages; an entry is free while its End is 0. The handler reads them without
// a lock: an entry is written whole before its End is set, and its End is
// cleared before the mapping goes.
struct TMappedPages {
  std::atomic<std::uintptr_t> Begin{0};
  std::atomic<std::uintptr_t> End{0};
  std::atomic<bool> Lost{false};  // a page was touched after the file had been cut
};
constexpr int kMappedEntries = 64;
TMappedPages mapped[kMappedEntries];
std::mutex mappedLock;  // for taking and freeing entries
std::uintptr_t pageSize = 4096;
struct sigaction formerBusHandler {};

// A touch of a mapped page that no longer holds any of its file: a page of
// zeros goes in its place, and the mapping is marked. Any other SIGBUS goes
// back to the former handler, and the touch that raised it is made again.
void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (TMappedPages& pages : mapped) {
    const std::uintptr_t end = pages.End.load(std::memory_order_acquire);
    if (at >= end || at < pages.Begin.load(std::memory_order_relaxed)) continue;
    void* page = reinterpret_cast<void*>(at / pageSize * pageSize);
    if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) break;
    pages.Lost.store(true, std::memory_order_relaxed);
    return;
  }
  if ((formerBusHandler.sa_flags & SA_SIGINFO) && formerBusHandler.sa_sigaction) {
    formerBusHandler.sa_sigaction(signal, info, context);
  } else if (formerBusHandler.sa_handler != SIG_DFL && formerBusHandler.sa_handler != SIG_IGN) {
    formerBusHandler.sa_handler(signal);
  } else {
    // The default ends the process: at once for a signal that was sent, at
    // the touch made again for one that a touch raised.
    ::signal(SIGBUS, SIG_DFL);
    if (info->si_code <= 0) ::raise(SIGBUS);
  }
}

// An entry for the pages [begin, begin + size), with the handler installed;
// -1 when every entry is taken.
int TakeEntry(const char* begin, std::size_t size) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &formerBusHandler);
  });
  const std::lock_guard lock(mappedLock);
  for (int i = 0; i < kMappedEntries; ++i) {
    if (mapped[i].End.load(std::memory_order_relaxed) != 0) continue;
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    mapped[i].Begin.store(first, std::memory_order_relaxed);
    mapped[i].Lost.store(false, std::memory_order_relaxed);
    mapped[i].End.store(first + size, std::memory_order_release);
    return i;
  }
  return -1;
}

void FreeEntry(int entry) {
  const std::lock_guard lock(mappedLock);
  mapped[entry].End.store(0, std::memory_order_release);
}

// Calls step(done), a read or a write of the bytes from done on, until size
// bytes have moved or a step moves none; again after an interrupted step.
// 0, or the errno value of the failure.
template <typename Step>
int MoveAll(std::size_t size, std::size_t& done, Step step) {
  while (done < size) {
    const ssize_t n = step(done);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

const TFileReadCalls& SystemFileReadCalls() { return kSystemCalls; }

const TFileReadCalls* SetFileReadCalls(const TFileReadCalls* calls) {
  const TFileReadCalls* before = sys;
  sys = calls ? calls : &kSystemCalls;
  return before;
}

TFileReader::~TFileReader() { Close(); }

void TFileReader::Close() {
  if (own_ && fd_ >= 0) sys->Close(fd_);
  fd_ = -1;
  own_ = folder_ = false;
  size_ = 0;
}

int TFileReader::Open(const std::string& path, TKind kind) {
  Close();
  const bool regularOnly = kind == TKind::RegularOnly;
  errno = 0;
  const int fd = sys->Open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
  if (fd < 0) return LastError();
  struct stat st {};
  const bool known = sys->Fstat(fd, &st) == 0;
  if (regularOnly) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (!known || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      sys->Close(fd);
      return ENOENT;
    }
  }
  fd_ = fd;
  own_ = true;
  folder_ = known && S_ISDIR(st.st_mode);
  size_ = known && S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  return 0;
}

void TFileReader::UseStandardInput() {
  Close();
  fd_ = 0;
  struct stat st {};
  if (sys->Fstat(fd_, &st) == 0) {
    folder_ = S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode) && st.st_size > 0) size_ = static_cast<std::size_t>(st.st_size);
  }
}

int TFileReader::Read(char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (fd_ < 0) return EBADF;
  return MoveAll(size, got, [&](std::size_t done) { return sys->Read(fd_, buffer + done, size - done); });
}

int TFileReader::ReadAt(char* buffer, std::size_t size, std::size_t offset, std::size_t& got) {
  got = 0;
  if (fd_ < 0) return EBADF;
  if (offset > static_cast<std::size_t>(std::numeric_limits<off_t>::max()) - size) return EOVERFLOW;
  return MoveAll(size, got, [&](std::size_t done) {
    return sys->ReadAt(fd_, buffer + done, size - done, static_cast<off_t>(offset + done));
  });
}

int TFileReader::ReadAll(std::string& out) {
  constexpr std::size_t kPiece = 1 << 16;
  std::size_t used = out.size();
  if (size_ > 0) {
    // The file's size is known: read that much into room of that size, then
    // make sure the file has ended with a read into a small buffer, so that
    // the string grows (and doubles its room) only for a file that grew.
    out.resize(used + size_);
    std::size_t got = 0;
    const int error = Read(out.data() + used, size_, got);
    used += got;
    out.resize(used);
    if (error != 0 || got < size_) return error;
    char probe[512];
    if (const int failed = Read(probe, sizeof probe, got)) return failed;
    if (got == 0) return 0;
    out.append(probe, got);
    used += got;
  }
  for (;;) {
    if (out.size() - used < kPiece) out.resize(std::max(out.capacity(), used + kPiece));
    std::size_t got = 0;
    const int error = Read(out.data() + used, out.size() - used, got);
    used += got;
    if (error != 0) {
      out.resize(used);
      return error;
    }
    if (used < out.size()) break;
  }
  out.resize(used);
  return 0;
}

bool TFileReader::MapInto(TFileMapping& mapping) {
  mapping.Close();
  if (fd_ < 0 || size_ == 0) return false;
  // The file stays open with the mapping, so that Changed can ask its length.
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return false;
  void* p = sys->Map(size_, fd_);
  const int slot = p == MAP_FAILED ? -1 : TakeEntry(static_cast<const char*>(p), size_);
  if (slot < 0) {
    if (p != MAP_FAILED) ::munmap(p, size_);
    ::close(fd);
    return false;
  }
  mapping.bytes_ = static_cast<const char*>(p);
  mapping.size_ = size_;
  mapping.fd_ = fd;
  mapping.slot_ = slot;
  return true;
}

TFileMapping::~TFileMapping() { Close(); }

TFileMapping::TFileMapping(TFileMapping&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      fd_(std::exchange(other.fd_, -1)),
      slot_(std::exchange(other.slot_, -1)) {}

TFileMapping& TFileMapping::operator=(TFileMapping&& other) noexcept {
  if (this != &other) {
    Close();
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
    fd_ = std::exchange(other.fd_, -1);
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

bool TFileMapping::Changed() const {
  if (!bytes_) return false;
  if (mapped[slot_].Lost.load(std::memory_order_relaxed)) return true;
  struct stat st {};
  return sys->Fstat(fd_, &st) != 0 || st.st_size < 0 || static_cast<std::size_t>(st.st_size) < size_;
}

void TFileMapping::Release(std::size_t from, std::size_t to) const {
  if (!bytes_ || to > size_ || from >= to) return;
  // Read-only pages of a file: they are read again from it when touched.
  LetGoOfPages(const_cast<char*>(bytes_) + from, to - from);
}

void TFileMapping::Close() {
  if (slot_ >= 0) FreeEntry(slot_);
  if (bytes_) ::munmap(const_cast<char*>(bytes_), size_);
  if (fd_ >= 0) ::close(fd_);
  bytes_ = nullptr;
  size_ = 0;
  fd_ = slot_ = -1;
}

int WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  const int error = MoveAll(bytes.size(), done,
                            [&](std::size_t from) { return ::write(fd, bytes.data() + from, bytes.size() - from); });
  // A write that takes nothing leaves the rest unwritten.
  return error != 0 ? error : done < bytes.size() ? EIO : 0;
}
