/*
 * Turns a passage into one or two lines of letters, each letter paired with its byte offset in the
 * passage, and takes words from runs of those letters. ReadingLines builds the lines for a reading
 * kind; ForEachReadRun then hands runs of a given length to ReadCandidates, which keeps them all,
 * or to FindReadWords, which keeps those a TValidWordFilter accepts. A run refers to its line by
 * index, so the lines must outlive the walk over them.
 */
#include "search/Readings.h"

#include <algorithm>
#include <array>

#include "search/ValidWords.h"

namespace {

// The order must follow TReadingKind's values: ReadingName indexes by the kind, and ReadingNamed
// turns the index back into one.
constexpr std::string_view kNames[kReadingKinds] = {"hidden", "forward", "alternate", "initials", "finals"};

// The letters: what "Skip all punctuation" keeps, but the digits.
std::array<bool, 256> LetterTable() {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    table[static_cast<std::size_t>(b)] = !IsSeparatorIn(TSeparators::AllPunctuation, c) && !(c >= '0' && c <= '9');
  }
  return table;
}

const std::array<bool, 256>& Letters() {
  // Built once, on first use, so that later lookups cost one array read.
  static const std::array<bool, 256> table = LetterTable();
  return table;
}

// The apostrophe and the right single quotation mark of Windows-1252.
bool IsApostrophe(char c) { return c == '\'' || c == '\x92'; }

}  // namespace

std::string_view ReadingName(TReadingKind kind) { return kNames[static_cast<std::size_t>(kind)]; }

// The match is exact, case included: "hidden" is found, "Hidden" gives nullopt.
std::optional<TReadingKind> ReadingNamed(std::string_view name) {
  for (int k = 0; k < kReadingKinds; ++k)
    if (kNames[k] == name) return static_cast<TReadingKind>(k);
  return std::nullopt;
}

// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
bool IsWordLetter(char c) { return Letters()[static_cast<unsigned char>(c)]; }

// Spans are half-open byte ranges. "it's 5 o'clock" gives [0, 4) and [7, 14): the digit belongs to
// no word.
std::vector<TWordSpan> PassageWords(std::string_view passage) {
  std::vector<TWordSpan> words;
  std::size_t i = 0;
  while (i < passage.size()) {
    if (!IsWordLetter(passage[i])) {
      ++i;
      continue;
    }
    TWordSpan word{i, i};
    for (;;) {
      while (i < passage.size() && IsWordLetter(passage[i])) ++i;
      // An apostrophe joins a word only when a letter follows, so a word's last byte is a letter,
      // which the finals reading relies on.
      if (i + 1 < passage.size() && IsApostrophe(passage[i]) && IsWordLetter(passage[i + 1])) {
        ++i;
        continue;
      }
      break;
    }
    word.End = i;
    words.push_back(word);
  }
  return words;
}

// Only the hidden and forward readings heed separators; the others go by the fixed letter table or
// by PassageWords.
std::vector<TReadingLine> ReadingLines(std::string_view passage, TReadingKind kind, TSeparators separators,
                                       bool withPlaces) {
  std::vector<TReadingLine> lines(kind == TReadingKind::Alternate ? 2 : 1);
  // Written in place into room for every letter the line can take, then cut
  // to what was written: a passage of a mebibyte is read in one pass.
  std::size_t used[2] = {0, 0};
  const auto room = [&](std::size_t size) {
    for (TReadingLine& line : lines) {
      line.Letters.resize(size);
      if (withPlaces) line.Places.resize(size);
    }
  };
  const auto add = [&](unsigned k, std::size_t at) {
    TReadingLine& line = lines[k];
    const std::size_t u = used[k]++;
    line.Letters[u] = passage[at];
    if (withPlaces) line.Places[u] = at;
  };
  switch (kind) {
    case TReadingKind::Hidden:
    case TReadingKind::Forward:
      room(passage.size());
      for (std::size_t i = 0; i < passage.size(); ++i)
        if (!IsSeparatorIn(separators, passage[i])) add(0, i);
      break;
    case TReadingKind::Alternate: {
      // Letters alternate between the lines, the first taking the odd one: five letters split 3
      // and 2, and 5 / 2 + 1 = 3 holds either.
      room(passage.size() / 2 + 1);
      const std::array<bool, 256>& letters = Letters();
      unsigned k = 0;
      for (std::size_t i = 0; i < passage.size(); ++i)
        if (letters[static_cast<unsigned char>(passage[i])]) {
          add(k, i);
          k ^= 1;
        }
      break;
    }
    case TReadingKind::Initials:
    case TReadingKind::Finals: {
      const std::vector<TWordSpan> words = PassageWords(passage);
      room(words.size());
      // End is one past the word, hence End - 1 for its last letter.
      for (const TWordSpan& word : words) add(0, kind == TReadingKind::Initials ? word.Begin : word.End - 1);
      break;
    }
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    lines[k].Letters.resize(used[k]);
    if (withPlaces) lines[k].Places.resize(used[k]);
  }
  return lines;
}

// The most starting positions that one line offers: lines of 5 and 4 letters with length 3 give 3
// and 2, so 3. The size test keeps the unsigned subtraction from wrapping.
std::size_t ReadRunSteps(const std::vector<TReadingLine>& lines, TReadingKind, std::size_t length) {
  std::size_t most = 0;
  for (const TReadingLine& line : lines)
    if (line.Letters.size() >= length) most = std::max(most, line.Letters.size() - length + 1);
  return length == 0 ? 0 : most;
}

void CopyReadRun(const std::vector<TReadingLine>& lines, const TReadRun& run, std::size_t length, std::string& out) {
  out.assign(std::string_view(lines[run.Line].Letters).substr(run.Start, length));
  if (run.Backward) std::reverse(out.begin(), out.end());
}

// The lines must have been built with places, and the run must lie within its line, as nothing is
// clamped here. A backward run's offsets are reversed like its letters, so offset i still belongs
// to letter i.
std::vector<std::size_t> ReadRunPlaces(const std::vector<TReadingLine>& lines, const TReadRun& run,
                                       std::size_t length) {
  const auto& places = lines[run.Line].Places;
  const auto from = places.begin() + static_cast<std::ptrdiff_t>(run.Start);
  std::vector<std::size_t> out(from, from + static_cast<std::ptrdiff_t>(length));
  if (run.Backward) std::reverse(out.begin(), out.end());
  return out;
}

std::vector<TReadWord> ReadCandidates(std::string_view passage, TReadingKind kind, int length, TSeparators separators) {
  std::vector<TReadWord> out;
  // Tested before the cast, which would turn a negative length into a huge one.
  if (length < 1) return out;
  const auto n = static_cast<std::size_t>(length);
  const std::vector<TReadingLine> lines = ReadingLines(passage, kind, separators);
  ForEachReadRun(lines, kind, n, [&](const TReadRun& run) {
    TReadWord& word = out.emplace_back();
    word.Reading = kind;
    word.Backward = run.Backward;
    CopyReadRun(lines, run, n, word.Word);
    word.Places = ReadRunPlaces(lines, run, n);
  });
  return out;
}

std::vector<TReadWord> FindReadWords(std::string_view passage, TReadingKind kind, int length, TDic& dic,
                                     TSeparators separators) {
  std::vector<TReadWord> out;
  if (length < 1) return out;
  const auto n = static_cast<std::size_t>(length);
  const std::vector<TReadingLine> lines = ReadingLines(passage, kind, separators);
  TValidWordFilter filter(dic);
  // One buffer serves all runs, and places are worked out only for accepted ones, so a rejected
  // run costs little.
  std::string run;
  ForEachReadRun(lines, kind, n, [&](const TReadRun& at) {
    CopyReadRun(lines, at, n, run);
    if (!filter.Accepts(run)) return;
    TReadWord& word = out.emplace_back();
    word.Reading = kind;
    word.Backward = at.Backward;
    word.Word = filter.Word();
    word.Places = ReadRunPlaces(lines, at, n);
  });
  filter.Finish();
  return out;
}
