#include "cli/Search.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/Pieces.h"
#include "search/Candidates.h"
#include "toolkit/Text.h"
#include "toolkit/Threads.h"

namespace {

// Passages below this are searched on the calling thread alone: starting
// threads would cost more than they save.
constexpr std::size_t kThreadsFrom = 256 << 10;

// Whether every byte is below 0x80, checked on threads threads, each
// stretch's pages handed back once checked.
bool IsAscii(std::string_view bytes, unsigned threads, const TInput& input, std::size_t base) {
  std::atomic<bool> ascii{true};
  const std::size_t stretch = (bytes.size() + threads - 1) / threads;
  const auto check = [&](std::size_t from, std::size_t to) {
    constexpr std::size_t kBlock = 1 << 16;
    for (std::size_t at = from; at < to && ascii.load(std::memory_order_relaxed); at += kBlock) {
      const std::size_t end = std::min(to, at + kBlock);
      uint64_t high = 0;
      std::size_t i = at;
      for (; i + 8 <= end; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        high |= word;
      }
      for (; i < end; ++i) high |= static_cast<unsigned char>(bytes[i]);
      if (high & 0x8080808080808080ull) ascii = false;
      input.Release(base + at, base + end);
    }
  };
  if (threads <= 1) {
    check(0, bytes.size());
  } else {
    std::vector<std::jthread> workers;
    for (std::size_t from = 0; from < bytes.size(); from += stretch)
      workers.emplace_back(check, from, std::min(bytes.size(), from + stretch));
  }
  return ascii;
}

void PutPosition(TOutput& out, const TTextPosition& p) { out.Put(p.Line).Put(':').Put(p.Column); }

// The input brought to the 8-bit passage, and the passage's map back to the
// input when the positions are asked for.
struct TSearchText {
  std::string Clean;
  std::optional<TLineMap> Map;
};

TSearchText Prepare(std::string input, bool where, TSeparators separators) {
  TSearchText result;
  TAnsiText text = TAnsiText::FromTextFile(input);
  std::string().swap(input);
  result.Clean = CleanReversed(text.Bytes(), separators);
  // The passage stays only for the positions.
  if (where) result.Map.emplace(std::move(text));
  return result;
}

}  // namespace

void RunSearch(TInput input, const TSearchOptions& options, const TRunProbe* probe, TOutput& out) {
  const std::string_view all = input.Bytes();
  const unsigned threads =
      options.Threads > 0 ? options.Threads : all.size() < kThreadsFrom ? 1u : UsableCores();

  // ASCII is its own 8-bit text, searched where it lies. Other UTF-8 text
  // (and bytes that are not UTF-8, each taken as its Windows-1252
  // character) is searched where it lies too, each piece brought to 8-bit
  // text, with its places for the positions, by the thread that searches
  // it. Text in UTF-16 is converted first into a text of its own (which,
  // for the positions, keeps where its characters came from).
  std::string converted;
  std::string_view text = all;
  std::optional<TLineMap> map;
  const bool ascii = IsAscii(all, threads, input, 0);
  const bool utf16 = all.starts_with("\xFF\xFE") || all.starts_with("\xFE\xFF");
  const bool decode = !ascii && !utf16;
  const bool inPlace = ascii || decode;
  if (ascii) {
    if (options.Where) map.emplace(all);
  } else if (decode) {
  } else if (options.Where) {
    map.emplace(TAnsiText::FromTextFile(all));
    text = map->Passage();
  } else {
    converted = TextFileToAnsi(all);
    text = converted;
  }
  if (!inPlace) input.Close();

  TPieceSearch search;
  search.Text = text;
  search.Decode = decode;
  search.Options = options;
  search.Probe = probe;
  search.Map = map ? &*map : nullptr;
  search.Threads = threads;
  search.PieceBytes = options.PieceBytes;
  if (inPlace && input.IsMapped())
    search.Done = [&input](std::size_t from, std::size_t to) { input.Release(from, to); };
  SearchPieces(search, out);
}

void RunSearch(std::string input, const TSearchOptions& options, const TRunFilter& filter, TOutput& out) {
  const TSearchText text = Prepare(std::move(input), options.Where, options.Separators);
  const std::string& clean = text.Clean;
  const std::optional<TLineMap>& map = text.Map;

  // One cursor for each end of the run: each moves one way through a pass.
  std::optional<TCleanOrigin> first, last;
  if (map && !clean.empty()) {
    first.emplace(map->Passage(), options.Separators);
    last.emplace(map->Passage(), options.Separators);
  }
  std::string run;
  for (const TReading reading : {TReading::Reverse, TReading::Forward}) {
    if (reading == TReading::Forward && !options.Forward) break;
    for (int n = options.FirstLength; n <= options.LastLength; ++n) {
      const auto length = static_cast<std::size_t>(n);
      ForEachRun(clean.size(), n, reading, [&](std::size_t start) {
        CopyRun(clean, start, length, reading, run);
        if (filter && !filter(run)) return;
        if (options.Collect) {
          TFoundRun found{reading == TReading::Forward, length, run, start, {}};
          if (map) {
            const TTextPosition a = map->Locate(first->At(start + length - 1));
            const TTextPosition b = map->Locate(last->At(start));
            found.Place = std::to_string(a.Line) + ':' + std::to_string(a.Column) + '-' + std::to_string(b.Line) +
                          ':' + std::to_string(b.Column);
          }
          options.Collect(std::move(found));
          return;
        }

        if (options.Forward) out.Put(reading == TReading::Forward ? "forward\t" : "reverse\t");
        if (options.LengthRange) out.Put(length).Put('\t');
        out.PutAnsi(run);
        if (map) {
          // The cleaned text is reversed: its later bytes stand earlier in
          // the passage.
          out.Put('\t');
          PutPosition(out, map->Locate(first->At(start + length - 1)));
          out.Put('-');
          PutPosition(out, map->Locate(last->At(start)));
        }
        out.Put('\n');
      });
    }
  }
}
