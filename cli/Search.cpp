#include "cli/Search.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Pieces.h"
#include "cli/Readings.h"
#include "search/Candidates.h"
#include "toolkit/Text.h"
#include "toolkit/Threads.h"

namespace {

// Passages below this are searched on the calling thread alone: starting
// threads would cost more than they save.
constexpr std::size_t kThreadsFrom = 256 << 10;

// Whether every byte is below 0x80, checked on threads threads.
bool IsAscii(std::string_view bytes, unsigned threads) {
  constexpr std::size_t kBlock = 1 << 20;
  std::atomic<bool> ascii{true};
  TThreadCrew crew(threads);
  crew.ForEach((bytes.size() + kBlock - 1) / kBlock, [&](std::size_t block) {
    if (!ascii.load(std::memory_order_relaxed)) return;
    const std::size_t from = block * kBlock, to = std::min(bytes.size(), from + kBlock);
    uint64_t high = 0;
    std::size_t i = from;
    for (; i + 8 <= to; i += 8) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      high |= word;
    }
    for (; i < to; ++i) high |= static_cast<unsigned char>(bytes[i]);
    if (high & 0x8080808080808080ull) ascii = false;
  });
  return ascii;
}

}  // namespace

std::string PlaceText(const TFoundRun& run) {
  if (!run.Letters.empty() || run.From.Line == 0) return run.Letters;
  std::string place = std::to_string(run.From.Line);
  place += ':';
  place += std::to_string(run.From.Column);
  place += '-';
  place += std::to_string(run.To.Line);
  place += ':';
  place += std::to_string(run.To.Column);
  return place;
}

void RunSearch(TInput& input, const TSearchOptions& options, const TRunProbe* probe, TOutput& out) {
  if (options.Readings != 0) {
    RunReadings(std::move(input), options, probe, out);
    return;
  }
  const std::string_view all = input.Bytes();
  const unsigned threads = options.Threads > 0 ? options.Threads : all.size() < kThreadsFrom ? 1u : UsableCores();

  // ASCII is its own 8-bit text, searched where it lies. Other UTF-8 text
  // (and bytes that are not UTF-8, each taken as its Windows-1252
  // character) is searched where it lies too, each piece brought to 8-bit
  // text, with its places for the positions, by the thread that searches
  // it, and each piece finds the lines and columns of its positions for
  // itself. Text in UTF-16 is converted first into a text of its own
  // (which, for the positions, keeps where its characters came from).
  std::string converted;
  std::string_view text = all;
  std::optional<TLineMap> map;
  const bool ascii = IsAscii(all, threads);
  const bool utf16 = all.starts_with("\xFF\xFE") || all.starts_with("\xFE\xFF");
  const bool decode = !ascii && !utf16;
  if (utf16) {
    if (options.Where) {
      map.emplace(TAnsiText::FromTextFile(all));
      text = map->Passage();
    } else {
      converted = TextFileToAnsi(all);
      text = converted;
    }
    input.CheckUnchanged();
    input.Close();
  }

  TPieceSearch search;
  search.Text = text;
  search.Decode = decode;
  search.Options = options;
  search.Probe = probe;
  search.Map = map ? &*map : nullptr;
  search.Threads = threads;
  search.PieceBytes = options.PieceBytes;
  SearchPieces(search, out);
  input.CheckUnchanged();
}
