#include "cli/Passage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "toolkit/Errors.h"
#include "toolkit/Text.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads fd to its end. A regular file's size is known up front, so its bytes
// arrive in one piece without copying as the string grows.
std::string ReadAll(int fd, const std::string& name) {
  std::string bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw std::runtime_error(CannotOpenFileMessage(name, EISDIR));
    if (S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
  }
  std::size_t used = 0;
  for (;;) {
    if (bytes.size() - used < 65536) bytes.resize(std::max<std::size_t>(bytes.capacity(), used + 65536));
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      throw std::runtime_error("Cannot read " + name + ". " + std::strerror(error));
    }
    used += static_cast<std::size_t>(n);
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace

std::string ReadInput(const std::string& path) {
  if (path.empty() || path == "-") return ReadAll(0, "standard input");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(CannotOpenFileMessage(path, errno));
  try {
    std::string bytes = ReadAll(fd, path);
    ::close(fd);
    return bytes;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

TInput TInput::Open(const std::string& path) {
  TInput input;
  if (path.empty() || path == "-") {
    input.read_ = ReadAll(0, "standard input");
    return input;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(CannotOpenFileMessage(path, errno));
  try {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      const auto size = static_cast<std::size_t>(st.st_size);
      void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        ::close(fd);
        input.mapped_ = static_cast<const char*>(p);
        input.mappedSize_ = size;
        return input;
      }
    }
    input.read_ = ReadAll(fd, path);
    ::close(fd);
    return input;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

TInput::~TInput() { Close(); }

TInput::TInput(TInput&& other) noexcept
    : mapped_(std::exchange(other.mapped_, nullptr)),
      mappedSize_(std::exchange(other.mappedSize_, 0)),
      read_(std::move(other.read_)) {}

TInput& TInput::operator=(TInput&& other) noexcept {
  if (this != &other) {
    Close();
    mapped_ = std::exchange(other.mapped_, nullptr);
    mappedSize_ = std::exchange(other.mappedSize_, 0);
    read_ = std::move(other.read_);
  }
  return *this;
}

void TInput::Release(std::size_t from, std::size_t to) const {
  if (!mapped_ || to > mappedSize_ || from >= to) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<std::uintptr_t>(mapped_);
  const std::uintptr_t first = (base + from + page - 1) / page * page;
  const std::uintptr_t last = (base + to) / page * page;
  if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void TInput::Close() {
  if (mapped_) ::munmap(const_cast<char*>(mapped_), mappedSize_);
  mapped_ = nullptr;
  mappedSize_ = 0;
  std::string().swap(read_);
}

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  return bytes;
}

std::string ToAnsi(std::string_view bytes, bool& wasUtf8) {
  std::string text;
  wasUtf8 = Utf8ToAnsi(bytes, text);
  if (!wasUtf8) text.assign(bytes);
  return text;
}

TLineMap::TLineMap(std::string_view text, std::string_view source, bool wasUtf8) {
  lineStarts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      lineStarts_.push_back(i + 1);
  }
  if (!wasUtf8) return;

  // Convert the source again one code point at a time, to see which ones
  // became more than one byte. ASCII stays one byte; the source is valid
  // UTF-8, so every lead byte tells its sequence's length.
  std::size_t offset = 0;
  std::size_t extra = 0;
  std::string piece;
  for (std::size_t i = 0; i < source.size();) {
    const auto b = static_cast<unsigned char>(source[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::size_t bytes = 1;
    if (length > 1 && Utf8ToAnsi(source.substr(i, length), piece)) bytes = piece.size();
    if (bytes > 1) {
      extra += bytes - 1;
      wide_.push_back({offset, extra});
    }
    offset += bytes;
    i += length;
  }
  if (offset != text.size()) throw std::logic_error("line map: passage and source disagree");
}

std::size_t TLineMap::ExtraBefore(std::size_t offset) const {
  // The last wide character that begins before offset.
  auto it = std::partition_point(wide_.begin(), wide_.end(), [&](const TWide& w) { return w.Offset < offset; });
  if (it == wide_.begin()) return 0;
  --it;
  const std::size_t before = it == wide_.begin() ? 0 : std::prev(it)->ExtraThrough;
  const std::size_t own = it->ExtraThrough - before;
  // Its extra bytes are the ones after its first; those before offset count.
  return before + std::min(own, offset - it->Offset - 1);
}

TTextPosition TLineMap::Locate(std::size_t offset) const {
  const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  const std::size_t start = *std::prev(next);
  const auto line = static_cast<std::size_t>(next - lineStarts_.begin());
  return {line, offset - start - (ExtraBefore(offset) - ExtraBefore(start)) + 1};
}
