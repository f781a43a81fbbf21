#include "cli/Usage.h"

#include <algorithm>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "cli/CommandLineInterface.h"
#include "cli/Output.h"

namespace {

std::vector<const CLI::App*> Commands(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App*) { return true; });
}

}  // namespace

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

namespace {

// The option that a word names at a level ("--length", "--length=7", "-n",
// "-n7"), or nullptr. name: the option's name as written.
const CLI::Option* OptionOf(const CLI::App& level, const std::string& arg, std::string& name, bool& valueAttached) {
  const std::size_t equals = arg.find('=');
  if (arg.starts_with("--")) {
    name = arg.substr(0, equals);
    valueAttached = equals != std::string::npos;
  } else {
    name = arg.substr(0, 2);
    valueAttached = arg.size() > 2;
  }
  return level.get_option_no_throw(name);
}

bool TakesValue(const CLI::Option& option) { return option.get_items_expected_max() > 0; }

// A word that the parser takes for an option, not a value: "-" alone, and
// negative numbers, are values.
bool IsOptionWord(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

// Every name of the level's options, as written: "-n", "--length".
std::vector<std::string> OptionNames(const CLI::App& level) {
  std::vector<std::string> names;
  for (const CLI::Option* option : level.get_options()) {
    if (option->get_group().empty()) continue;  // not in the help: not offered
    for (const std::string& s : option->get_snames()) names.push_back("-" + s);
    for (const std::string& l : option->get_lnames()) names.push_back("--" + l);
  }
  return names;
}

// The commands that take no command of their own, with the words that lead
// to them ("find", "dic lookup"); find first, the one most often meant.
void Leaves(const CLI::App& level, const std::string& path, std::vector<std::pair<std::string, const CLI::App*>>& out) {
  for (const CLI::App* command : Commands(level)) {
    const std::string words = path + command->get_name();
    if (Commands(*command).empty()) out.emplace_back(words, command);
    else Leaves(*command, words + " ", out);
  }
  std::stable_partition(out.begin(), out.end(), [](const auto& leaf) { return leaf.first == "find"; });
}

// The nearest of the long names as a hint: a letter alone is too short to
// guess from.
std::string UnknownOption(const std::string& name, const std::vector<std::string>& names) {
  std::string message = "unknown option '" + name + "'";
  std::vector<std::string> longNames;
  for (const std::string& n : names)
    if (n.starts_with("--")) longNames.push_back(n.substr(2));
  if (name.starts_with("--"))
    if (const std::string hint = NearestName(name.substr(2), longNames); !hint.empty())
      message += "; did you mean '--" + hint + "'?";
  return message;
}

// An option of a command given before any command: the command it belongs
// to, the command named after it when that has the option.
std::string MisplacedOption(const CLI::App& app, const std::vector<std::string>& args, std::size_t at) {
  std::vector<std::pair<std::string, const CLI::App*>> leaves;
  Leaves(app, "", leaves);
  std::string name;
  bool attached = false;
  const CLI::Option* option = nullptr;
  std::vector<std::string> names = OptionNames(app);
  std::string owner;
  for (const auto& [words, leaf] : leaves) {
    const std::vector<std::string> own = OptionNames(*leaf);
    names.insert(names.end(), own.begin(), own.end());
    if (const CLI::Option* found = OptionOf(*leaf, args[at], name, attached); found && !option) {
      option = found;
      owner = words;
    }
  }
  if (!option) {
    OptionOf(app, args[at], name, attached);
    return UnknownOption(name, names);
  }
  std::string given = args[at];
  std::size_t next = at + 1;
  if (TakesValue(*option) && !attached && next < args.size()) given += " " + args[next++];
  // The command named after the option, when it has the option too.
  for (; next < args.size(); ++next) {
    if (IsOptionWord(args[next])) continue;
    for (const auto& [words, leaf] : leaves) {
      std::string unused;
      bool unusedAttached = false;
      if (words.substr(0, words.find(' ')) == args[next] && OptionOf(*leaf, args[at], unused, unusedAttached)) {
        owner = words;
        break;
      }
    }
    break;
  }
  if (TakesValue(*option) && !attached && at + 1 < args.size())
    return "'" + args[at + 1] + "' is no command; did you mean '" + owner + " " + given + "'?";
  return "'" + name + "' goes after the command; did you mean '" + owner + " " + given + "'?";
}

}  // namespace

std::string UsageSlip(const CLI::App& app, const std::vector<std::string>& args) {
  const CLI::App* level = &app;
  std::string path;  // the command words so far, each followed by a space
  std::size_t at = 0;
  for (; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (Commands(*level).empty() || arg == "--") break;
    // The levels that hold commands take flags alone (--help, --version), so
    // every other word is a command word, and any other option belongs to
    // a command.
    if (IsOptionWord(arg)) {
      std::string name;
      bool attached = false;
      if (OptionOf(*level, arg, name, attached)) continue;
      if (level == &app) return MisplacedOption(app, args, at);
      return UnknownOption(name, OptionNames(*level));
    }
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
  if (!Commands(*level).empty()) return {};
  // The command's own words: its options are checked, their values passed.
  for (; at < args.size() && args[at] != "--"; ++at) {
    const std::string& arg = args[at];
    if (!IsOptionWord(arg)) continue;
    std::string name;
    bool attached = false;
    const CLI::Option* option = OptionOf(*level, arg, name, attached);
    if (!option) return UnknownOption(name, OptionNames(*level));
    if (TakesValue(*option) && !attached) ++at;
  }
  return {};
}

std::string UsageMessage(const CLI::App& app, const CLI::Error& e) {
  const std::string what = e.what();
  if (what == "A subcommand is required") {
    // The deepest command given, and the commands it takes.
    const CLI::App* level = &app;
    std::string path;
    for (bool deeper = true; deeper;) {
      deeper = false;
      for (const CLI::App* command : Commands(*level))
        if (command->parsed()) {
          path += command->get_name() + ": ";
          level = command;
          deeper = true;
          break;
        }
    }
    const std::vector<const CLI::App*> commands = Commands(*level);
    std::string list;
    for (std::size_t i = 0; i < commands.size(); ++i)
      list += (i == 0 ? "" : i + 1 == commands.size() ? " or " : ", ") + commands[i]->get_name();
    return path + "expected a command: " + list;
  }
  // "--lexicon: 1 required DIR missing"
  static const std::regex missingValue("(.*): 1 required (.+) missing");
  if (std::smatch m; std::regex_match(what, m, missingValue)) return m[1].str() + ": expected " + m[2].str();
  return what;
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
