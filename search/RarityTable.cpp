#include "search/RarityTable.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <exception>
#include <unordered_map>
#include <vector>

#include "lexicon/Lexicon.h"
#include "search/Tokens.h"
#include "toolkit/AtomicFile.h"
#include "toolkit/Files.h"
#include "toolkit/Paths.h"

namespace {

constexpr std::string_view kRarityHeader = "tarnwise rarity 2";
// The form of a table line: the bytes before its space.
std::string_view FormOf(std::string_view line) { return line.substr(0, line.find(' ')); }

// The hash that a table's last line gives, of lines [0, end).
std::uint64_t HashOf(const TStringList& lines, std::int64_t end) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  auto add = [&](char c) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  };
  for (std::int64_t i = 0; i < end; ++i) {
    for (const char c : lines[i]) add(c);
    add('\n');
  }
  return hash;
}

std::string Hex16(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return text;
}

// A decimal number of one to nine digits, without a leading zero, all of
// text.
bool ParseCount(std::string_view text, std::uint64_t& value) {
  if (text.empty() || text.size() > 9 || (text[0] == '0' && text.size() > 1)) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// The number after prefix in line, when line is prefix and a number.
bool ParseField(std::string_view line, std::string_view prefix, std::uint64_t& value) {
  return line.substr(0, prefix.size()) == prefix && ParseCount(line.substr(prefix.size()), value);
}

}  // namespace

TStringList MakeRarityTable(TLexicon& lexicon) {
  std::unordered_map<std::string, std::vector<std::string>> bases;
  std::unordered_map<std::string, long> glossesWith;
  long glosses = 0;
  std::vector<const std::string*> inGloss;
  lexicon.ForEachGloss([&](std::string_view gloss) {
    ++glosses;
    inGloss.clear();
    ForEachToken(gloss, [&](const std::string& token, std::size_t, std::size_t) {
      auto it = bases.find(token);
      if (it == bases.end()) {
        std::vector<std::string> forms = lexicon.BaseForms(token);
        if (forms.empty()) forms.push_back(token);
        it = bases.emplace(token, std::move(forms)).first;
      }
      for (const std::string& base : it->second) inGloss.push_back(&base);
    });
    std::sort(inGloss.begin(), inGloss.end(), [](auto a, auto b) { return *a < *b; });
    inGloss.erase(std::unique(inGloss.begin(), inGloss.end(), [](auto a, auto b) { return *a == *b; }), inGloss.end());
    for (const std::string* base : inGloss) ++glossesWith[*base];
  });
  std::vector<std::pair<std::string_view, long>> rows(glossesWith.begin(), glossesWith.end());
  std::sort(rows.begin(), rows.end());
  TStringList table;
  table.Add(kRarityHeader);
  table.Add("signature " + lexicon.Signature());
  table.Add("glosses " + std::to_string(glosses));
  table.Add("forms " + std::to_string(rows.size()));
  for (const auto& [form, count] : rows) table.Add(std::string(form) + ' ' + std::to_string(count));
  table.Add(RarityCheckLine(table, table.Count()));
  return table;
}

std::string RarityCheckLine(const TStringList& lines, std::int64_t end) { return "check " + Hex16(HashOf(lines, end)); }

std::string RarityCacheDir() { return UserCacheDir() + "tarnwise" + PathDelim; }

std::string RarityCacheFile(const std::string& cacheDir, const std::string& signature) {
  std::string key = signature;
  std::replace(key.begin(), key.end(), ' ', '-');
  return IncludeTrailingPathDelimiter(cacheDir) + "Lexicon-" + key + ".rarity";
}

int SaveRarityTable(const TStringList& table, const std::string& path) {
  TAtomicFile file(path);
  TAtomicFile::TCommitStep step = TAtomicFile::TCommitStep::None;
  if (const int error = file.Create()) return error;
  if (const int error = file.Write(table.Text())) return error;
  return file.Commit(step);
}

bool TRarityTable::ReadKept(TLexicon& lexicon, const std::string& file, const std::string& cacheDir) {
  const std::string signature = lexicon.Signature();
  if (!file.empty() && Read(file, signature)) return true;
  // No signature, no key: such a database (a data file missing) has its
  // table made each time.
  return !cacheDir.empty() && !signature.empty() && Read(RarityCacheFile(cacheDir, signature), signature);
}

void TRarityTable::Load(TLexicon& lexicon, const std::string& file, const std::string& cacheDir) {
  if (ReadKept(lexicon, file, cacheDir)) return;
  const std::string signature = lexicon.Signature();
  const std::string cached =
      cacheDir.empty() || signature.empty() ? std::string() : RarityCacheFile(cacheDir, signature);
  // A table of another database, or a damaged one, is made afresh: the
  // ranking comes out the same, only later.
  TStringList table = MakeRarityTable(lexicon);
  if (!cached.empty() && ForceDirectories(cacheDir)) SaveRarityTable(table, cached);
  // Its own signature: the data files may have changed since Signature()
  // above, and the counts are those of what was read.
  const std::string made(table[1].substr(std::string_view("signature ").size()));
  if (!Take(std::move(table), made)) {
    glosses_ = 0;
    lines_.Clear();
    firstForm_ = 0;
  }
}

bool TRarityTable::Read(const std::string& path, const std::string& signature) {
  if (signature.empty()) return false;
  TFileReader reader;
  if (reader.Open(path, TFileReader::TKind::RegularOnly) != 0 || reader.SizeHint() > kMaxRarityFile) return false;
  // One byte more than the file held when it was opened tells a file that
  // grew since.
  std::string text(reader.SizeHint() + 1, '\0');
  std::size_t got = 0;
  if (reader.Read(text.data(), text.size(), got) != 0 || got != reader.SizeHint()) return false;
  text.resize(got);
  // A string list would end the text at a NUL and take the rest for absent.
  if (text.find('\0') != std::string::npos) return false;
  TStringList lines;
  lines.SetText(text);
  return Take(std::move(lines), signature);
}

bool TRarityTable::Take(TStringList lines, const std::string& signature) {
  const std::int64_t count = lines.Count();
  std::uint64_t glosses = 0, forms = 0, value = 0;
  if (count < 5 || lines[0] != kRarityHeader || lines[1] != "signature " + signature ||
      !ParseField(lines[2], "glosses ", glosses) || glosses == 0 || !ParseField(lines[3], "forms ", forms) ||
      forms != static_cast<std::uint64_t>(count - 5) || lines[count - 1] != RarityCheckLine(lines, count - 1))
    return false;
  std::string_view previous;
  for (std::int64_t i = 4; i < count - 1; ++i) {
    const std::string_view line = lines[i];
    const std::size_t space = line.find(' ');
    if (space == 0 || space == std::string_view::npos || !ParseCount(line.substr(space + 1), value) || value == 0 ||
        value > glosses || (i > 4 && line.substr(0, space) <= previous))
      return false;
    previous = line.substr(0, space);
  }
  glosses_ = static_cast<double>(glosses);
  lines_ = std::move(lines);
  firstForm_ = 4;
  return true;
}

int TRarityTable::Forms() const { return lines_.Count() == 0 ? 0 : static_cast<int>(lines_.Count()) - firstForm_ - 1; }

double TRarityTable::Rarity(std::string_view base) const {
  int low = firstForm_, high = std::max(firstForm_, static_cast<int>(lines_.Count()) - 1);
  double count = 0;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    const std::string_view form = FormOf(lines_[mid]);
    if (form < base) {
      low = mid + 1;
    } else {
      if (form == base) {
        for (const char c : lines_[mid].substr(form.size() + 1)) count = count * 10 + (c - '0');
      }
      high = mid;
    }
  }
  return std::log((glosses_ + 1) / (count + 1));
}
