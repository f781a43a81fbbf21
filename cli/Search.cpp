#include "cli/Search.h"

#include <optional>
#include <string>
#include <string_view>

#include "cli/Passage.h"
#include "search/Candidates.h"

namespace {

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
