// tarnwise-cli's search (list, and find with its probe) over a passage with
// no ASCII byte, on two to eight threads in pieces of one to sixteen bytes:
// every cut falls where a character of two, three or four bytes begins, and
// a piece smaller than a character holds none. The passage is made of
// letters that fold to a to z (of Windows-1252 and beyond it), characters
// that are separators (the no-break space, dashes, curly quotes, the
// ellipsis, which becomes three full stops), characters the conversion drops
// (the soft hyphen, the zero-width space, a byte-order mark within the
// text), characters of four bytes, and bytes that are no part of a sequence
// or begin one that is cut short; with --where, --forward, ranges of lengths,
// either cleaning rule, and the runs written or handed over one by one as the
// ranking takes them.
//
// Property: the output, and the runs handed over with where each begins, are
// byte for byte those of the same search on one thread in one piece, read
// from the mapped file or from the whole of standard input.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UDict/UDict.h"
#include "cli/Output.h"
#include "cli/Passage.h"
#include "cli/Search.h"
#include "fuzz/FuzzSupport.h"
#include "support/TempDir.h"

namespace {

const char* const kCharacters[] = {
    // Letters that fold to e, a, c, s, o, n, i, y, z, r.
    "\xC3\xA9",
    "\xC3\x89",
    "\xC3\xA0",
    "\xC3\x80",
    "\xC3\xA7",
    "\xC5\xA1",
    "\xC5\xA0",
    "\xC3\xB6",
    "\xC3\xB1",
    "\xC3\xAF",
    "\xC3\xBD",
    "\xC5\xBE",
    "\xC5\x99",
    // Letters of two: æ, œ, ß.
    "\xC3\xA6",
    "\xC5\x93",
    "\xC3\x9F",
    // Outside Windows-1252: Ā, ł, ō.
    "\xC4\x80",
    "\xC5\x82",
    "\xC5\x8D",
    // Separators: no-break space, en and em dash, curly quote, ellipsis.
    "\xC2\xA0",
    "\xE2\x80\x93",
    "\xE2\x80\x94",
    "\xE2\x80\x99",
    "\xE2\x80\xA6",
    // Dropped: soft hyphen, zero-width space, byte-order mark.
    "\xC2\xAD",
    "\xE2\x80\x8B",
    "\xEF\xBB\xBF",
    // Neither letter nor separator: the euro, the inverted question mark,
    // U+0081, a CJK character, a character of four bytes.
    "\xE2\x82\xAC",
    "\xC2\xBF",
    "\xC2\x81",
    "\xE6\xB0\xB4",
    "\xF0\x9F\x98\x80",
    // Bytes that are no part of a sequence, and sequences cut short.
    "\x80",
    "\xBF",
    "\xE9",
    "\xFF",
    "\xC3",
    "\xE2\x82",
    "\xF0\x9F\x98",
};

// The folder of the passage and the word list, for the process's life.
const TempDir& Folder() {
  static const TempDir dir(ScratchParent());
  return dir;
}

// Every word of one or two of the letters the table folds to, and of three
// or four that a fixed rule keeps (about one in two).
TDic& Dictionary() {
  static TDic* const dic = [] {
    const std::string letters = "eacsonizyr";
    std::string list;
    const auto all = [&](std::size_t length, const auto& self, std::string word) -> void {
      if (word.size() == length) {
        unsigned sum = 0;
        for (std::size_t i = 0; i < word.size(); ++i) sum += static_cast<unsigned char>(word[i]) * (i + 3);
        if (length <= 2 || sum % 2 == 0) list += word + "\n";
        return;
      }
      for (const char c : letters) self(length, self, word + c);
    };
    for (std::size_t n = 1; n <= 4; ++n) all(n, all, "");
    WriteFile(Folder().Path("words.txt"), list + "aesthete\ncaesar\n");
    auto* d = new TDic(false, Folder().Path(""));
    d->LoadDicFile(Folder().Path("words.txt"));
    FUZZ_CHECK(d->Loaded);
    return d;
  }();
  return *dic;
}

// find's probe of the word list for each range of lengths, made once: the
// searches only read it.
const TRunProbe& Probe(int first, int last) {
  static std::map<std::pair<int, int>, std::unique_ptr<TRunProbe>> probes;
  std::unique_ptr<TRunProbe>& probe = probes[{first, last}];
  if (!probe)
    probe = std::make_unique<TRunProbe>(Dictionary(), static_cast<std::size_t>(first), static_cast<std::size_t>(last));
  return *probe;
}

// The passage as tarnwise-cli opens it: the file mapped, or, as standard
// input, read whole.
TInput Open(const std::string& path, bool readWhole) {
  if (!readWhole) return TInput::Open(path);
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
  return passage;
}

// The search's output, or with collect the runs handed over, each with its
// direction, length, word, place and start.
std::string Search(const std::string& path, TSearchOptions options, bool find, bool collect, bool readWhole) {
  const int fd = ::memfd_create("search", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  std::string collected;
  if (collect) {
    options.Collect = [&](TFoundRun&& run) {
      collected += (run.Forward ? "f " : "r ") + std::to_string(run.Length) + " " + run.Word + " " + PlaceText(run) +
                   " @" + std::to_string(run.Start) + "\n";
    };
  }
  {
    TOutput out(fd);
    RunSearch(Open(path, readWhole), options, find ? &Probe(options.FirstLength, options.LastLength) : nullptr, out);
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
  options.FirstLength = 1 + static_cast<int>(in.Below(9));
  options.LastLength = options.FirstLength + static_cast<int>(in.Below(4));
  options.LengthRange = (flags & 4) || options.LastLength != options.FirstLength;
  const bool find = flags & 8;
  options.Separators = (flags & 0x10) ? TSeparators::AllPunctuation : TSeparators::Usual;
  const bool collect = flags & 0x20;
  const bool readWhole = flags & 0x40;
  const uint8_t how = in.Byte();
  const unsigned threads = 2 + how % 7;
  const std::size_t pieceBytes = 1 + in.Below(15);

  // At most a hundred pieces or so: each is a task, and each piece smaller
  // than a run decodes the stretch before it again.
  const std::size_t most = std::min<std::size_t>(1200, pieceBytes * 96);
  std::string input;
  while (!in.Empty() && input.size() < most) {
    const uint8_t b = in.Byte();
    // Now and then a high byte as it stands.
    if (b >= 0xF0) input += static_cast<char>(in.Byte() | 0x80);
    else input += kCharacters[b % std::size(kCharacters)];
  }
  FUZZ_CHECK(std::all_of(input.begin(), input.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
  // UTF-16 after its byte-order mark is converted whole before the search:
  // no cut of UTF-8 to check there.
  if (input.starts_with("\xFF\xFE") || input.starts_with("\xFE\xFF")) return 0;
  const std::string path = Folder().Path("passage.txt");
  WriteFile(path, input);

  TSearchOptions whole = options;
  whole.Threads = 1;
  whole.PieceBytes = input.size() + 1;
  const std::string expected = Search(path, whole, find, collect, false);
  options.Threads = threads;
  options.PieceBytes = pieceBytes;
  FUZZ_CHECK(Search(path, options, find, collect, readWhole) == expected);
  return 0;
}
