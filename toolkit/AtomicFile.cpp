#include "toolkit/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

TAtomicFile::TAtomicFile(std::string target) : target_(std::move(target)) {}

TAtomicFile::~TAtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

int TAtomicFile::Create() {
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  // Only a regular file is replaced: the rename would put a regular file in
  // the place of a folder, a device or a pipe (a name like /dev/stdout).
  if (exists && !S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
  if (exists && ::access(target_.c_str(), W_OK) != 0) return errno;
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target_ + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    fd_ = fd;
    temp_ = std::move(name);
    // The new file takes the place of the old one, so it takes its mode too.
    if (exists) ::fchmod(fd_, old.st_mode & 07777);
    return 0;
  }
  return EEXIST;
}

int TAtomicFile::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int TAtomicFile::Commit(TCommitStep& failedStep) {
  failedStep = TCommitStep::Close;
  if (fd_ < 0) return EBADF;
  int error = ::fsync(fd_) == 0 ? 0 : errno;
  if (error == EINVAL || error == EROFS) error = 0;  // files that cannot be synced
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error != 0) return error;
  failedStep = TCommitStep::Rename;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return errno;
  committed_ = true;
  failedStep = TCommitStep::None;
  return 0;
}
