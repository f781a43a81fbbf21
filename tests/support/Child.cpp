/*
 * Runs a function in a forked child under given limits, and brings back its text, how it ended and
 * its peak memory. The text travels through a pipe; a failed limit or a standard exception is sent
 * as text in its place.
 */
#include "support/Child.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace {

constexpr uid_t kNobody = 65534;

std::string SetLimits(const ChildLimits& limits) {
  if (limits.fileSize != RLIM_INFINITY) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limits.fileSize;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("limits: ") + std::strerror(errno);
  }
  if (limits.unprivileged && ::geteuid() == 0) {
    // The user is changed last, since without root the process could no longer change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      return std::string("limits: ") + std::strerror(errno);
  }
  return {};
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

ChildResult RunInChild(const ChildLimits& limits, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(fds[0]);
    std::string output = SetLimits(limits);
    if (output.empty()) {
      try {
        output = body();
      } catch (const std::exception& e) {
        output = std::string("exception: ") + e.what();
      }
    }
    WriteAll(fds[1], output);
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildResult result;
  char buffer[4096];
  ssize_t n;
  // The pipe is drained before the wait: a child with more output than the pipe holds would block
  // in its write and never exit.
  while ((n = ::read(fds[0], buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // A body that threw a standard exception still counts as a normal exit; its output tells of it.
  result.exitedNormally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  result.maxRssKiB = usage.ru_maxrss;
  return result;
}
