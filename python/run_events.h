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
#include <vector>

class CWQDDoc;

namespace wqdpython {

// A run's events for the progress callback, made on the user-interface
// thread without the GIL and turned into Python values with it.
class ProgressEvents {
public:
    explicit ProgressEvents(pybind11::object progress)
        : m_progress(std::move(progress)), m_wanted(!m_progress.is_none()) {}

    // Without the GIL: make builds the event (a dict) once the GIL is held;
    // nothing is kept without a callback.
    void Add(std::function<pybind11::dict()> make);
    bool Pending() const { return !m_pending.empty(); }
    // With the GIL: calls the callback with each event in turn; what it
    // raises goes on, and but for a KeyboardInterrupt the callback is called
    // no more.
    void Deliver();

private:
    pybind11::object m_progress;
    bool m_wanted;
    std::vector<std::function<pybind11::dict()>> m_pending;
};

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
