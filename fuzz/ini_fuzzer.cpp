// "Dic.ini" of any bytes: read by the dictionary's constructor and by the INI
// reader, then one key written and read back.
//
// Properties: reading gives a value or the default and never fails; a value
// that a line can carry is written and read back as it was, and the other
// settings read as before; one that a line cannot carry is refused with
// "Unable to write to " and the file's path, and the file stays byte for byte.
#include "UDict/UDict.h"
#include "fuzz/FuzzSupport.h"
#include "support/TempDir.h"
#include "toolkit/Errors.h"
#include "toolkit/IniFile.h"

namespace {

const char* const kKeys[] = {"Small Dictionary", "Medium Dictionary", "Large Dictionary"};
const char* const kSections[] = {"Files", "files", "Other"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const TempDir dir(ScratchParent());
  const std::string path = dir.Path("Dic.ini");
  TFuzzInput in(data, size);
  const std::string section = kSections[in.Below(2)];
  const std::string key = in.Bool() ? std::string(kKeys[in.Below(2)]) : in.String(12);
  const std::string value = in.String(40);
  const std::string text = in.Rest();
  WriteFile(path, text);

  // The constructor reads the three paths and keeps those that name a file.
  const TDic dic(false, dir.Path(""));
  for (const std::string* field : {&dic.SmallDicFile, &dic.MediumDicFile, &dic.LargeDicFile})
    FUZZ_CHECK(field->empty() || field->find('\n') == std::string::npos);

  TIniFile ini(path);
  std::string before[3];
  for (int k = 0; k < 3; ++k) {
    before[k] = ini.ReadString(section, kKeys[k], "\x01");
    // A key found gives its value whatever the default; a missing one, the
    // default.
    const std::string again = ini.ReadString(section, kKeys[k], "\x02");
    FUZZ_CHECK(again == before[k] || (before[k] == "\x01" && again == "\x02"));
  }
  const std::string otherBefore = ini.ReadString(section == "Other" ? "Files" : "Other", key, "\x01");

  const bool carriable = value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos &&
                         key.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
  try {
    ini.WriteString(section, key, value);
  } catch (const EIniFileError& e) {
    FUZZ_CHECK(std::string(e.what()) == "Unable to write to " + path);
    FUZZ_CHECK(!carriable);
    FUZZ_CHECK(ReadFile(path) == text);
    return 0;
  }
  FUZZ_CHECK(carriable);
  // A key name that the reader cannot find again (blank, with "=", a "[" or
  // a comment sign in front, blanks around it) is written all the same; only
  // names as a file spells them are checked.
  const bool plainKey = !key.empty() && key.find_first_of("=[;#\"") == std::string::npos && key.front() != ' ' &&
                        key.front() != '\t' && key.back() != ' ' && key.back() != '\t';
  if (!plainKey) return 0;
  const TIniFile reread(path);
  FUZZ_CHECK(ini.ReadString(section, key, "\x01") == value);
  FUZZ_CHECK(reread.ReadString(section, key, "\x01") == value);
  for (int k = 0; k < 3; ++k) {
    const bool same = key.size() == std::string_view(kKeys[k]).size() &&
                      std::equal(key.begin(), key.end(), kKeys[k], [](char a, char b) {
                        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
                        return lower(a) == lower(b);
                      });
    if (!same) FUZZ_CHECK(reread.ReadString(section, kKeys[k], "\x01") == before[k]);
  }
  FUZZ_CHECK(reread.ReadString(section == "Other" ? "Files" : "Other", key, "\x01") == otherBefore);
  return 0;
}
