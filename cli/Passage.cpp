#include "cli/Passage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <stdexcept>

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

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  return bytes;
}

std::string ToAnsi(std::string_view bytes, bool& wasUtf8) {
  return TAnsiText::FromUtf8OrBytes(bytes, wasUtf8).TakeBytes();
}

TLineMap::TLineMap(TAnsiText text) : text_(std::move(text)) {
  const std::string& bytes = text_.Bytes();
  lineStarts_.push_back(0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
      lineStarts_.push_back(i + 1);
  }
}

TTextPosition TLineMap::Locate(std::size_t offset) const {
  const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  const std::size_t start = *std::prev(next);
  const auto line = static_cast<std::size_t>(next - lineStarts_.begin());
  // A line begins after a one-byte line break, so at a character of its own.
  return {line, text_.PlaceOf(offset).Start - text_.PlaceOf(start).Start + 1};
}
