// tarnwise-cli's search (list, and find with its probe) as the commands run
// it: the passage opened from a file, mapped or read whole as standard input
// is, and cut into pieces of a few bytes searched on one to three threads.
// Passages of any bytes, or of UTF-8 made from characters that the
// conversion treats apart (letters of two and three bytes, the ellipsis,
// curly quotes, dashes, no-break spaces, characters outside Windows-1252,
// line breaks of every kind, a byte-order mark), or of those characters and
// bytes with no ASCII byte among them (so that every cut falls where a
// character of several bytes begins, or inside one), with --where, --forward,
// ranges of lengths and either cleaning rule (the usual separators, or all
// punctuation); the runs written, or handed over one by one as the ranking
// takes them. find looks the runs up in a small word list of its own.
//
// Property (UTF-16 after its byte-order mark left out): the output is, line
// by line, what a model of the search gives: every run of each length in each
// reading, in order (with find only those
// whose lower-cased, accent-folded form is in the word list, written in that
// form), each with its direction and length when asked for; a run handed
// over says where it begins in the cleaned text; and each position read
// back from the input (the characters from L1:C1 to L2:C2, converted,
// without separators, in the reading's order) gives the run's bytes.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "UDict/UDict.h"
#include "cli/Output.h"
#include "cli/Passage.h"
#include "cli/Search.h"
#include "fuzz/FuzzSupport.h"
#include "support/TempDir.h"
#include "toolkit/Text.h"

namespace {

const char* const kPieces[] = {
    "a",
    "b",
    "e",
    "n",
    "o",
    "m",
    "R",
    "Z",
    " ",
    ".",
    ",",
    "'",
    "-",
    "\t",
    "\n",
    "\r",
    "\r\n",
    "\n\r",
    "\xC3\xA9",          // é
    "\xC3\x89",          // É
    "\xE2\x82\xAC",      // €, 0x80
    "\xE2\x80\xA6",      // the ellipsis: three full stops
    "\xE2\x80\x99",      // ’, an apostrophe
    "\xE2\x80\x93",      // –, a hyphen
    "\xC2\xA0",          // no-break space
    "\xC2\xAD",          // soft hyphen
    "\xE2\x80\x8B",      // zero-width space
    "\xEF\xBB\xBF",      // a byte-order mark within the text
    "\xC4\x80",          // Ā, outside Windows-1252
    "\xF0\x9F\x98\x80",  // outside the first plane
    "\xC5\x93",          // œ, 0x9C
    "\xC2\x81",          // U+0081, which Windows-1252 leaves undefined
};
// The pieces from kFirstWide on have no ASCII byte.
constexpr std::size_t kFirstWide = 18;
constexpr std::size_t kWide = std::size(kPieces) - kFirstWide;

// The usual separators as the manual names them; all punctuation as the
// cleaning defines it.
TSeparators rule = TSeparators::Usual;
bool IsSeparatorByte(char c) {
  if (rule == TSeparators::AllPunctuation) return IsSeparatorIn(rule, c);
  return std::string_view("\r\n ',-.").find(c) != std::string_view::npos;
}

// The input's characters as the search counts them: each valid UTF-8
// sequence one code point, each byte that is no part of one a character of
// its own; each with its 8-bit form, its line and column.
struct TChar {
  std::string Ansi;
  std::size_t Line, Column;
};

// The length of the valid UTF-8 sequence at the text's start, or 0.
std::size_t SequenceAt(std::string_view t) {
  const auto b = static_cast<unsigned char>(t[0]);
  if (b < 0x80) return 1;
  const std::size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || t.size() < n) return 0;
  char32_t c = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    const auto cb = static_cast<unsigned char>(t[k]);
    if ((cb & 0xC0) != 0x80) return 0;
    c = c << 6 | (cb & 0x3F);
  }
  if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

std::vector<TChar> Characters(std::string_view input) {
  std::vector<std::string> units;
  for (std::size_t i = 0; i < input.size();) {
    const std::size_t n = std::max<std::size_t>(SequenceAt(input.substr(i)), 1);
    units.push_back(Utf8ToAnsi(input.substr(i, n)));
    i += n;
  }
  std::vector<TChar> chars;
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < units.size(); ++i) {
    chars.push_back({units[i], line, column++});
    const bool lineBreak = units[i] == "\n" || (units[i] == "\r" && (i + 1 == units.size() || units[i + 1] != "\n"));
    if (lineBreak) line += 1, column = 1;
  }
  return chars;
}

std::string Position(const TChar& c) { return std::to_string(c.Line) + ":" + std::to_string(c.Column); }

// The words of find's list: every word of one or two letters a to z, and
// of three or four of the letters the table's pieces use, that a fixed rule
// keeps (about two in three).
const std::unordered_set<std::string>& Words() {
  static const std::unordered_set<std::string> words = [] {
    std::unordered_set<std::string> w;
    const auto keep = [&w](const std::string& word) {
      unsigned sum = 0;
      for (std::size_t i = 0; i < word.size(); ++i) sum += static_cast<unsigned char>(word[i]) * (i + 2);
      if (sum % 3 != 0) w.insert(word);
    };
    const auto all = [&](const std::string& letters, std::size_t length, const auto& self, std::string word) {
      if (word.size() == length) return keep(word);
      for (const char c : letters) self(letters, length, self, word + c);
    };
    for (std::size_t n = 1; n <= 2; ++n) all("abcdefghijklmnopqrstuvwxyz", n, all, "");
    for (std::size_t n = 3; n <= 4; ++n) all("abemnorz", n, all, "");
    return w;
  }();
  return words;
}

// The folder of the passage and the word list, for the process's life.
const TempDir& Folder() {
  static const TempDir dir(ScratchParent());
  return dir;
}

// The word list loaded, as find loads its dictionary.
TDic& Dictionary() {
  static TDic* const dic = [] {
    std::string list;
    for (const std::string& w : Words()) list += w + "\n";
    WriteFile(Folder().Path("words.txt"), list);
    auto* d = new TDic(false, Folder().Path(""));
    d->LoadDicFile(Folder().Path("words.txt"));
    FUZZ_CHECK(d->Loaded);
    // The model's list is the dictionary's, word for word.
    std::size_t count = 0;
    d->ForEachPlainWord([&count](std::string_view w) { count += Words().contains(std::string(w)); });
    FUZZ_CHECK(count == Words().size());
    return d;
  }();
  return *dic;
}

// The run as find writes it: lower-cased and its accented letters folded one
// for one; whether it is a word of the list.
bool Keep(std::string& run, bool find) {
  if (!find) return true;
  FoldAccentsInPlace(run);
  return Words().contains(run);
}

// What the search should write; with collect, each line also ends with where
// the run begins in the cleaned text.
std::string Model(std::string_view input, const TSearchOptions& options, bool find, bool collect) {
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  const std::vector<TChar> chars = Characters(input);
  // The cleaned text, reversed, and for each of its bytes the character it
  // came from.
  std::string clean;
  std::vector<std::size_t> from;
  for (std::size_t i = chars.size(); i-- > 0;) {
    const std::string& a = chars[i].Ansi;
    for (std::size_t k = a.size(); k-- > 0;)
      if (!IsSeparatorByte(a[k])) clean += a[k], from.push_back(i);
  }
  std::string out;
  for (const bool forward : {false, true}) {
    if (forward && !options.Forward) break;
    for (int n = options.FirstLength; n <= options.LastLength; ++n) {
      const auto length = static_cast<std::size_t>(n);
      if (length > clean.size() || n < 1) continue;
      for (std::size_t i = 0; i + length <= clean.size(); ++i) {
        const std::size_t start = forward ? clean.size() - length - i : i;
        std::string run = clean.substr(start, length);
        if (forward) std::reverse(run.begin(), run.end());
        if (!Keep(run, find)) continue;
        if (options.Forward) out += forward ? "forward\t" : "reverse\t";
        if (options.LengthRange) out += std::to_string(length) + "\t";
        out += AnsiToUtf8(run);
        if (options.Where) {
          const TChar& first = chars[from[start + length - 1]];
          const TChar& last = chars[from[start]];
          out += "\t" + Position(first) + "-" + Position(last);
          // Read back: the characters from first to last, converted, the
          // separators dropped, give the run in the reading's order.
          std::string back;
          for (std::size_t c = from[start + length - 1]; c <= from[start]; ++c)
            for (const char b : chars[c].Ansi)
              if (!IsSeparatorByte(b)) back += b;
          if (!forward) std::reverse(back.begin(), back.end());
          if (find) FoldAccentsInPlace(back);
          FUZZ_CHECK(back == run);
        }
        if (collect) out += "\t@" + std::to_string(start);
        out += "\n";
      }
    }
  }
  return out;
}

// The passage as tarnwise-cli opens it: the file mapped, or, as standard
// input, read whole.
TInput Open(const std::string& input, bool readWhole) {
  const std::string path = Folder().Path("passage.txt");
  WriteFile(path, input);
  if (!readWhole) {
    TInput passage = TInput::Open(path);
    FUZZ_CHECK(passage.IsMapped() || input.empty());
    return passage;
  }
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(file >= 0);
  const int saved = ::dup(0);
  FUZZ_CHECK(::dup2(file, 0) == 0);
  ::close(file);
  TInput passage = TInput::Open("-");
  if (saved >= 0) {
    ::dup2(saved, 0);
    ::close(saved);
  } else {
    ::close(0);
  }
  FUZZ_CHECK(!passage.IsMapped());
  return passage;
}

// The search as tarnwise-cli runs it, its output caught in memory; with
// collect, the runs handed over instead (as the ranking takes them), written
// out here as the output would have them.
std::string Search(const std::string& input, TSearchOptions options, bool find, bool collect, bool readWhole) {
  TInput passage = Open(input, readWhole);
  FUZZ_CHECK(passage.Bytes() == input);
  const int fd = ::memfd_create("search", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  std::string collected;
  if (collect) {
    options.Collect = [&](TFoundRun&& run) {
      if (options.Forward) collected += run.Forward ? "forward\t" : "reverse\t";
      if (options.LengthRange) collected += std::to_string(run.Length) + "\t";
      FUZZ_CHECK(run.Word.size() == run.Length);
      collected += AnsiToUtf8(run.Word);
      FUZZ_CHECK(PlaceText(run).empty() != options.Where);
      if (options.Where) {
        collected += '\t';
        collected += PlaceText(run);
      }
      collected += "\t@" + std::to_string(run.Start) + "\n";
    };
  }
  {
    TOutput out(fd);
    std::unique_ptr<TRunProbe> probe;
    if (find)
      probe = std::make_unique<TRunProbe>(Dictionary(), static_cast<std::size_t>(options.FirstLength),
                                          static_cast<std::size_t>(options.LastLength));
    RunSearch(std::move(passage), options, probe.get(), out);
    out.Flush();
  }
  const std::string bytes = ReadBackAndClose(fd);
  if (collect) {
    FUZZ_CHECK(bytes.empty());
    return collected;
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TFuzzInput in(data, size);
  const uint8_t flags = in.Byte();
  TSearchOptions options;
  options.Forward = flags & 1;
  options.Where = flags & 2;
  options.FirstLength = 1 + static_cast<int>(in.Below(11));
  options.LastLength = options.FirstLength + static_cast<int>(in.Below(3));
  options.LengthRange = (flags & 4) || options.LastLength != options.FirstLength;
  const bool find = flags & 0x30;
  rule = (flags & 0x40) ? TSeparators::AllPunctuation : TSeparators::Usual;
  options.Separators = rule;
  const bool collect = flags & 0x80;
  // Pieces of a few bytes, so that the cuts fall everywhere, on one to three
  // threads.
  const uint8_t how = in.Byte();
  options.Threads = 1 + how % 3;
  const bool readWhole = how & 0x80;
  options.PieceBytes = 1 + in.Below(63);

  // At most a few hundred pieces: each is a task on every pass, and a
  // passage of tiny pieces is cut everywhere long before its end.
  const std::size_t most = std::min<std::size_t>(1200, options.PieceBytes * 256);
  std::string input;
  if (flags & 8) {
    // Characters of the table, now and then a byte as it stands; with
    // noAscii, those of no ASCII byte alone.
    const bool noAscii = how & 0x40;
    for (int k = 0; k < 600 && !in.Empty() && input.size() < most; ++k) {
      const uint8_t b = in.Byte();
      if (b >= 0xF8) {
        input += static_cast<char>(noAscii ? in.Byte() | 0x80 : in.Byte());
      } else {
        const char* piece = kPieces[b % std::size(kPieces)];
        if (noAscii && static_cast<unsigned char>(piece[0]) < 0x80) piece = kPieces[kFirstWide + b % kWide];
        input += piece;
      }
    }
    if (noAscii)
      FUZZ_CHECK(std::all_of(input.begin(), input.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
  } else {
    input = in.Rest().substr(0, most);
  }
  // UTF-16 after its byte-order mark is the window's and the loaders' concern
  // here: the model counts UTF-8 and bytes.
  if (input.starts_with("\xFF\xFE") || input.starts_with("\xFE\xFF")) return 0;
  const std::string expected = Model(input, options, find, collect);
  FUZZ_CHECK(Search(input, options, find, collect, readWhole) == expected);
  return 0;
}
