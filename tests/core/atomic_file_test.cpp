// The one save path: links followed to their file, a target that is not a
// regular file refused, the old file's mode and owner kept, names within the
// folder's limit, placement without replacing, and the temporary file gone
// when the program ends by a signal.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <utility>

#include "UDict/UDict.h"
#include "support/Child.h"
#include "support/DicHelpers.h"
#include "support/TempDir.h"
#include "toolkit/AtomicFile.h"
#include "toolkit/Errors.h"
#include "toolkit/IniFile.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool IsLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }

struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// Writes bytes through the save path; 0 or the errno value of the failure.
int Save(const std::string& target, const std::string& bytes, bool replace = true) {
  TAtomicFile file(target);
  TAtomicFile::TCommitStep step;
  if (const int error = file.Create()) return error;
  if (const int error = file.Write(bytes)) return error;
  return file.Commit(step, replace);
}

class SavePath : public DicTest {};

TEST_F(SavePath, ALinkIsFollowedToItsFileAndStaysALink) {
  // A chain of relative links through another folder: each is read from the
  // folder of the link itself, not the current one.
  fs::create_directory(dir.Path("sub"));
  WriteFile(dir.Path("real.dic"), "old");
  fs::create_symlink("../real.dic", dir.Path("sub/inner"));
  fs::create_symlink("sub/inner", dir.Path("link.dic"));
  LoadBytes("ant bee");
  dic.SaveDicFile(dir.Path("link.dic"));  // "Overwrite?" answered by the fake: No
  EXPECT_EQ(ReadFile(dir.Path("real.dic")), "old");
  ui.AnswerNext(TModalResult::Yes);
  dic.SaveDicFile(dir.Path("link.dic"));
  EXPECT_EQ(ReadFile(dir.Path("real.dic")), "\200ant\r\n\200bee\r\n");
  EXPECT_TRUE(IsLink(dir.Path("link.dic")));
  EXPECT_TRUE(IsLink(dir.Path("sub/inner")));
  EXPECT_THAT(FilesIn(dir.Path("")), ElementsAre("link.dic", "real.dic", "sub", "words.dic"));
  EXPECT_THAT(FilesIn(dir.Path("sub")), ElementsAre("inner"));

  // A link whose file does not exist yet: the file is made where it points.
  fs::create_symlink("sub/new.txt", dir.Path("dangling.txt"));
  dic.SaveDicFile(dir.Path("dangling.txt"));
  EXPECT_TRUE(IsLink(dir.Path("dangling.txt")));
  EXPECT_EQ(ReadFile(dir.Path("sub/new.txt")), "ant\r\nbee\r\n");

  // "Dic.ini" through a link likewise.
  WriteFile(dir.Path("sub/settings"), "[Files]\r\nLarge Dictionary=x\r\n");
  fs::create_symlink("sub/settings", dir.Path("Dic.ini"));
  TIniFile(dir.Path("Dic.ini")).WriteString("Files", "Large Dictionary", "y");
  EXPECT_TRUE(IsLink(dir.Path("Dic.ini")));
  EXPECT_EQ(ReadFile(dir.Path("sub/settings")), "[Files]\r\nLarge Dictionary=y\r\n");

  // A loop of links is refused.
  fs::create_symlink("loop2", dir.Path("loop1"));
  fs::create_symlink("loop1", dir.Path("loop2"));
  EXPECT_EQ(Save(dir.Path("loop1"), "x"), ELOOP);
}

// A file that appears under the name while a dictionary is saved to it, the
// name having been free when the save began: the window asks before it is
// overwritten, and a No leaves it as it came.
namespace appearing {

// Theirs, written under the target's name at the moment the save's new file
// gets its name: at its creation when it has one from the start, when it is
// linked when it has none until it is whole.
std::string target;
bool named = false;
bool written = false;

void WriteTheirs() {
  if (!std::exchange(written, true)) WriteFile(target, "theirs");
}
int Open(const char* path, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE && named) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int fd = SystemAtomicFileCalls().Open(path, flags, mode);
  if (fd >= 0 && (flags & O_CREAT) && std::string(path).starts_with(target + ".tmp")) WriteTheirs();
  return fd;
}
int LinkOpenFile(int fd, const char* to) {
  WriteTheirs();
  return SystemAtomicFileCalls().LinkOpenFile(fd, to);
}

}  // namespace appearing

TEST_F(SavePath, AFileThatAppearsDuringTheSaveIsOverwrittenOnlyOnYes) {
  LoadBytes("ant bee cat");
  TAtomicFileCalls calls = SystemAtomicFileCalls();
  calls.Open = appearing::Open;
  calls.LinkOpenFile = appearing::LinkOpenFile;
  const TAtomicFileCalls* before = SetAtomicFileCalls(&calls);
  appearing::target = dir.Path("out.txt");
  for (const bool named : {false, true}) {
    for (const TModalResult answer : {TModalResult::No, TModalResult::Yes}) {
      SCOPED_TRACE(named ? "named from the start" : "unnamed until whole");
      fs::remove(appearing::target);
      appearing::named = named;
      appearing::written = false;
      ui.questions.clear();
      ui.AnswerNext(answer);
      dic.Modified = true;
      dic.SaveDicFile(appearing::target);
      ASSERT_EQ(ui.questions.size(), 1u);
      EXPECT_EQ(ui.questions[0].text, "Overwrite " + appearing::target + "?");
      if (answer == TModalResult::No) {
        EXPECT_EQ(ReadFile(appearing::target), "theirs");
        EXPECT_TRUE(dic.Modified);
      } else {
        EXPECT_EQ(ReadFile(appearing::target), "ant\r\nbee\r\ncat\r\n");
        EXPECT_FALSE(dic.Modified);
      }
      EXPECT_THAT(FilesIn(dir.Path("")), ElementsAre("out.txt", "words.dic"));
    }
  }
  SetAtomicFileCalls(before);
}

// The devices are the test's own (the null device's numbers, made in the
// test's folder), so that a fault here cannot replace the system's.
TEST_F(SavePath, ATargetThatIsNoRegularFileIsRefusedAndLeftAlone) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const std::string pipeLink = "/proc/self/fd/" + std::to_string(pipeEnds[1]);
  const std::string device = dir.Path("null");
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    ASSERT_EQ(::mkfifo(device.c_str(), 0666), 0);
  }
  fs::create_symlink("null", dir.Path("null.dic"));
  fs::create_symlink(pipeLink, dir.Path("pipe.dic"));
  LoadBytes("ant");
  for (const char* name : {"null.dic", "pipe.dic"}) {
    ui.AnswerNext(TModalResult::Yes);
    try {
      dic.SaveDicFile(dir.Path(name));
      ADD_FAILURE() << "saved " << name;
    } catch (const EStreamError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + dir.Path(name) + "\". Invalid argument");
    }
    EXPECT_TRUE(IsLink(dir.Path(name)));
  }
  // Standard output on a pipe, as "> f" or "| cmd" would give it.
  EXPECT_EQ(Save(pipeLink, "x"), EINVAL);
  EXPECT_EQ(Save(device, "x"), EINVAL);
  EXPECT_FALSE(fs::is_regular_file(device));
  EXPECT_THAT(FilesIn(dir.Path("")), ElementsAre("null", "null.dic", "pipe.dic", "words.dic"));
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);

  // A /proc link to a regular file that has gone names no file to replace.
  const std::string gone = dir.Path("gone.dic");
  WriteFile(gone, "old");
  const int fd = ::open(gone.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  fs::remove(gone);
  EXPECT_EQ(Save("/proc/self/fd/" + std::to_string(fd), "x"), EINVAL);
  EXPECT_FALSE(fs::exists(gone));
  ::close(fd);
}

TEST_F(SavePath, TheNewFileKeepsTheOldOnesModeOwnerAndGroup) {
  const std::string target = dir.Path("kept.dic");
  struct Case {
    mode_t mode;
    bool ownedByNobody;
  } cases[] = {{0600, false}, {0640, true}, {0755, false}, {02664, true}};
  for (const Case& c : cases) {
    WriteFile(target, "old");
    if (c.ownedByNobody) {
      if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
      ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
    const struct stat before = Stat(target);
    ASSERT_EQ(Save(target, "new"), 0);
    const struct stat after = Stat(target);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadFile(target), "new");
  }

  // A process that may not give the file away makes it its own, and the
  // save still succeeds.
  if (::geteuid() == 0) {
    fs::permissions(dir.Path(""), fs::perms::all);
    WriteFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const ChildResult r = RunInChild({.unprivileged = true}, [&] { return std::to_string(Save(target, "mine")); });
    EXPECT_EQ(r.output, "0");
    EXPECT_EQ(Stat(target).st_uid, kNobody);
    EXPECT_EQ(Stat(target).st_mode & 07777, 0666u);
    EXPECT_EQ(ReadFile(target), "mine");
  }

  // A new file has the usual mode: 0666 less the umask.
  const mode_t mask = ::umask(027);
  ASSERT_EQ(Save(dir.Path("fresh.dic"), "x"), 0);
  ::umask(mask);
  EXPECT_EQ(Stat(dir.Path("fresh.dic")).st_mode & 07777, 0640u);
}

TEST_F(SavePath, ANameAtTheFoldersLengthLimitIsSaved) {
  const long nameMax = ::pathconf(dir.Path("").c_str(), _PC_NAME_MAX);
  ASSERT_GT(nameMax, 10);
  // A name of the longest length, of two-byte characters: the temporary name
  // is cut short, between characters.
  std::string name = "a";
  while (name.size() + 2 + 4 <= static_cast<std::size_t>(nameMax)) name += "\xC3\xA9";
  name += ".dic";
  ASSERT_GE(name.size(), static_cast<std::size_t>(nameMax) - 1);
  LoadBytes("ant");
  dic.SaveDicFile(dir.Path(name));
  EXPECT_EQ(ReadFile(dir.Path(name)), "\200ant\r\n");
  EXPECT_THAT(FilesIn(dir.Path("")), ElementsAre(name, "words.dic"));
}

TEST_F(SavePath, WithoutReplaceTheNewFileGoesOnlyWhereNothingStands) {
  const std::string target = dir.Path("out.dic");
  ASSERT_EQ(Save(target, "first", false), 0);
  EXPECT_EQ(ReadFile(target), "first");

  TAtomicFile file(target);
  TAtomicFile::TCommitStep step;
  ASSERT_EQ(file.Create(), 0);
  ASSERT_EQ(file.Write("second"), 0);
  EXPECT_EQ(file.Commit(step, false), EEXIST);
  EXPECT_EQ(step, TAtomicFile::TCommitStep::Rename);
  EXPECT_EQ(ReadFile(target), "first");
  // The new file was kept for a second try, which may replace.
  EXPECT_EQ(file.Commit(step, true), 0);
  EXPECT_EQ(ReadFile(target), "second");
  EXPECT_THAT(FilesIn(dir.Path("")), ElementsAre("out.dic"));
}

TEST_F(SavePath, TheSignalHandlersCallRemovesTheTemporaryFile) {
  // In a child, which ends by the signal as the program does.
  const std::string target = dir.Path("big.dic");
  const ChildResult r = RunInChild({}, [&]() -> std::string {
    TAtomicFile file(target);
    if (file.Create() != 0 || file.Write(std::string(1 << 20, 'x')) != 0) return "cannot write";
    struct sigaction action {};
    action.sa_handler = [](int signal) {
      RemovePendingAtomicFile();
      ::raise(signal);
    };
    action.sa_flags = SA_RESETHAND;
    ::sigaction(SIGTERM, &action, nullptr);
    ::raise(SIGTERM);
    return "still running";
  });
  EXPECT_FALSE(r.exitedNormally);
  EXPECT_EQ(r.output, "");
  EXPECT_THAT(FilesIn(dir.Path("")), IsEmpty());
}

// The system calls made to fail one at a time, as a full or failing disk
// makes them: each failure is reported at its step, the old file stays
// whole unless the new one is already in place, and no temporary file is
// left. Short and interrupted writes are carried on to the end.
namespace faults {

// NoUnnamed: a file system that makes no file without a name.
enum class TCall {
  None,
  ShortWrites,
  WriteEintr,
  Write,
  Fsync,
  Close,
  Rename,
  FolderSync,
  NoRenameat2,
  Link,
  NoUnnamed
};
TCall failing = TCall::None;
// Every new file named from the start, as where the folder makes none
// without a name: the rows run a second time so.
bool named = false;
int folderFd = -1;

int Open(const char* path, int flags, mode_t mode) {
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
  if (unnamed && (named || failing == TCall::NoUnnamed)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int fd = SystemAtomicFileCalls().Open(path, flags, mode);
  if ((flags & O_DIRECTORY) && !unnamed) folderFd = fd;
  return fd;
}
int LinkOpenFile(int fd, const char* to) {
  if (failing == TCall::Link) {
    errno = EIO;
    return -1;
  }
  return SystemAtomicFileCalls().LinkOpenFile(fd, to);
}
ssize_t Write(int fd, const void* bytes, std::size_t size) {
  static bool interrupted = false;
  if (failing == TCall::ShortWrites) size = std::min<std::size_t>(size, 3);
  if (failing == TCall::WriteEintr && !interrupted) {
    interrupted = true;
    errno = EINTR;
    return -1;
  }
  if (failing == TCall::Write) {  // two bytes go, then the disk is full
    SystemAtomicFileCalls().Write(fd, bytes, std::min<std::size_t>(size, 2));
    errno = ENOSPC;
    return -1;
  }
  return SystemAtomicFileCalls().Write(fd, bytes, size);
}
int Fsync(int fd) {
  if ((failing == TCall::Fsync && fd != folderFd) || (failing == TCall::FolderSync && fd == folderFd)) {
    errno = EIO;
    return -1;
  }
  return SystemAtomicFileCalls().Fsync(fd);
}
int Close(int fd) {
  const int result = SystemAtomicFileCalls().Close(fd);
  if (fd == folderFd) {
    folderFd = -1;
  } else if (failing == TCall::Close) {
    errno = EIO;
    return -1;
  }
  return result;
}
int Rename(const char* from, const char* to) {
  if (failing == TCall::Rename) {
    errno = EIO;
    return -1;
  }
  return SystemAtomicFileCalls().Rename(from, to);
}
int RenameNoReplace(const char* from, const char* to) {
  if (failing == TCall::NoRenameat2) {
    errno = ENOSYS;
    return -1;
  }
  return SystemAtomicFileCalls().RenameNoReplace(from, to);
}

}  // namespace faults

TEST(SaveFaults, EachFailureIsReportedAtItsStepAndLeavesNoTemporaryFile) {
  using Step = TAtomicFile::TCommitStep;
  using faults::TCall;
  const TAtomicFileCalls& sys = SystemAtomicFileCalls();
  const TAtomicFileCalls calls = {faults::Open, faults::Write,       faults::Fsync,  faults::Close,
                                  sys.Fchmod,   sys.Fchown,          faults::Rename, faults::RenameNoReplace,
                                  sys.Link,     faults::LinkOpenFile};
  struct Case {
    TCall call;
    bool replace;
    int error;        // of the save, 0 when it succeeds
    Step step;        // where it failed
    bool newInPlace;  // the target holds the new bytes
  } cases[] = {
      {TCall::None, true, 0, Step::None, true},
      {TCall::ShortWrites, true, 0, Step::None, true},
      {TCall::WriteEintr, true, 0, Step::None, true},
      {TCall::Write, true, ENOSPC, Step::None, false},
      {TCall::Fsync, true, EIO, Step::Close, false},
      {TCall::Close, true, EIO, Step::Close, false},
      {TCall::Rename, true, EIO, Step::Rename, false},
      {TCall::FolderSync, true, EIO, Step::SyncFolder, true},
      // Without renameat2, a second name and the removal of the first put
      // the file in place where nothing stands.
      {TCall::NoRenameat2, false, 0, Step::None, true},
      {TCall::Link, true, EIO, Step::Rename, false},
      {TCall::NoUnnamed, true, 0, Step::None, true},
      {TCall::NoUnnamed, false, 0, Step::None, true},
  };
  const TAtomicFileCalls* before = SetAtomicFileCalls(&calls);
  // With unnamed new files where the folder has them, then with named ones
  // from the start; only an unnamed file is ever linked.
  for (const bool named : {false, true}) {
    for (const Case& c : cases) {
      if (named && c.call == TCall::Link) continue;
      SCOPED_TRACE(named ? "named" : "unnamed where possible");
      faults::named = named;
      const TempDir dir;
      const std::string target = dir.Path("words.dic");
      if (c.replace) WriteFile(target, "old words");
      const std::string fresh(100, 'n');
      faults::failing = c.call;
      int error = 0;
      Step step = Step::None;
      {
        TAtomicFile file(target);
        error = file.Create();
        if (error == 0) error = file.Write(fresh);
        if (error == 0) error = file.Commit(step, c.replace);
      }
      faults::failing = TCall::None;
      const int call = static_cast<int>(c.call);
      EXPECT_EQ(error, c.error) << call;
      EXPECT_EQ(step, c.step) << call;
      EXPECT_EQ(ReadFile(target), c.newInPlace ? fresh : "old words") << call;
      EXPECT_THAT(FilesIn(dir.Path("")), ElementsAre("words.dic")) << call;
    }
  }
  faults::named = false;
  SetAtomicFileCalls(before);
}

// A save killed while it writes leaves nothing behind, where the folder
// makes files without a name; the old file stays whole.
TEST(SaveFaults, ASaveKilledWhileItWritesLeavesNothing) {
  const TempDir dir;
  const int probe = ::open(dir.Path("").c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probe < 0) GTEST_SKIP() << "no unnamed files in " << dir.Path("");
  ::close(probe);
  const std::string target = dir.Path("words.dic");
  WriteFile(target, "old words");
  for (const bool written : {false, true}) {
    RunInChild({}, [&]() -> std::string {
      TAtomicFile file(target);
      if (file.Create() == 0 && written) file.Write(std::string(1 << 20, 'n'));
      ::raise(SIGKILL);
      return "";
    });
    EXPECT_THAT(FilesIn(dir.Path("")), ElementsAre("words.dic")) << written;
    EXPECT_EQ(ReadFile(target), "old words");
  }
}

}  // namespace
