// Saves through the one save path (TAtomicFile, directly or through a
// "Dic.ini" write) while the file system fails as a disk can: each system
// call the save makes may be cut short (a write of fewer bytes), interrupted
// (EINTR at byte k), or fail (a full disk, an I/O error, a folder that cannot
// be synced, a rename refused, no renameat2 so that link and unlink stand in).
// A few saves run one after another on one folder, over a file that is
// there or not, named directly or through a symbolic link.
//
// Properties, after every save: the file is byte for byte the old one or the
// new one, never anything else; a save reported as done left the new one,
// with the old file's mode; one that failed before the rename left the old
// one; no temporary file remains in the folder, a link stays a link, and no
// file descriptor is left open.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "support/TempDir.h"
#include "toolkit/AtomicFile.h"
#include "toolkit/Errors.h"
#include "toolkit/IniFile.h"

namespace {

// What the next system calls do, one byte of the input each: most bytes let
// the call through; the others make it fail, or make a write short.
struct TFaultPlan {
  std::string Bytes;
  std::size_t At = 0;
  bool Active = false;
  uint8_t Next() { return Active && At < Bytes.size() ? static_cast<uint8_t>(Bytes[At++]) : 0; }
} plan;

// The failure a byte picks, when it picks one.
std::optional<int> Failure(uint8_t b) {
  static const int kErrors[] = {EIO, ENOSPC, EINTR, EDQUOT, EROFS, EINVAL, ENOSYS, EACCES};
  if (b < 0xE0) return std::nullopt;
  return kErrors[b & 7];
}

int Fail(int error) {
  errno = error;
  return -1;
}

const TAtomicFileCalls& System() { return SystemAtomicFileCalls(); }

int FaultyOpen(const char* path, int flags, mode_t mode) {
  if (const auto e = Failure(plan.Next())) return Fail(*e == EINVAL ? EEXIST : *e);
  return System().Open(path, flags, mode);
}

ssize_t FaultyWrite(int fd, const void* bytes, std::size_t size) {
  const uint8_t b = plan.Next();
  switch (b >> 6) {
    case 1:  // a short write of 1 to 64 bytes
      return System().Write(fd, bytes, std::min<std::size_t>(size, (b & 0x3F) + 1u));
    case 2:  // interrupted before a byte went
      return Fail(EINTR);
    case 3: {  // the disk full or failing, after some bytes went or none
      static const int kErrors[] = {ENOSPC, EIO, EDQUOT, EFBIG};
      if (b & 4) {
        const ssize_t n = System().Write(fd, bytes, std::min<std::size_t>(size, (b >> 3 & 7) + 1u));
        if (n > 0 && static_cast<std::size_t>(n) < size) return n;
      }
      return Fail(kErrors[b & 3]);
    }
    default: return System().Write(fd, bytes, size);
  }
}

int FaultyFsync(int fd) {
  if (const auto e = Failure(plan.Next())) return Fail(*e);
  return System().Fsync(fd);
}

// close gives the descriptor back even when it reports a failure.
int FaultyClose(int fd) {
  const auto e = Failure(plan.Next());
  const int result = System().Close(fd);
  return e ? Fail(*e) : result;
}

int FaultyFchmod(int fd, mode_t mode) {
  if (const auto e = Failure(plan.Next())) return Fail(*e);
  return System().Fchmod(fd, mode);
}

int FaultyFchown(int fd, uid_t owner, gid_t group) {
  if (const auto e = Failure(plan.Next())) return Fail(*e == EINVAL ? EPERM : *e);
  return System().Fchown(fd, owner, group);
}

int FaultyRename(const char* from, const char* to) {
  if (const auto e = Failure(plan.Next())) return Fail(*e);
  return System().Rename(from, to);
}

int FaultyRenameNoReplace(const char* from, const char* to) {
  if (const auto e = Failure(plan.Next())) return Fail(*e);
  return System().RenameNoReplace(from, to);
}

int FaultyLink(const char* from, const char* to) {
  if (const auto e = Failure(plan.Next())) return Fail(*e);
  return System().Link(from, to);
}

int FaultyLinkOpenFile(int fd, const char* to) {
  if (const auto e = Failure(plan.Next())) return Fail(*e);
  return System().LinkOpenFile(fd, to);
}

const TAtomicFileCalls kFaultyCalls = {FaultyOpen,   FaultyWrite,       FaultyFsync,  FaultyClose,
                                       FaultyFchmod, FaultyFchown,      FaultyRename, FaultyRenameNoReplace,
                                       FaultyLink,   FaultyLinkOpenFile};

// Every name in the folder but "." and "..".
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

std::size_t OpenDescriptors() { return Names("/proc/self/fd").size(); }

std::optional<std::string> Content(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return ReadFile(path);
}

void Clear(const std::string& folder) {
  for (const std::string& name : Names(folder)) ::unlink((folder + "/" + name).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const TempDir dir(ScratchParent());
  static const TempDir model(ScratchParent());
  const std::string folder = dir.Path("");
  const std::string real = dir.Path("target.dic");
  const std::string link = dir.Path("link.dic");
  Clear(folder);
  Clear(model.Path(""));

  TFuzzInput in(data, size);
  const uint8_t setup = in.Byte();
  // Through a link, relative to the link's folder.
  const bool viaLink = setup & 1;
  if (viaLink) FUZZ_CHECK(::symlink("target.dic", link.c_str()) == 0);
  const std::string named = viaLink ? link : real;
  if (setup & 4) {
    WriteFile(real, in.String(64));
    FUZZ_CHECK(::chmod(real.c_str(), (setup & 2) ? 0640 : 0600) == 0);
  }
  plan.Bytes = in.String(255);
  plan.At = 0;
  const std::size_t descriptors = OpenDescriptors();

  for (int save = 0; save < 4 && !in.Empty(); ++save) {
    const uint8_t how = in.Byte();
    const std::optional<std::string> old = Content(real);
    struct stat oldStat {};
    const mode_t oldMode = ::stat(real.c_str(), &oldStat) == 0 ? oldStat.st_mode & 07777 : 0;
    std::string fresh;
    bool done = false, newInPlace = false, eitherOnFailure = false;
    if (how & 1) {
      // A "Dic.ini" write, and the file it gives without faults, made in the
      // model folder from the same old file.
      const std::string key = (how & 2) ? "Large Dictionary" : in.String(8);
      const std::string value = in.String(40);
      const std::string copy = model.Path("Dic.ini");
      ::unlink(copy.c_str());
      if (old) WriteFile(copy, *old);
      try {
        TIniFile(copy).WriteString("Files", key, value);
      } catch (const EIniFileError&) {
        continue;  // a value that a line cannot carry: the fault-free write refuses it too
      }
      fresh = ReadFile(copy);
      plan.Active = true;
      try {
        TIniFile(named).WriteString("Files", key, value);
        done = true;
      } catch (const EIniFileError& e) {
        FUZZ_CHECK(std::string(e.what()) == "Unable to write to " + named);
      }
      plan.Active = false;
      newInPlace = done;
      // A failed folder sync is reported though the new file is in place;
      // the write does not say which step failed.
      eitherOnFailure = true;
    } else {
      // The save's own steps: the bytes in a few pieces, a rename that may
      // refuse to replace, and again with replace after EEXIST.
      fresh = in.String(200);
      const bool replace = how & 2;
      plan.Active = true;
      {
        TAtomicFile file(named);
        TAtomicFile::TCommitStep step = TAtomicFile::TCommitStep::None;
        int error = file.Create();
        for (std::size_t at = 0, piece = (how >> 2 & 7) + 1; error == 0 && at < fresh.size(); at += piece * 16)
          error = file.Write(std::string_view(fresh).substr(at, piece * 16));
        if (error == 0) {
          error = file.Commit(step, replace);
          if (error == EEXIST && step == TAtomicFile::TCommitStep::Rename && !replace) {
            FUZZ_CHECK(Content(real) == old);
            if (how & 32) error = file.Commit(step, true);
          }
          if (error == 0) FUZZ_CHECK(step == TAtomicFile::TCommitStep::None);
          newInPlace = error == 0 || step == TAtomicFile::TCommitStep::SyncFolder;
        }
        done = error == 0;
        FUZZ_CHECK(file.FinalTarget() == real);
      }
      plan.Active = false;
    }

    const std::optional<std::string> now = Content(real);
    if (newInPlace) {
      FUZZ_CHECK(now == fresh);
    } else if (eitherOnFailure) {
      FUZZ_CHECK(!done);
      FUZZ_CHECK(now == old || now == fresh);
    } else {
      FUZZ_CHECK(!done);
      FUZZ_CHECK(now == old);
    }
    if (done && old) {
      struct stat st {};
      FUZZ_CHECK(::stat(real.c_str(), &st) == 0 && (st.st_mode & 07777) == oldMode);
    }
    // Nothing but the file and the link.
    for (const std::string& name : Names(folder)) FUZZ_CHECK(name == "target.dic" || (viaLink && name == "link.dic"));
    if (viaLink) {
      struct stat st {};
      FUZZ_CHECK(::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    }
    FUZZ_CHECK(OpenDescriptors() == descriptors);
  }
  return 0;
}

// The calls put in place once, before the first input.
namespace {
const bool installed = (SetAtomicFileCalls(&kFaultyCalls), true);
}
