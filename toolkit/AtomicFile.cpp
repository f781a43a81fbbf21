#include "toolkit/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "toolkit/Paths.h"

namespace {

int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SystemRenameNoReplace(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// An open file is named through /proc, the one way to name a file that has
// no name without privileges.
int SystemLinkOpenFile(int fd, const char* to) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

constexpr TAtomicFileCalls kSystemCalls = {SystemOpen, ::write,           ::fsync,  ::close,
                                           ::fchmod,   ::fchown,          ::rename, SystemRenameNoReplace,
                                           ::link,     SystemLinkOpenFile};
const TAtomicFileCalls* sys = &kSystemCalls;

// The new file of the save in progress, for RemovePendingAtomicFile. The
// state tells a signal handler whether the path may be read: it is only
// written while the state is kBusy.
constexpr int kFree = 0, kBusy = 1, kSet = 2;
std::atomic<int> pendingState{kFree};
char pendingPath[PATH_MAX];
static_assert(std::atomic<int>::is_always_lock_free);

// SIGINT, SIGTERM and SIGHUP held back while a block runs, so that a handler
// never sees a new file that is not yet registered.
class TSignalsHeld {
 public:
  TSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &held, &old_);
  }
  ~TSignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_{};
};

// True when the path is now the registered one.
bool RegisterPending(const std::string& path) {
  if (path.size() >= sizeof pendingPath) return false;
  int expected = kFree;
  if (!pendingState.compare_exchange_strong(expected, kBusy)) return false;  // another save holds it
  std::memcpy(pendingPath, path.c_str(), path.size() + 1);
  pendingState.store(kSet);
  return true;
}

void UnregisterPending(const std::string& path) {
  int expected = kSet;
  if (path.size() < sizeof pendingPath && std::strcmp(pendingPath, path.c_str()) == 0 &&
      pendingState.compare_exchange_strong(expected, kBusy))
    pendingState.store(kFree);
}

// The mode a new file gets: 0666 less the umask. The umask is read from
// /proc, since setting it to learn it would change it for other threads.
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) != 0) continue;
    mode_t mask = 0;
    std::size_t digits = 0;
    for (const char c : line.substr(6)) {
      if (c >= '0' && c <= '7') {
        mask = static_cast<mode_t>(mask * 8 + static_cast<mode_t>(c - '0'));
        ++digits;
      } else if (c != ' ' && c != '\t') {
        break;
      }
    }
    if (digits > 0) return 0666 & ~mask;
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

// The longest file name the folder takes.
std::size_t NameMax(const std::string& folder) {
  const long max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return max > 0 ? static_cast<std::size_t>(max) : NAME_MAX;
}

// The base name cut to at most size bytes, not in the middle of a UTF-8
// character.
std::string Shortened(const std::string& base, std::size_t size) {
  if (base.size() <= size) return base;
  std::size_t cut = size;
  while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
  return base.substr(0, cut);
}

// A temporary name beside the file at path: its base name, cut to fit the
// folder's longest name, and ".tmpPID-N" with N new at every call.
int TempName(const std::string& path, std::string& name) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = ExtractFilePath(path);
  const std::string base = path.substr(folder.size());
  const std::string suffix = ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  const std::size_t nameMax = NameMax(folder);
  if (suffix.size() >= nameMax) return ENAMETOOLONG;
  name = folder + Shortened(base, nameMax - suffix.size()) + suffix;
  return 0;
}

// Whether a new file may be made without a name: only where it can be named
// afterwards.
bool CanNameOpenFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

int SyncFolder(const std::string& folder) {
  const int fd = sys->Open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  int error = sys->Fsync(fd) == 0 ? 0 : errno;
  if (error == EINVAL) error = 0;  // a file system that has nothing to sync
  sys->Close(fd);
  return error;
}

// Puts from in to's place only when nothing stands there. renameat2 does it
// in one step; where the file system does not have it, a second name and the
// removal of the first do it too, since link() never replaces.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (sys->RenameNoReplace(from.c_str(), to.c_str()) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (sys->Link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

const TAtomicFileCalls& SystemAtomicFileCalls() { return kSystemCalls; }

const TAtomicFileCalls* SetAtomicFileCalls(const TAtomicFileCalls* calls) {
  const TAtomicFileCalls* before = sys;
  sys = calls ? calls : &kSystemCalls;
  return before;
}

int FollowLinks(const std::string& path, std::string& finalPath) {
  std::string current = path;
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      finalPath = current;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      finalPath = current;
      return 0;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= link.size()) return ENAMETOOLONG;  // grew since the lstat
    link.resize(static_cast<std::size_t>(n));
    if (link.empty()) return ENOENT;
    current = link.front() == '/' ? link : ExtractFilePath(current) + link;
  }
  return ELOOP;
}

void RemovePendingAtomicFile() noexcept {
  if (pendingState.load() == kSet) ::unlink(pendingPath);
}

TAtomicFile::TAtomicFile(std::string target) : target_(std::move(target)) {}

TAtomicFile::~TAtomicFile() {
  if (fd_ >= 0) sys->Close(fd_);
  if (!committed_) RemoveTemp();
}

void TAtomicFile::RemoveTemp() {
  if (temp_.empty()) return;
  TSignalsHeld held;
  ::unlink(temp_.c_str());
  UnregisterPending(temp_);
  temp_.clear();
}

int TAtomicFile::Create() {
  if (const int error = FollowLinks(target_, final_)) return error;
  // What the path names, through every link, /proc's included: only a
  // regular file is replaced, since the rename would put a regular file in
  // the place of a folder, a device or a pipe (a name like /dev/stdout).
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists && !S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
  if (exists) {
    // The name the links lead to must be that file itself: a link of /proc
    // to a file that has gone, or that another mount holds, names another.
    struct stat named {};
    if (::lstat(final_.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_dev != old.st_dev ||
        named.st_ino != old.st_ino)
      return EINVAL;
    if (::access(final_.c_str(), W_OK) != 0) return errno;
  }
  const mode_t mode = exists ? (old.st_mode & 07777) : NewFileMode();

  const std::string folder = ExtractFilePath(final_);
  if (CanNameOpenFiles()) {
    const int fd = sys->Open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fd_ = fd;
      unnamed_ = true;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      // Any other failure is the folder's, which a named file meets too.
      return errno;
    }
  }
  if (!unnamed_) {
    if (const int error = CreateNamed()) return error;
  }
  // The new file takes the old one's place, so it takes its owner, group
  // and mode too, before it holds a byte: the owner first, since a change
  // of owner clears the set-user-ID and set-group-ID bits. Another
  // process's owner or a group the process is not in cannot be given.
  if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
      sys->Fchown(fd_, old.st_uid, old.st_gid) != 0) {
    if (errno != EPERM) return errno;
    if (sys->Fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM) return errno;
  }
  if (sys->Fchmod(fd_, mode) != 0) return errno;
  return 0;
}

// The new file under a temporary name, where the file system makes no
// file without one.
int TAtomicFile::CreateNamed() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name;
    if (const int error = TempName(final_, name)) return error;
    TSignalsHeld held;
    const int fd = sys->Open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    RegisterPending(name);
    fd_ = fd;
    temp_ = std::move(name);
    return 0;
  }
  return EEXIST;
}

// Names the whole new file: the target's own name when it may not replace
// what stands there (EEXIST when something does, the file left unnamed),
// else a temporary name for the rename.
int TAtomicFile::LinkUnnamed(bool replace) {
  if (!replace) return sys->LinkOpenFile(fd_, final_.c_str()) == 0 ? 0 : errno;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name;
    if (const int error = TempName(final_, name)) return error;
    TSignalsHeld held;
    if (sys->LinkOpenFile(fd_, name.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    RegisterPending(name);
    temp_ = std::move(name);
    return 0;
  }
  return EEXIST;
}

int TAtomicFile::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  while (!bytes.empty()) {
    const ssize_t n = sys->Write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int TAtomicFile::Commit(TCommitStep& failedStep, bool replace) {
  failedStep = TCommitStep::Close;
  if (committed_ || (temp_.empty() && !unnamed_)) return EBADF;
  if (fd_ >= 0) {
    int error = sys->Fsync(fd_) == 0 ? 0 : errno;
    if (error == EINVAL || error == EROFS) error = 0;  // files that cannot be synced
    if (error != 0) {
      // An unnamed file stays open, the one way to it; it goes with the
      // object.
      if (!unnamed_) {
        sys->Close(fd_);
        fd_ = -1;
      }
      return error;
    }
  }
  // An unnamed file is named before it is closed, since it cannot be
  // reached once closed: at the target itself when nothing may stand there,
  // which puts it in place.
  bool placed = false;
  if (unnamed_) {
    failedStep = TCommitStep::Rename;
    if (const int error = LinkUnnamed(replace)) return error;
    unnamed_ = false;
    placed = !replace;
  }
  if (fd_ >= 0) {
    failedStep = TCommitStep::Close;
    const int error = sys->Close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    if (error != 0) {
      if (placed) ::unlink(final_.c_str());
      return error;
    }
  }
  failedStep = TCommitStep::Rename;
  if (!placed) {
    if (replace) {
      if (sys->Rename(temp_.c_str(), final_.c_str()) != 0) return errno;
    } else if (const int error = RenameNoReplace(temp_, final_)) {
      return error;
    }
  }
  committed_ = true;
  {
    TSignalsHeld held;
    UnregisterPending(temp_);
  }
  failedStep = TCommitStep::SyncFolder;
  if (const int error = SyncFolder(ExtractFilePath(final_))) return error;
  failedStep = TCommitStep::None;
  return 0;
}
