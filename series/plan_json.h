#pragma once
// A series plan to and from its JSON. Reading refuses, with a message that
// says where: text that is not JSON (line and column), a key the plan does
// not know (a typo must not be ignored), a value of the wrong kind, a
// setting of the wrong kind (the form's own message, prefixed by the step),
// and steps that cannot be run (no steps, a ladder of fewer than two values
// or from equal to to, a repeat without runs or with an interval that is
// not positive). Steps are numbered as they run: a ladder of five after a
// single run is steps 2 to 6, and messages about it name step 2.
//
// Whether the values stay within their limits is checked when the plan is
// resolved (plan_resolution.h), where each step's settings are known.

#include <string>

#include <nlohmann/json.hpp>

#include "series/located_json.h"
#include "series/series_plan.h"

// Bounds that keep a plan finite.
inline constexpr int kMaxSeriesSteps = 10000;
inline constexpr double kMaxSeriesSeconds = 7 * 24 * 3600.0;  // a wait or an interval
inline constexpr int kMaxReadouts = 10;
inline constexpr std::size_t kMaxLabelLength = 200;
inline constexpr std::size_t kMaxNameLength = 64;

struct PlanReading {
    SeriesPlan plan;
    std::string error;  // empty when the plan was read
};

// Reads a plan from the text of a `.wqdseries` file.
PlanReading ReadSeriesPlan(const std::string& text);
// Reads the plan that stands at pointer ("" for the whole value) of a JSON
// read with its places (a plan inside another file).
PlanReading ReadSeriesPlanAt(const LocatedJson& source, const std::string& pointer);

// The plan as JSON, in the order the reader takes it; what is left at its
// default is left out.
nlohmann::ordered_json SeriesPlanToJson(const SeriesPlan& plan);
// The same as the text of a `.wqdseries` file (indented, ending with a line feed).
std::string SeriesPlanText(const SeriesPlan& plan);

// Whether name may name a series (and so its files): 1 to kMaxNameLength
// letters, digits, '.', '_' or '-', not beginning with '.' or '-'.
bool IsValidSeriesName(const std::string& name);
