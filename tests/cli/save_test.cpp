// tarnwise-cli dic convert as a save: synced to the disk folder and all,
// racing writers, a link as OUT, a signal in the middle of a save; and
// "Dic.ini"'s relative paths, taken from the program's folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>

#include "cli/RunCli.h"
#include "support/TempDir.h"

extern char** environ;

using ::testing::ElementsAre;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// count distinct words of letters, in order: "aaaa", "aaab", ...
std::string WordList(std::size_t count, char first = 'a') {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    std::string word(5, 'a');
    word[0] = first;
    for (std::size_t n = i, k = 4; k > 0; --k, n /= 26) word[k] = static_cast<char>('a' + n % 26);
    text += word + "\n";
  }
  return text;
}

bool HaveStrace() { return ::access("/usr/bin/strace", X_OK) == 0; }

// The system calls of the save, as strace saw them, one a line. The new file
// is made without a name where the folder allows it, and named beside the
// target only once it is synced.
TEST(CliSave, TheTemporaryFileIsPrivateUntilItHasItsModeAndTheFolderIsSyncedAfterTheRename) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  WriteFile(dir.Path("in.txt"), "ant bee cat\n");
  WriteFile(dir.Path("out.dic"), "old");
  ASSERT_EQ(::chmod(dir.Path("out.dic").c_str(), 0640), 0);
  const std::string log = dir.Path("trace");
  // The leak check of a sanitizer build cannot run under a tracer.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string noLeakCheck = "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0";
  const TCliRun run = RunCli(TCliCall{
      {"-f", "-o", log, "-E", noLeakCheck, "-e", "trace=openat,fchmod,fchown,write,fsync,linkat,rename,renameat2",
       CliPath(), "dic", "convert", dir.Path("in.txt"), dir.Path("out.dic"), "--force"},
      {},
      "/usr/bin/strace",
      {},
      {}});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadFile(dir.Path("out.dic")), "\200ant\r\n\200bee\r\n\200cat\r\n");

  std::vector<std::string> calls;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    // "[pid N] " is there when the program has threads.
    line = std::regex_replace(line, std::regex(R"(^(\[pid +\d+\] |\d+ +))"), "");
    calls.push_back(std::regex_replace(line, std::regex(R"(\)\s+= )"), ") = "));
  }
  const std::string out = dir.Path("out.dic");
  std::smatch m;
  std::string tempFd, dirFd;
  bool unnamed = false;
  enum { Open, Mode, Content, Sync, Link, Rename, OpenFolder, SyncFolder, Done } step = Open;
  for (const std::string& call : calls) {
    switch (step) {
      case Open:
        if (call.find(out + ".tmp") != std::string::npos &&
            std::regex_search(call, m, std::regex(R"(O_CREAT\|O_EXCL.*, 0600\) = (\d+))"))) {
          tempFd = m[1];
          step = Mode;
        } else if (std::regex_search(call, m, std::regex(R"(O_TMPFILE, 0600\) = (\d+))"))) {
          tempFd = m[1];
          unnamed = true;
          step = Mode;
        }
        break;
      case Mode:
        EXPECT_FALSE(call.starts_with("write(" + tempFd + ",")) << "written before its mode: " << call;
        if (call.starts_with("fchmod(" + tempFd + ", 0640) = 0")) step = Content;
        break;
      case Content:
        if (call.starts_with("write(" + tempFd + ",")) step = Sync;
        break;
      case Sync:
        if (call.starts_with("fsync(" + tempFd + ") = 0")) step = unnamed ? Link : Rename;
        break;
      case Link:
        if (call.starts_with("linkat(") && call.find("\"" + out + ".tmp") != std::string::npos && call.ends_with("= 0"))
          step = Rename;
        break;
      case Rename:
        if (call.starts_with("rename") && call.find("\"" + out + "\"") != std::string::npos && call.ends_with("= 0"))
          step = OpenFolder;
        break;
      case OpenFolder:
        if (std::regex_search(call, m, std::regex(R"(^openat\(.*O_DIRECTORY.*\) = (\d+)$)"))) {
          dirFd = m[1];
          step = SyncFolder;
        }
        break;
      case SyncFolder:
        if (call.starts_with("fsync(" + dirFd + ") = 0")) step = Done;
        break;
      case Done: break;
    }
  }
  EXPECT_EQ(step, Done) << "the save's calls, in order, stopped before step " << step << ":\n" << ReadFile(log);
}

TEST(CliSave, OfTwoRacingConvertsWithoutForceExactlyOneWins) {
  TempDir dir;
  WriteFile(dir.Path("a.txt"), WordList(20000, 'a'));
  WriteFile(dir.Path("b.txt"), WordList(20000, 'b'));
  const std::string out = dir.Path("out.dic");
  for (int round = 0; round < 20; ++round) {
    fs::remove(out);
    auto a = std::async(std::launch::async, [&] { return RunCli({"dic", "convert", dir.Path("a.txt"), out}); });
    auto b = std::async(std::launch::async, [&] { return RunCli({"dic", "convert", dir.Path("b.txt"), out}); });
    const TCliRun ra = a.get(), rb = b.get();
    ASSERT_EQ((ra.Status == 0) + (rb.Status == 0), 1) << "round " << round << ": " << ra.Err << rb.Err;
    const TCliRun& loser = ra.Status == 0 ? rb : ra;
    EXPECT_EQ(loser.Status, 1);
    EXPECT_EQ(loser.Err, "tarnwise-cli: " + out + " exists (use --force to replace it)\n");
    const TCliRun words = RunCli({"dic", "words", out});
    EXPECT_EQ(words.Out.substr(0, 1), ra.Status == 0 ? "a" : "b") << "round " << round;
    EXPECT_THAT(FilesIn(dir.Path("")), ElementsAre("a.txt", "b.txt", "out.dic"));
  }
}

TEST(CliSave, OutThroughALinkReplacesTheFileItNames) {
  TempDir dir;
  WriteFile(dir.Path("in.txt"), "ant\n");
  WriteFile(dir.Path("real.dic"), "old");
  fs::create_symlink("real.dic", dir.Path("link.dic"));
  TCliRun run = RunCli({"dic", "convert", dir.Path("in.txt"), dir.Path("link.dic")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(ReadFile(dir.Path("real.dic")), "old");
  run = RunCli({"dic", "convert", dir.Path("in.txt"), dir.Path("link.dic"), "--force"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(fs::is_symlink(dir.Path("link.dic")));
  EXPECT_EQ(ReadFile(dir.Path("real.dic")), "\200ant\r\n");

  // Standard output on a file, named through /proc as /dev/stdout names it
  // (a link of the test's own, so that a fault here cannot replace the
  // system's): the file is replaced, the links stay.
  fs::create_symlink("/proc/self/fd/1", dir.Path("stdout.dic"));
  run = RunCli(
      TCliCall{{"dic", "convert", dir.Path("in.txt"), dir.Path("stdout.dic"), "--force"}, {}, {}, dir.Path("f"), {}});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(fs::is_symlink(dir.Path("stdout.dic")));
  EXPECT_EQ(ReadFile(dir.Path("f")), "\200ant\r\n");
  // A device is refused and left alone: one of the test's own, with the
  // null device's numbers, or a FIFO where devices cannot be made.
  const std::string device = dir.Path("null");
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    ASSERT_EQ(::mkfifo(device.c_str(), 0666), 0);
  }
  fs::create_symlink("null", dir.Path("null.dic"));
  run = RunCli({"dic", "convert", dir.Path("in.txt"), dir.Path("null.dic"), "--force"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "tarnwise-cli: " + dir.Path("null.dic") + ": is not a regular file\n");
  EXPECT_FALSE(fs::is_regular_file(device));
}

TEST(CliSave, SigtermDuringASaveLeavesNoTemporaryFile) {
  TempDir dir;
  WriteFile(dir.Path("in.txt"), WordList(1'000'000));
  const std::string out = dir.Path("out.txt");
  std::string program = CliPath(), sub = "dic", cmd = "convert", in = dir.Path("in.txt"), target = out;
  char* argv[] = {program.data(), sub.data(), cmd.data(), in.data(), target.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  // The signal as soon as the new file is open: under its temporary name, or
  // with no name yet, which /proc shows as "#inode (deleted)" in its folder.
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  int status = 0;
  for (bool sent = false; !sent;) {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator(fds, error)) {
      const std::string file = fs::read_symlink(fd.path(), error).string();
      if (file.starts_with(dir.Path("")) &&
          (file.find(".tmp") != std::string::npos || file.find("/#") != std::string::npos)) {
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        sent = true;
        break;
      }
    }
    if (!sent) {
      ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the save ended before its new file was seen";
      ::usleep(100);
    }
  }
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_THAT(FilesIn(dir.Path("")), ElementsAre("in.txt"));
}

// A relative path in "Dic.ini" is taken from the folder that holds it,
// whatever the current one: the program's folder, or in a build that keeps
// the settings with the user, the user's.
TEST(CliSave, RelativePathsInDicIniAreTakenFromItsFolder) {
  TempDir dir;
  const std::string program = dir.Path("tarnwise-cli");
  fs::copy_file(CliPath(), program);
#ifdef TARNWISE_USER_SETTINGS
  const std::string settings = dir.Path("config/tarnwise/");
#else
  const std::string settings = dir.Path("");
#endif
  fs::create_directories(settings + "words");
  WriteFile(settings + "words/Mine.Dic", "dog\r\n");
  WriteFile(settings + "Dic.ini", "\xEF\xBB\xBF[Files]\r\nLarge Dictionary=words/Mine.Dic\r\n");
  const TCliRun run =
      RunCli(TCliCall{{"find", "-n", "3"}, "xx God is", program, {}, "/", {"XDG_CONFIG_HOME=" + dir.Path("config")}});
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out, "dog\n");
  EXPECT_EQ(run.Status, 0);
}

}  // namespace
