#include "search/RarityTable.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>
#include <vector>

#include "lexicon/Lexicon.h"
#include "toolkit/Paths.h"

namespace {

constexpr std::string_view kRarityHeader = "tarnwise rarity 1";

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Calls f with each run of ASCII letters of text, lower-cased: the words of
// a gloss as the ranking splits them.
template <typename F>
void ForEachToken(std::string_view text, F&& f) {
  std::string token;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && IsAsciiLetter(text[i])) {
      token.push_back(static_cast<char>(text[i] | 0x20));
    } else if (!token.empty()) {
      f(token);
      token.clear();
    }
  }
}

// The form of a table line: the bytes before its space.
std::string_view FormOf(std::string_view line) { return line.substr(0, line.find(' ')); }

// Whether the table's lines are what MakeRarityTable writes for signature;
// the gloss count in glosses.
bool CheckTable(const TStringList& table, const std::string& signature, double& glosses) {
  if (table.Count() < 3 || table[0] != kRarityHeader || signature.empty() ||
      table[1] != "signature " + signature || table[2].substr(0, 8) != "glosses ")
    return false;
  auto number = [](std::string_view text, double& value) {
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    return true;
  };
  if (!number(table[2].substr(8), glosses)) return false;
  std::string_view previous;
  for (int i = 3; i < table.Count(); ++i) {
    const std::string_view line = table[i];
    const std::size_t space = line.find(' ');
    double count = 0;
    if (space == 0 || space == std::string_view::npos || !number(line.substr(space + 1), count) ||
        (i > 3 && line.substr(0, space) <= previous))
      return false;
    previous = line.substr(0, space);
  }
  return true;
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
    ForEachToken(gloss, [&](const std::string& token) {
      auto it = bases.find(token);
      if (it == bases.end()) {
        std::vector<std::string> forms = lexicon.BaseForms(token);
        if (forms.empty()) forms.push_back(token);
        it = bases.emplace(token, std::move(forms)).first;
      }
      for (const std::string& base : it->second) inGloss.push_back(&base);
    });
    std::sort(inGloss.begin(), inGloss.end(), [](auto a, auto b) { return *a < *b; });
    inGloss.erase(std::unique(inGloss.begin(), inGloss.end(), [](auto a, auto b) { return *a == *b; }),
                  inGloss.end());
    for (const std::string* base : inGloss) ++glossesWith[*base];
  });
  std::vector<std::pair<std::string_view, long>> rows(glossesWith.begin(), glossesWith.end());
  std::sort(rows.begin(), rows.end());
  TStringList table;
  table.Add(kRarityHeader);
  table.Add("signature " + lexicon.Signature());
  table.Add("glosses " + std::to_string(glosses));
  for (const auto& [form, count] : rows) table.Add(std::string(form) + ' ' + std::to_string(count));
  return table;
}

void TRarityTable::Load(TLexicon& lexicon, const std::string& file) {
  const std::string signature = lexicon.Signature();
  TStringList table;
  if (!file.empty() && RegularFileExists(file)) {
    try {
      table.LoadFromFile(file);
    } catch (const std::exception&) {
      table.Clear();
    }
  }
  // A table of another database, or a damaged one, is made afresh: the
  // ranking comes out the same, only later.
  if (!CheckTable(table, signature, glosses_)) {
    table = MakeRarityTable(lexicon);
    glosses_ = 0;
    for (const char c : table[2].substr(8)) glosses_ = glosses_ * 10 + (c - '0');
  }
  lines_ = std::move(table);
  firstForm_ = 3;
}

double TRarityTable::Rarity(std::string_view base) const {
  int low = firstForm_, high = static_cast<int>(lines_.Count());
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
