/*
 * Runs the command-line program as a child process and hands back its output and status for a test
 * to check. The short form of RunCli packs its arguments into a TCliCall for the main form, which
 * passes the standard streams through files in a temporary folder. ExpectCases runs whole tables
 * this way, and AsOrdinaryUser rewrites a call before it is run.
 */
#include "cli/RunCli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/Program.h"
#include "support/TempDir.h"

std::string CliPath() { return TARNWISE_CLI_PATH; }

std::string TestDataPath(const std::string& name) { return std::string(TARNWISE_TEST_DATA) + "/" + name; }

TCliRun RunCli(std::vector<std::string> args, std::string input) {
  return RunCli(TCliCall{std::move(args), std::move(input), {}, {}, {}, {}});
}

TCliRun RunCli(const TCliCall& call) {
  // Removed with its files when the function returns, so the output is read into the result before
  // that.
  TempDir io;
  TProgramCall program;
  program.Argv = {call.Program.empty() ? CliPath() : call.Program};
  program.Argv.insert(program.Argv.end(), call.Args.begin(), call.Args.end());
  program.StdinPath = io.Path("stdin");
  program.StdoutPath = call.OutputPath.empty() ? io.Path("stdout") : call.OutputPath;
  program.StderrPath = io.Path("stderr");
  program.WorkingDir = call.WorkingDir;
  program.Env = call.Env;
  WriteFile(program.StdinPath, call.Input);

  const ProgramResult result = RunProgram(program);
  TCliRun run;
  // Follows the shell's convention: a program ended by signal 11 gives 139.
  run.Status = result.signal ? 128 + result.signal : result.exitStatus;
  if (call.OutputPath.empty()) run.Out = ReadFile(program.StdoutPath);
  run.Err = ReadFile(program.StderrPath);
  return run;
}

void ExpectSuccess(const TCliRun& run, const std::string& out) {
  EXPECT_EQ(run.Out, out);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Status, 0);
}

void ExpectCases(const std::vector<std::string>& leading, const std::vector<TCliCase>& cases) {
  for (const TCliCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = leading;
    args.insert(args.end(), c.args.begin(), c.args.end());
    ExpectSuccess(RunCli(args, c.input), c.expected);
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each pass takes the text up to the next LF, so "a\n\nb" gives "a", an empty line and, from the
  // check below, "b".
  for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
    lines.push_back(text.substr(start, lf - start));
  if (start < text.size()) lines.push_back(text.substr(start));  // a last line without LF shows up
  return lines;
}

TCliCall AsOrdinaryUser(TCliCall call) {
  if (::geteuid() != 0) return call;
  // The program moves into the arguments, behind the options, because setpriv becomes the program
  // to run and starts it under the new user.
  std::vector<std::string> args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                   call.Program.empty() ? CliPath() : call.Program};
  args.insert(args.end(), call.Args.begin(), call.Args.end());
  call.Args = std::move(args);
  call.Program = "/usr/bin/setpriv";
  return call;
}

bool CanRunAsOrdinaryUser() {
  if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0) return false;
  return RunCli(AsOrdinaryUser(TCliCall{{"--version"}, {}, {}, {}, {}, {}})).Status == 0;
}
