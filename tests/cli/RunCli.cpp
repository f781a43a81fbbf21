#include "cli/RunCli.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/TempDir.h"

extern char** environ;

std::string CliPath() { return TARNWISE_CLI_PATH; }

std::string TestDataPath(const std::string& name) { return std::string(TARNWISE_TEST_DATA) + "/" + name; }

TCliRun RunCli(std::vector<std::string> args, std::string input) {
  return RunCli(TCliCall{std::move(args), std::move(input), {}, {}, {}, {}});
}

TCliRun RunCli(const TCliCall& call) {
  TempDir io;
  const std::string in = io.Path("stdin"), out = call.OutputPath.empty() ? io.Path("stdout") : call.OutputPath,
                    err = io.Path("stderr");
  WriteFile(in, call.Input);

  const std::string program = call.Program.empty() ? CliPath() : call.Program;
  std::vector<std::string> argv0 = {program};
  argv0.insert(argv0.end(), call.Args.begin(), call.Args.end());
  std::vector<char*> argv;
  for (std::string& a : argv0) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!call.WorkingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, call.WorkingDir.c_str());
  std::vector<std::string> envStrings = call.Env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& set : call.Env) replaced = replaced || set.rfind(name, 0) == 0;
    if (!replaced) envStrings.push_back(entry);
  }
  std::vector<char*> env;
  for (std::string& e : envStrings) env.push_back(e.data());
  env.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + program);
  TCliRun run;
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (call.OutputPath.empty()) run.Out = ReadFile(out);
  run.Err = ReadFile(err);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
    lines.push_back(text.substr(start, lf - start));
  if (start < text.size()) lines.push_back(text.substr(start));  // a last line without LF shows up
  return lines;
}
