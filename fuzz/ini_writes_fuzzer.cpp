// Sequences of "Dic.ini" writes: a file of any bytes (or none), then up to a
// dozen WriteString calls with sections, keys (in any case of A to Z) and
// values taken from the input, values with line breaks and NULs among them,
// through one TIniFile or a fresh one each time.
//
// Properties, after each write: every key written reads back, through the
// writer and through a fresh reader, the value last written to it, and every
// other key reads as before; the file differs from the one before it in one
// line alone (that key's, or the lines added for it), every other byte as
// it was; a value that a line cannot carry is refused with "Unable to write
// to " and the path, and leaves the file byte for byte.
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "fuzz/FuzzSupport.h"
#include "support/TempDir.h"
#include "toolkit/Errors.h"
#include "toolkit/IniFile.h"

namespace {

const char* const kSections[] = {"Files", "files", "FILES", "Other", "Two Words"};
const char* const kKeys[] = {"Small Dictionary", "Medium Dictionary", "Large Dictionary", "large dictionary", "Path"};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// A key name that a file spells as it is read: letters, digits and blanks
// inside.
std::string SomeKey(TFuzzInput& in) {
  const unsigned pick = in.Below(9);
  if (pick < std::size(kKeys)) return kKeys[pick];
  std::string key = in.String(10);
  for (char& c : key) c = "abcXYZ 19._"[static_cast<unsigned char>(c) % 11];
  while (!key.empty() && key.front() == ' ') key.erase(0, 1);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key.empty() ? "k" : key;
}

std::optional<std::string> FileBytes(const std::string& path) {
  if (::access(path.c_str(), F_OK) != 0) return std::nullopt;
  return ReadFile(path);
}

// True when after is before with at most one line's bytes changed, or lines
// put in one place, and every other byte kept.
bool OneLineChanged(const std::string& before, const std::string& after) {
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  const std::string_view removed = std::string_view(before).substr(prefix, before.size() - prefix - suffix);
  return removed.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const TempDir dir(ScratchParent());
  const std::string path = dir.Path("Dic.ini");
  ::unlink(path.c_str());
  TFuzzInput in(data, size);
  const uint8_t setup = in.Byte();
  if (setup & 1) WriteFile(path, in.String(255));

  // Every name written, and the usual ones, with what each reads as.
  using TName = std::pair<std::string, std::string>;        // section and key, lower-cased
  std::map<TName, std::pair<TName, std::string>> expected;  // to the spelling and the value
  const auto read = [&](const TIniFile& ini, const TName& spelling) {
    return ini.ReadString(spelling.first, spelling.second, "\x01");
  };
  {
    const TIniFile ini(path);
    for (const char* section : kSections)
      for (const char* key : kKeys) {
        const TName spelling{section, key};
        expected.emplace(TName{Lower(section), Lower(key)}, std::make_pair(spelling, read(ini, spelling)));
      }
  }

  std::optional<TIniFile> writer;
  for (int step = 0; step < 12 && !in.Empty(); ++step) {
    const uint8_t how = in.Byte();
    const std::string section = kSections[in.Below(std::size(kSections) - 1)];
    const std::string key = SomeKey(in);
    std::string value = in.String(24);
    if ((how & 6) == 6) value.insert(in.Below(static_cast<unsigned>(value.size())), 1, "\r\n"[how & 1]);
    if (!writer || (how & 8)) writer.emplace(path);
    const std::optional<std::string> before = FileBytes(path);

    const bool carriable = value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
    try {
      writer->WriteString(section, key, value);
    } catch (const EIniFileError& e) {
      FUZZ_CHECK(std::string(e.what()) == "Unable to write to " + path);
      FUZZ_CHECK(!carriable);
      FUZZ_CHECK(FileBytes(path) == before);
      continue;
    }
    FUZZ_CHECK(carriable);
    const std::optional<std::string> after = FileBytes(path);
    FUZZ_CHECK(after.has_value());
    FUZZ_CHECK(OneLineChanged(before.value_or(""), *after));
    expected[TName{Lower(section), Lower(key)}] = {TName{section, key}, value};

    const TIniFile fresh(path);
    for (const auto& [name, entry] : expected) {
      FUZZ_CHECK(read(fresh, entry.first) == entry.second);
      FUZZ_CHECK(read(*writer, entry.first) == entry.second);
    }
  }
  return 0;
}
