#pragma once
// The events a measurement or a series hands to the progress callback, as
// dicts: {"event": "average", "number", "planned", "time_us", "mean"} after
// each average stored (a series adds "step" and "readouts"), {"event":
// "step", ...} as a series' step begins, and last {"event": "outcome",
// "end": "completed" | "stopped" | "failed", "text", ...}. Each is made
// without the GIL from the document as it stands and becomes Python values
// once the GIL is held (ProgressEvents).

#include <pybind11/pybind11.h>

#include <functional>
#include <string>

class CWQDDoc;

namespace wqdpython {

// After an average was stored in doc: its number (the averages done) of
// planned, with copies of the time axis (µs) and the running mean.
std::function<pybind11::dict()> AverageEvent(const CWQDDoc& doc, int planned);

// How a run or a series ended, in words ("completed", "stopped", "failed").
struct EndWords {
    std::string end;
    std::string text;
};
pybind11::dict OutcomeEvent(const EndWords& outcome);

}  // namespace wqdpython
