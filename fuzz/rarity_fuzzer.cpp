// A rarity table of any bytes, read as the ranking reads one beside the
// program or in the cache. The first byte chooses: even, the bytes stand as
// they are; odd, the last line is made to fit the lines before it (as a
// table that lies would be), so that the checks of the lines themselves are
// reached.
//
// Properties: reading never crashes, hangs or throws; a table is taken only
// when its header, signature, counts and order hold (a count from 1 to the
// glosses, every form after the one before, as many form lines as it says),
// and then every rarity is finite and at least 0; the file and its lines
// read alike; a table taken and saved again reads back the same.
#include <cmath>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "search/RarityTable.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kSignature = "1 2 3 4";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const TempDir scratch(ScratchParent());
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    TStringList lines;
    lines.SetText(bytes);
    if (lines.Count() > 0 && bytes.find('\0') == std::string::npos) {
      TStringList sealed;
      for (std::int64_t i = 0; i + 1 < lines.Count(); ++i) sealed.Add(lines[i]);
      sealed.Add(RarityCheckLine(sealed, sealed.Count()));
      bytes = sealed.Text();
    }
  }
  const std::string path = scratch.Path("test.rarity");
  WriteFile(path, bytes);
  TRarityTable table;
  const bool read = table.Read(path, kSignature);

  TStringList lines;
  lines.SetText(bytes);
  const bool hasNul = bytes.find('\0') != std::string::npos;
  // A NUL ends a list's text, so that the file and its lines part there.
  if (!hasNul) FUZZ_CHECK(TRarityTable().Take(lines, kSignature) == read);
  if (!read) return 0;
  FUZZ_CHECK(!hasNul);
  FUZZ_CHECK(table.Glosses() >= 1);
  FUZZ_CHECK(table.Forms() == lines.Count() - 5);
  FUZZ_CHECK(lines[1] == std::string("signature ") + kSignature);
  std::string_view previous;
  for (std::int64_t i = 4; i + 1 < lines.Count(); ++i) {
    const std::string_view line = lines[i];
    const std::string_view form = line.substr(0, line.find(' '));
    FUZZ_CHECK(!form.empty() && (i == 4 || form > previous));
    const double rarity = table.Rarity(form);
    FUZZ_CHECK(std::isfinite(rarity) && rarity >= 0);
    previous = form;
  }

  // Saved and read back.
  FUZZ_CHECK(SaveRarityTable(lines, scratch.Path("again.rarity")) == 0);
  TRarityTable again;
  FUZZ_CHECK(again.Read(scratch.Path("again.rarity"), kSignature));
  FUZZ_CHECK(again.Glosses() == table.Glosses() && again.Forms() == table.Forms());
  for (std::int64_t i = 4; i + 1 < lines.Count(); ++i) {
    const std::string_view form = lines[i].substr(0, lines[i].find(' '));
    FUZZ_CHECK(again.Rarity(form) == table.Rarity(form));
  }
  return 0;
}
