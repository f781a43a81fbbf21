#include "toolkit/Files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace {

int LastError() { return errno != 0 ? errno : EIO; }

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

TFileReader::~TFileReader() { Close(); }

void TFileReader::Close() {
  if (own_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  own_ = folder_ = false;
  size_ = 0;
}

int TFileReader::Open(const std::string& path, TKind kind) {
  Close();
  const bool regularOnly = kind == TKind::RegularOnly;
  errno = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
  if (fd < 0) return LastError();
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  if (regularOnly) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (!known || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      ::close(fd);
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
  if (::fstat(fd_, &st) == 0) {
    folder_ = S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode) && st.st_size > 0) size_ = static_cast<std::size_t>(st.st_size);
  }
}

int TFileReader::Read(char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (fd_ < 0) return EBADF;
  return MoveAll(size, got, [&](std::size_t done) { return ::read(fd_, buffer + done, size - done); });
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
  void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
  if (p == MAP_FAILED) return false;
  mapping.bytes_ = static_cast<const char*>(p);
  mapping.size_ = size_;
  return true;
}

TFileMapping::~TFileMapping() { Close(); }

TFileMapping::TFileMapping(TFileMapping&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

TFileMapping& TFileMapping::operator=(TFileMapping&& other) noexcept {
  if (this != &other) {
    Close();
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void TFileMapping::Release(std::size_t from, std::size_t to) const {
  if (!bytes_ || to > size_ || from >= to) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<std::uintptr_t>(bytes_);
  const std::uintptr_t first = (base + from + page - 1) / page * page;
  const std::uintptr_t last = (base + to) / page * page;
  // Read-only pages of a file: they are read again from it when touched.
  if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void TFileMapping::Close() {
  if (bytes_) ::munmap(const_cast<char*>(bytes_), size_);
  bytes_ = nullptr;
  size_ = 0;
}

int WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  const int error = MoveAll(bytes.size(), done, [&](std::size_t from) {
    return ::write(fd, bytes.data() + from, bytes.size() - from);
  });
  // A write that takes nothing leaves the rest unwritten.
  return error != 0 ? error : done < bytes.size() ? EIO : 0;
}
