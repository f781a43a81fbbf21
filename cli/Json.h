// The output for scripts: JSON Lines, one object a result, each field named
// (the schema is in tarnwise-cli(1)).
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "cli/Output.h"
#include "cli/Search.h"

// Objects keep their fields in the order they were set.
using TJson = nlohmann::ordered_json;

// The reading a run was found in: "hidden" (the default, read backwards),
// "forward", "alternate", "initials" or "finals".
std::string_view RunReadingName(const TFoundRun& run);

// "word" (UTF-8), "length" and "reading" of a run.
TJson RunJson(const TFoundRun& run);
// The run's place, given as "L1:C1-L2:C2", as {"from": [L1, C1], "to":
// [L2, C2]}; given as each letter's "L:C" joined by commas (the readings of
// single letters), the same with "letters": [[L, C], ...] after them; null
// when it has none.
TJson PlaceJson(std::string_view place);
// The same of a run's place (see PlaceText).
TJson PlaceJson(const TFoundRun& run);

// The object on one line.
void PutJsonLine(TOutput& out, const TJson& object);
