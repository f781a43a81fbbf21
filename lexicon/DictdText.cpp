#include "lexicon/DictdText.h"

#include <algorithm>

namespace {

// How far into an entry its inflection list may begin.
constexpr std::size_t kInflectionsWithin = 400;
// A block whose first line is indented this far or more is a quotation.
constexpr std::size_t kQuotationIndent = 8;

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsLetter(char c) { return IsUpper(c) || IsLower(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Lower-cased, letters, digits, spaces and bytes past ASCII alone, as
// dictd compares headwords.
std::string Folded(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (IsUpper(c)) out.push_back(static_cast<char>(c - 'A' + 'a'));
    else if (IsLower(c) || IsDigit(c) || c == ' ' || static_cast<unsigned char>(c) >= 0x80) out.push_back(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out.erase(0, std::min(out.find_first_not_of(' '), out.size()));
  return out;
}

std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find('\n')); }

// Where the heading's names and pronunciations end on the first line: past
// the last closing backslash, and a pronunciation in brackets after it; 0
// when the line has none.
std::size_t HeadingEnd(std::string_view line) {
  const std::size_t open = line.find('\\');
  if (open == std::string_view::npos) return 0;
  std::size_t end = 0;
  for (std::size_t at = open; at != std::string_view::npos && at < line.size();) {
    const std::size_t close = line.find('\\', at + 1);
    if (close == std::string_view::npos) break;
    end = close + 1;
    at = line.find('\\', close + 1);
  }
  // " (r[u^]n)", a pronunciation.
  std::size_t at = end;
  while (at < line.size() && line[at] == ' ') ++at;
  if (at < line.size() && line[at] == '(') {
    const std::size_t close = line.find(')', at);
    if (close != std::string_view::npos) end = close + 1;
  }
  return end;
}

}  // namespace

bool DictdEntryNames(std::string_view text, std::string_view word) {
  const std::string_view line = FirstLine(text);
  if (line.find('\\') == std::string_view::npos) return true;
  const std::string wanted = Folded(word);
  if (wanted.empty()) return false;
  // The names: each stands before a pronunciation "\...\", after the
  // previous one's ", ".
  std::size_t from = 0;
  for (std::size_t open = line.find('\\'); open != std::string_view::npos;) {
    if (Folded(line.substr(from, open - from)) == wanted) return true;
    const std::size_t close = line.find('\\', open + 1);
    if (close == std::string_view::npos) break;
    from = close + 1;
    while (from < line.size() && (line[from] == ',' || line[from] == ' ')) ++from;
    open = line.find('\\', from);
  }
  // The inflection list: a bracket near the start whose text begins with a
  // small letter ("[imp. {Ran} ...]"), unlike an etymology ("[AS. ...]").
  const std::string_view start = text.substr(0, std::min(text.size(), kInflectionsWithin));
  for (std::size_t open = start.find('['); open != std::string_view::npos; open = start.find('[', open + 1)) {
    if (open + 1 >= start.size() || !IsLower(start[open + 1])) continue;
    // Its close, past the letters' marks ("[a^]") within it.
    std::size_t close = open + 1;
    for (int depth = 1; close < text.size(); ++close) {
      if (text[close] == '[') ++depth;
      else if (text[close] == ']' && --depth == 0) break;
    }
    if (close >= text.size()) return false;
    const std::string_view list = text.substr(open, close - open);
    // A short code such as "[a^]" is a letter's mark, not a list.
    if (list.find('{') == std::string_view::npos) continue;
    for (std::size_t b = list.find('{'); b != std::string_view::npos; b = list.find('{', b + 1)) {
      const std::size_t e = list.find('}', b);
      if (e == std::string_view::npos) break;
      if (Folded(list.substr(b + 1, e - b - 1)) == wanted) return true;
    }
    return false;
  }
  return false;
}

namespace {

// A letter's mark in brackets, "[=o]", "['e]", "[aum]", "[oe]": the letter
// it marks; empty for anything else.
std::string MarkedLetter(std::string_view code) {
  if (code.empty() || code.size() > 5 || code.find(' ') != std::string_view::npos) return {};
  if (code == "oe" || code == "ae" || code == "OE" || code == "AE") return std::string(code);
  // "[Obs.]", "[R.]": labels.
  if (code.back() == '.' || std::any_of(code.begin(), code.end(), IsUpper)) return {};
  for (const char c : code)
    if (IsLetter(c)) return std::string(1, c);
  return {};
}

// A usage label in brackets: a few words that begin with a capital,
// "(Zool.)", "(Mil. & Naval.)", "(Nazism)".
bool IsLabel(std::string_view inside) {
  if (inside.empty() || !IsUpper(inside[0])) return false;
  return std::count(inside.begin(), inside.end(), ' ') <= 2 && inside.find(',') == std::string_view::npos;
}

// One block's text cleaned: brackets, braces, labels, authors, sense
// numbers gone, spaces single.
std::string CleanBlock(std::string_view block) {
  // Authors ("--Chaucer.") to the end of their line; brackets, nested and
  // across lines, but letters' marks kept as their letters.
  std::string plain;
  int depth = 0;
  std::size_t bracketStart = 0;
  for (std::size_t i = 0; i < block.size(); ++i) {
    const char c = block[i];
    if (depth == 0 && c == '-' && i + 2 < block.size() && block[i + 1] == '-' && IsUpper(block[i + 2]) &&
        (i == 0 || IsSpace(block[i - 1]))) {
      while (i < block.size() && block[i] != '\n') ++i;
      plain.push_back(' ');
      continue;
    }
    if (c == '[') {
      if (depth++ == 0) bracketStart = i + 1;
      continue;
    }
    if (c == ']' && depth > 0) {
      if (--depth == 0) plain += MarkedLetter(block.substr(bracketStart, i - bracketStart));
      continue;
    }
    if (depth > 0) continue;
    if (c == '{' || c == '}') continue;
    plain.push_back(IsSpace(c) ? ' ' : c);
  }
  // Labels and sub-sense letters in parentheses.
  std::string text;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] == '(') {
      const std::size_t close = plain.find(')', i);
      if (close != std::string::npos) {
        const std::string_view inside = std::string_view(plain).substr(i + 1, close - i - 1);
        if (IsLabel(inside) || (inside.size() == 1 && IsLower(inside[0]))) {
          i = close;
          text.push_back(' ');
          continue;
        }
      }
    }
    text.push_back(plain[i]);
  }
  // Single spaces, none before punctuation.
  std::string out;
  for (const char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    if ((c == ',' || c == '.' || c == ';' || c == ':') && !out.empty() && out.back() == ' ') out.pop_back();
    out.push_back(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // Leading sense numbers, "Syn." and dashes, and punctuation left from the
  // heading.
  for (bool more = true; more;) {
    more = false;
    std::size_t at = 0;
    while (at < out.size() && IsDigit(out[at])) ++at;
    if (at > 0 && at < out.size() && out[at] == '.') {
      out.erase(0, at + 1);
      more = true;
    }
    for (const std::string_view lead : {"Syn.", "--", ",", ";", ".", " "})
      if (out.compare(0, lead.size(), lead) == 0) {
        out.erase(0, lead.size());
        more = true;
      }
  }
  return out;
}

// The parts of speech and such that follow a heading: "n.", "v. i.",
// "a. & n.", "imp. of"...
std::string_view DropPartOfSpeech(std::string_view text) {
  for (const std::string_view before = text;;) {
    // "imp. of {Run}": the label is the sense.
    if (text.substr(0, 4) == " of " && text.data() != before.data()) {
      std::size_t back = static_cast<std::size_t>(text.data() - before.data());
      while (back > 0 && before[back - 1] != ' ' && before[back - 1] != '\n') --back;
      return before.substr(back);
    }
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == ',' || text[at] == '&')) ++at;
    std::size_t end = at;
    while (end < text.size() && IsLower(text[end])) ++end;
    if (end > at && end - at <= 6 && end < text.size() && text[end] == '.') {
      text.remove_prefix(end + 1);
      continue;
    }
    return text.substr(at);
  }
}

bool IsTagLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  std::size_t last = line.find_last_not_of(" \r");
  return line[first] == '[' && line[last] == ']' && line.find(']') == last;
}

}  // namespace

namespace {

// Calls take(sense) for each of the entry's senses in order (see
// DictdSenses), until take returns false.
template <typename Take>
void ForEachSense(std::string_view text, Take&& take) {
  // The heading, up to its pronunciations, goes.
  std::string_view rest = text.substr(HeadingEnd(FirstLine(text)));
  bool first = true;
  std::string block;
  std::size_t indent = 0;
  bool quotation = false, note = false;
  // Whether to go on.
  auto finish = [&] {
    bool more = true;
    if (!block.empty() && !quotation && !note) {
      std::string_view body = block;
      if (first) body = DropPartOfSpeech(body);
      std::string clean = CleanBlock(body);
      if (!clean.empty()) more = take(std::move(clean));
    }
    if (!block.empty()) first = false;
    block.clear();
    return more;
  };
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t lead = line.find_first_not_of(' ');
    if (lead == std::string_view::npos || line.substr(lead) == "\r" || IsTagLine(line)) {
      if (!finish()) return;
      continue;
    }
    if (block.empty()) {
      indent = lead;
      quotation = !first && indent >= kQuotationIndent;
      note = line.substr(lead).rfind("Note:", 0) == 0;
    }
    block.append(line.substr(lead));
    block.push_back('\n');
  }
  finish();
}

}  // namespace

std::vector<std::string> DictdSenses(std::string_view text) {
  std::vector<std::string> senses;
  ForEachSense(text, [&](std::string sense) {
    senses.push_back(std::move(sense));
    return true;
  });
  return senses;
}

std::string DictdGloss(std::string_view text, std::size_t maxWords) {
  std::string gloss;
  std::size_t words = 0;
  if (maxWords == 0) return gloss;
  // The senses past the last word taken are not cleaned at all.
  ForEachSense(text, [&](const std::string& sense) {
    std::size_t at = 0;
    while (at < sense.size() && words < maxWords) {
      const std::size_t space = sense.find(' ', at);
      const std::size_t end = space == std::string::npos ? sense.size() : space;
      if (!gloss.empty()) gloss.push_back(' ');
      gloss.append(sense, at, end - at);
      ++words;
      at = end + 1;
    }
    return words < maxWords;
  });
  return gloss;
}
