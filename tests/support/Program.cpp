/*
 * Runs a program to its end and reports its exit status, signal and peak memory. RunProgram
 * prepares the arguments, redirections and environment, spawns the child, then blocks without a
 * time limit until it ends.
 */
#include "support/Program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace {

// The pointer belongs to path and lasts only as long as that string.
const char* OrNull(const std::string& path) { return path.empty() ? "/dev/null" : path.c_str(); }

// The caller's environment with the given settings in place of, or beside,
// its own.
std::vector<std::string> Environment(const std::vector<std::string>& settings) {
  std::vector<std::string> entries = settings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The name keeps its "=", so setting PATHS=x does not displace PATH=y.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& set : settings) replaced = replaced || set.rfind(name, 0) == 0;
    if (!replaced) entries.push_back(entry);
  }
  return entries;
}

}  // namespace

ProgramResult RunProgram(const TProgramCall& call) {
  // argv points into these copies, so they must stay unchanged until the spawn.
  std::vector<std::string> argv0 = call.Argv;
  std::vector<char*> argv;
  for (std::string& a : argv0) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, OrNull(call.StdinPath), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, OrNull(call.StdoutPath), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!call.StderrPath.empty())
    posix_spawn_file_actions_addopen(&actions, 2, call.StderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Actions run in order: relative redirection paths are opened from the caller's folder, before
  // the change.
  if (!call.WorkingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, call.WorkingDir.c_str());
  std::vector<std::string> envStrings = Environment(call.Env);
  std::vector<char*> env;
  for (std::string& e : envStrings) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv0.at(0).c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv0[0]);

  int status = 0;
  rusage usage{};
  // A signal can interrupt the wait, which is then repeated. wait4 reports this child's usage
  // alone.
  while (::wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + argv0[0]);
  ProgramResult result;
  // A child killed by SIGKILL gives exitStatus -1 and signal 9.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.maxRssKiB = usage.ru_maxrss;
  return result;
}
