#include "cli/Search.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/Passage.h"
#include "search/Candidates.h"

namespace {

void PutPosition(TOutput& out, const TTextPosition& p) { out.Put(p.Line).Put(':').Put(p.Column); }

}  // namespace

void RunSearch(std::string input, const TSearchOptions& options, const TRunFilter& filter, TOutput& out) {
  std::string text;
  std::optional<TLineMap> map;
  {
    const std::string_view source = WithoutByteOrderMark(input);
    bool wasUtf8 = false;
    text = ToAnsi(source, wasUtf8);
    if (options.Where) map.emplace(text, source, wasUtf8);
  }
  std::string().swap(input);

  std::vector<std::size_t> origin;
  const std::string clean = CleanReversed(text, options.Where ? &origin : nullptr);
  std::string().swap(text);

  const std::size_t m = clean.size();
  std::string run;
  for (const bool forward : {false, true}) {
    if (forward && !options.Forward) break;
    for (int n = options.FirstLength; n <= options.LastLength; ++n) {
      const std::size_t count = CandidateCount(m, n);
      const auto length = static_cast<std::size_t>(n);
      for (std::size_t i = 0; i < count; ++i) {
        // The run takes the cleaned bytes start .. start + length - 1; read
        // forward, it is the same bytes the other way round.
        const std::size_t start = forward ? m - length - i : i;
        run.assign(clean, start, length);
        if (forward) std::reverse(run.begin(), run.end());
        if (filter && !filter(run)) continue;

        if (options.Forward) out.Put(forward ? "forward\t" : "reverse\t");
        if (options.LengthRange) out.Put(length).Put('\t');
        out.PutAnsi(run);
        if (map) {
          // The cleaned text is reversed: its later bytes stand earlier in
          // the passage.
          out.Put('\t');
          PutPosition(out, map->Locate(origin[start + length - 1]));
          out.Put('-');
          PutPosition(out, map->Locate(origin[start]));
        }
        out.Put('\n');
      }
    }
  }
}
