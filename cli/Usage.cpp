#include "cli/Usage.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "cli/CommandLineInterface.h"
#include "cli/Output.h"

namespace {

// Edits that turn a into b: a letter added, dropped or changed, or two
// neighbours swapped.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m];
}

std::vector<const CLI::App*> Commands(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App*) { return true; });
}

}  // namespace

std::string NearestName(const std::string& word, const std::vector<std::string>& names) {
  if (word.empty()) return {};
  // A slip is one or two edits, and fewer than half the word's letters.
  std::size_t best = std::min<std::size_t>(2, (word.size() - 1) / 2 + 1);
  std::string nearest;
  for (const std::string& name : names) {
    const std::size_t distance = EditDistance(word, name);
    if (distance <= best && (nearest.empty() || distance < best)) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

std::string UnknownCommand(const CLI::App& app, const std::vector<std::string>& args) {
  const CLI::App* level = &app;
  std::string path;  // the command words so far, each followed by a space
  for (const std::string& arg : args) {
    if (Commands(*level).empty() || arg == "--") break;
    // The levels that hold commands take flags alone, so every other word is
    // a command word.
    if (arg.size() > 1 && arg[0] == '-') continue;
    std::vector<std::string> names;
    const CLI::App* next = nullptr;
    for (const CLI::App* command : Commands(*level)) {
      names.push_back(command->get_name());
      if (command->get_name() == arg) next = command;
    }
    if (!next) {
      std::string message = "unknown command '" + path + arg + "'";
      if (const std::string hint = NearestName(arg, names); !hint.empty())
        message += "; did you mean '" + path + hint + "'?";
      return message;
    }
    path += arg + " ";
    level = next;
  }
  return {};
}

int ExitAfterParse(const CLI::App& app, const CLI::ParseError& e) {
  std::ostringstream out, err;
  const int status = app.exit(e, out, err);
  std::cerr << err.str() << std::flush;
  try {
    TOutput output;
    output.Put(out.str());
    output.Flush();
  } catch (const std::exception& failure) {
    ReportError(failure.what());
    return 1;
  }
  return status == 0 ? 0 : 2;
}
