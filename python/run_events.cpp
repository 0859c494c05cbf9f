/*
 * Turns what a run reports into events for the progress callback in two stages. AverageEvent
 * copies the numbers out of the document at once and returns a function that builds the dict
 * later. ProgressEvents queues such functions in Add and runs them in Deliver, where Python
 * objects may be made.
 */
#include "python/run_events.h"

#include <pybind11/numpy.h>

#include <utility>
#include <vector>

#include "record/wqddoc.h"

namespace py = pybind11;

namespace wqdpython {

std::function<py::dict()> AverageEvent(const CWQDDoc& doc, int planned) {
    const int points = doc.m_nPoints;
    // Copied now, because the document may change before the dict is built.
    std::vector<double> time(doc.m_dTime, doc.m_dTime + points);
    std::vector<double> mean(doc.m_dAverage, doc.m_dAverage + points);
    return [number = doc.m_nAveragesDone, planned, time = std::move(time), mean = std::move(mean)] {
        py::dict event;
        event["event"] = "average";
        event["number"] = number;
        event["planned"] = planned;
        event["time_us"] = py::array_t<double>(static_cast<py::ssize_t>(time.size()), time.data());
        event["mean"] = py::array_t<double>(static_cast<py::ssize_t>(mean.size()), mean.data());
        return event;
    };
}

void ProgressEvents::Add(std::function<py::dict()> make) {
    if (m_wanted) {
        m_pending.push_back(std::move(make));
    }
}

void ProgressEvents::Deliver() {
    // The queue is emptied before the first call, so when a callback raises, the events after it
    // are dropped and not delivered later.
    for (const auto& make : std::exchange(m_pending, {})) {
        if (!m_wanted) {
            return;
        }
        try {
            m_progress(make());
        } catch (py::error_already_set& error) {
            // Ctrl+C may come while the callback runs: the callback still
            // hears how the run ends.
            m_wanted = error.matches(PyExc_KeyboardInterrupt);
            throw;
        }
    }
}

py::dict OutcomeEvent(const EndWords& outcome) {
    py::dict event;
    event["event"] = "outcome";
    event["end"] = outcome.end;
    event["text"] = outcome.text;
    return event;
}

}  // namespace wqdpython
