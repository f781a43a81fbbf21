/*
 * Turns found runs into JSON objects and prints them one to a line. A place is either parsed back
 * from its text or taken from the run's numbers; text that does not parse gives null.
 */
#include "cli/Json.h"

#include <charconv>
#include <vector>

#include "toolkit/Text.h"

std::string_view RunReadingName(const TFoundRun& run) {
  // --forward's runs are the hidden reading's, read the other way.
  if (run.Reading == TReadingKind::Hidden && run.Forward) return ReadingName(TReadingKind::Forward);
  return ReadingName(run.Reading);
}

TJson RunJson(const TFoundRun& run) {
  TJson object;
  object["word"] = AnsiToUtf8(run.Word);
  object["length"] = run.Length;
  object["reading"] = RunReadingName(run);
  return object;
}

TJson PlaceJson(std::string_view place) {
  // "L:C" pairs apart by '-' (a stretch) or ',' (letters one by one).
  std::vector<TJson> pairs;
  bool letters = false;
  const char* at = place.data();
  const char* const end = place.data() + place.size();
  while (at < end) {
    std::size_t line = 0, column = 0;
    const std::from_chars_result first = std::from_chars(at, end, line);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != ':') return nullptr;
    const auto [next, error] = std::from_chars(first.ptr + 1, end, column);
    if (error != std::errc()) return nullptr;
    pairs.push_back({line, column});
    if (next != end) {
      if (*next != '-' && *next != ',') return nullptr;
      letters = letters || *next == ',';
    }
    at = next + 1;
  }
  // A comma marks single letters, so "1:4,2:1" keeps its whole list, while "1:4-2:1" must be
  // exactly two pairs and gives only from [1, 4] and to [2, 1].
  if (pairs.empty() || (!letters && pairs.size() != 2)) return nullptr;
  TJson object = {{"from", pairs.front()}, {"to", pairs.back()}};
  if (letters || pairs.size() == 1) object["letters"] = pairs;
  return object;
}

TJson PlaceJson(const TFoundRun& run) {
  if (!run.Letters.empty() || run.From.Line == 0) return PlaceJson(run.Letters);
  return {{"from", {run.From.Line, run.From.Column}}, {"to", {run.To.Line, run.To.Column}}};
}

void PutJsonLine(TOutput& out, const TJson& object) {
  // Bytes that are not valid UTF-8 are replaced, as the library's default handler would throw on
  // them.
  out.Put(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)).Put('\n');
}
