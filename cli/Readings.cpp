#include "cli/Readings.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "UDict/UDict.h"
#include "search/Readings.h"
#include "toolkit/Text.h"
#include "toolkit/Threads.h"

namespace {

// Passages below this are searched on the calling thread alone.
constexpr std::size_t kThreadsFrom = 256 << 10;
// Steps of a reading a part takes, and parts a thread takes in a round.
constexpr std::size_t kPartSteps = 1 << 15;
constexpr std::size_t kPartsAhead = 4;

// A part of the steps of a reading and what it found: its lines, or with
// Collect its runs.
struct TPart {
  std::size_t From = 0;
  std::size_t To = 0;
  std::string Lines;
  std::vector<TFoundRun> Runs;
};

// 8-bit text, each byte as its Windows-1252 character in UTF-8.
void AppendAnsi(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x80) out += c;
    else out += AnsiToUtf8(std::string_view(&c, 1));
  }
}

void AppendPosition(std::string& out, const TTextPosition& p) {
  out += std::to_string(p.Line);
  out += ':';
  out += std::to_string(p.Column);
}

// Where a run was read from, as RunReadings writes it.
std::string PlaceOf(const TLineMap& map, TReadingKind reading, const std::vector<std::size_t>& places) {
  std::string out;
  if (reading == TReadingKind::Hidden || reading == TReadingKind::Forward) {
    const auto [low, high] = std::minmax_element(places.begin(), places.end());
    AppendPosition(out, map.Locate(*low));
    out += '-';
    AppendPosition(out, map.Locate(*high));
    return out;
  }
  for (std::size_t k = 0; k < places.size(); ++k) {
    if (k) out += ',';
    AppendPosition(out, map.Locate(places[k]));
  }
  return out;
}

// Calls take(run) for each run of steps [from, to) of the reading that the
// probe takes for a word, in ForEachReadRun's order: each line read in one
// rolling pass each way (TRunProbe::FindWords) rather than a run at a time.
template <typename Take>
void ForEachProbedRun(const std::vector<TReadingLine>& lines, TReadingKind reading, std::size_t n,
                      const TRunProbe& probe, std::size_t from, std::size_t to, Take&& take) {
  to = std::min(to, ReadRunSteps(lines, reading, n));
  if (from >= to) return;
  const auto count = [&](unsigned line) {
    const std::size_t size = lines[line].Letters.size();
    return size < n ? 0 : size - n + 1;
  };
  std::vector<std::size_t> starts;
  if (reading == TReadingKind::Hidden) {
    // Step i is the run that starts at last - 1 - i: from the passage's end.
    const std::size_t low = count(0) - to;
    probe.FindWords(lines[0].Letters.data() + low, to - from, n, true, starts);
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) take(TReadRun{0, low + *it, true});
    return;
  }
  if (reading == TReadingKind::Forward) {
    probe.FindWords(lines[0].Letters.data() + from, to - from, n, false, starts);
    for (const std::size_t start : starts) take(TReadRun{0, from + start, false});
    return;
  }
  // Each line both ways, then in the reading's order: by where the run
  // begins, the lines in turn, forwards before backwards.
  std::vector<TReadRun> found;
  for (unsigned line = 0; line < lines.size(); ++line) {
    const std::size_t end = std::min(to, count(line));
    if (from >= end) continue;
    for (const bool backward : {false, true}) {
      starts.clear();
      probe.FindWords(lines[line].Letters.data() + from, end - from, n, backward, starts);
      for (const std::size_t start : starts) found.push_back(TReadRun{line, from + start, backward});
    }
  }
  std::sort(found.begin(), found.end(), [](const TReadRun& a, const TReadRun& b) {
    if (a.Start != b.Start) return a.Start < b.Start;
    if (a.Line != b.Line) return a.Line < b.Line;
    return !a.Backward && b.Backward;
  });
  for (const TReadRun& run : found) take(run);
}

}  // namespace

std::string_view ReadingPrefix(const TSearchOptions& options, TReadingKind reading) {
  if (std::popcount(options.Readings) < 2) return {};
  switch (reading) {
    case TReadingKind::Hidden: return "hidden\t";
    case TReadingKind::Forward: return "forward\t";
    case TReadingKind::Alternate: return "alternate\t";
    case TReadingKind::Initials: return "initials\t";
    case TReadingKind::Finals: return "finals\t";
  }
  return {};
}

void RunReadings(TInput input, const TSearchOptions& options, const TRunProbe* probe, TOutput& out) {
  if (options.FirstLength < 1 || options.FirstLength > options.LastLength) return;
  const unsigned threads = options.Threads > 0                   ? options.Threads
                           : input.Bytes().size() < kThreadsFrom ? 1u
                                                                 : UsableCores();
  // The whole passage as 8-bit text, with its lines and columns for Where.
  std::optional<TLineMap> map;
  std::string converted;
  std::string_view passage;
  if (options.Where) {
    map.emplace(TAnsiText::FromTextFile(input.Bytes()));
    passage = map->Passage();
  } else {
    converted = TextFileToAnsi(input.Bytes());
    passage = converted;
  }
  input.Close();
  const auto& folds = OneForOneFolds();
  TThreadCrew crew(threads);
  std::vector<TPart> parts(std::size_t{threads} * kPartsAhead);
  for (int k = 0; k < kReadingKinds; ++k) {
    const auto reading = static_cast<TReadingKind>(k);
    if (!(options.Readings & ReadingBit(reading))) continue;
    // The letters' places only for what shows or keeps them.
    std::vector<TReadingLine> lines =
        ReadingLines(passage, reading, options.Separators, options.Where || options.Collect != nullptr);
    // find looks a run up lower-cased and its accented letters folded one
    // for one, and writes it so: the letters are folded once, and the probe
    // reads them as they stand.
    if (probe)
      for (TReadingLine& line : lines)
        for (char& c : line.Letters) c = folds[static_cast<unsigned char>(c)];
    const std::string_view prefix = ReadingPrefix(options, reading);
    for (int length = options.FirstLength; length <= options.LastLength; ++length) {
      const auto n = static_cast<std::size_t>(length);
      // The steps of the reading cut into parts, searched a round of parts
      // at a time on the crew, each part into its own buffer, and written
      // (or handed over) in order.
      const std::size_t steps = ReadRunSteps(lines, reading, n);
      const auto search = [&](TPart& part) {
        part.Lines.clear();
        part.Runs.clear();
        std::string& text = part.Lines;
        char run[256];
        const auto take = [&](const TReadRun& at) {
          const char* letters = lines[at.Line].Letters.data() + at.Start;
          if (at.Backward) {
            for (std::size_t b = 0; b < n; ++b) run[b] = letters[n - 1 - b];
            letters = run;
          }
          if (options.Collect) {
            TFoundRun& found = part.Runs.emplace_back();
            found.Forward = !at.Backward;
            found.Length = n;
            found.Word.assign(letters, n);
            found.Reading = reading;
            found.Places = ReadRunPlaces(lines, at, n);
            // For hidden and forward runs, where its bytes begin in the
            // cleaned, reversed passage, as the threaded search says.
            if (reading == TReadingKind::Hidden || reading == TReadingKind::Forward)
              found.Start = lines[at.Line].Letters.size() - at.Start - n;
            if (map) {
              if (reading == TReadingKind::Hidden || reading == TReadingKind::Forward) {
                const auto [low, high] = std::minmax_element(found.Places.begin(), found.Places.end());
                found.From = map->Locate(*low);
                found.To = map->Locate(*high);
              } else {
                found.Letters = PlaceOf(*map, reading, found.Places);
              }
            }
            return;
          }
          text += prefix;
          if (options.LengthRange) {
            text += std::to_string(n);
            text += '\t';
          }
          AppendAnsi(text, std::string_view(letters, n));
          if (map) {
            text += '\t';
            text += PlaceOf(*map, reading, ReadRunPlaces(lines, at, n));
          }
          text += '\n';
        };
        if (probe) ForEachProbedRun(lines, reading, n, *probe, part.From, part.To, take);
        else ForEachReadRun(lines, reading, n, take, part.From, part.To);
      };
      for (std::size_t from = 0; from < steps;) {
        std::size_t used = 0;
        for (; used < parts.size() && from < steps; ++used, from += kPartSteps)
          parts[used].From = from, parts[used].To = std::min(steps, from + kPartSteps);
        if (used == 1) search(parts[0]);
        else crew.ForEach(used, [&](std::size_t p) { search(parts[p]); });
        for (std::size_t p = 0; p < used; ++p) {
          if (!options.Collect) {
            out.Write(parts[p].Lines);
            continue;
          }
          for (TFoundRun& found : parts[p].Runs) options.Collect(std::move(found));
        }
      }
    }
  }
}
