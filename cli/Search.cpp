#include "cli/Search.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "cli/Passage.h"
#include "search/Candidates.h"

namespace {

void PutPosition(TOutput& out, const TTextPosition& p) { out.Put(p.Line).Put(':').Put(p.Column); }

// Where a byte of the cleaned text stood in the passage, found by stepping
// from the byte asked about last. The runs ask about positions that move
// steadily one way, so a whole pass costs one walk over the passage, and no
// table of positions is kept.
class TOriginCursor {
 public:
  // passage holds at least one byte that is no separator.
  explicit TOriginCursor(std::string_view passage) : passage_(passage), offset_(passage.size()) { Back(); }

  // The passage offset of the cleaned text's byte at index.
  std::size_t At(std::size_t index) {
    for (; index_ < index; ++index_) Back();
    for (; index_ > index; --index_) Ahead();
    return offset_;
  }

 private:
  // The cleaned text is the passage reversed: its next byte stands before.
  void Back() {
    do --offset_;
    while (IsSeparator(passage_[offset_]));
  }
  void Ahead() {
    do ++offset_;
    while (IsSeparator(passage_[offset_]));
  }

  std::string_view passage_;
  std::size_t offset_;
  std::size_t index_ = 0;
};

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

  const std::string clean = CleanReversed(text);
  // The passage stays only for the positions.
  if (!map) std::string().swap(text);

  const std::size_t m = clean.size();
  // One cursor for each end of the run: each moves one way through a pass.
  std::optional<TOriginCursor> first, last;
  if (map && m > 0) first.emplace(text), last.emplace(text);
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
        if (options.Collect) {
          TFoundRun found{forward, length, run, {}};
          if (map) {
            const TTextPosition a = map->Locate(first->At(start + length - 1));
            const TTextPosition b = map->Locate(last->At(start));
            found.Place = std::to_string(a.Line) + ':' + std::to_string(a.Column) + '-' + std::to_string(b.Line) +
                          ':' + std::to_string(b.Column);
          }
          options.Collect(std::move(found));
          continue;
        }

        if (options.Forward) out.Put(forward ? "forward\t" : "reverse\t");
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
      }
    }
  }
}
