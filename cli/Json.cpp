#include "cli/Json.h"

#include <charconv>

#include "toolkit/Text.h"

std::string_view ReadingName(const TFoundRun& run) { return run.Forward ? "forward" : "reverse"; }

TJson RunJson(const TFoundRun& run) {
  TJson object;
  object["word"] = AnsiToUtf8(run.Word);
  object["length"] = run.Length;
  object["reading"] = ReadingName(run);
  return object;
}

TJson PlaceJson(std::string_view place) {
  std::size_t numbers[4] = {};
  const char* at = place.data();
  const char* const end = place.data() + place.size();
  for (int i = 0; i < 4; ++i) {
    const auto [next, error] = std::from_chars(at, end, numbers[i]);
    if (error != std::errc() || (i < 3 && (next == end || *next != (i == 1 ? '-' : ':')))) return nullptr;
    at = next + 1;
  }
  return {{"from", {numbers[0], numbers[1]}}, {"to", {numbers[2], numbers[3]}}};
}

void PutJsonLine(TOutput& out, const TJson& object) {
  out.Put(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)).Put('\n');
}
