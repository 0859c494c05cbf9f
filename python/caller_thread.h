#pragma once
// The program's user-interface thread in the module: the Python thread that
// calls into the core for a measurement, a calibration, a series or a save.
// There is one instrument and one host in force, so one thread at a time
// holds it (CallerThread): another waits until the first is done, and the
// thread that holds it already (a progress callback that saves a document)
// takes it again. While it is held, the host in force is a headless host
// whose queue is the user-interface thread's (PostToUserInterface): the
// caller runs that queue while it waits for a run (CallerWait), with the GIL
// released, and with the GIL held between slices it hands the run's events
// to Python (ProgressEvents, python/run_events.h) and looks for signals
// (Ctrl+C).

#include <pybind11/pybind11.h>

#include <signal.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/headless/headless_host.h"
#include "python/run_events.h"

namespace wqdpython {

class CallerThread {
public:
    // With the GIL held. Waits, with the GIL released, while another thread
    // holds it; a signal's exception (KeyboardInterrupt) ends the wait and is
    // raised.
    CallerThread();
    ~CallerThread();
    CallerThread(const CallerThread&) = delete;
    CallerThread& operator=(const CallerThread&) = delete;

    HeadlessHost& Host() const { return *m_host; }
    // The messages the host showed since this object was made, from the
    // first not yet taken; each is taken once.
    std::vector<std::string> TakeMessages();

private:
    std::unique_lock<std::recursive_timed_mutex> m_lock;
    std::unique_ptr<HeadlessHost> m_own;  // made by the outermost holder
    HeadlessHost* m_host = nullptr;
    std::size_t m_messagesTaken = 0;
};

// The stop signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) blocked in the threads
// made while this object lives (a run's worker, a series' writer and fit),
// so that they reach the Python thread and never interrupt the instrument's
// reads and waits.
class StopSignalsBlockedInNewThreads {
public:
    StopSignalsBlockedInNewThreads();
    ~StopSignalsBlockedInNewThreads();
    StopSignalsBlockedInNewThreads(const StopSignalsBlockedInNewThreads&) = delete;
    StopSignalsBlockedInNewThreads& operator=(const StopSignalsBlockedInNewThreads&) = delete;

private:
    sigset_t m_previous;
};

// Waiting on the caller's thread for a run to end. The first exception
// raised while the run goes on (a signal's, such as KeyboardInterrupt, or
// the progress callback's) asks the run to stop, as Stop does, and is kept
// until the run is over; the events up to the run's end are still delivered
// (ProgressEvents), an exception of theirs then reported as unraisable.
class CallerWait {
public:
    CallerWait(IHost& host, std::function<bool()> over, std::function<void()> stop)
        : m_host(host), m_over(std::move(over)), m_stop(std::move(stop)) {}

    // With the GIL: runs work; an exception it raises is kept, as above.
    void Guard(const std::function<void()>& work);
    // With the GIL held on entry and on return: runs the host's queue with
    // the GIL released until the run is over; between slices (and as soon
    // as events are pending) delivers them and looks for signals.
    void UntilOver(ProgressEvents& events);
    // The exception kept, with its attributes set (the document, the series),
    // raised; nothing when there was none.
    void RaiseKept(const std::function<void(pybind11::object& error)>& attach);

private:
    void Keep(pybind11::error_already_set error);

    IHost& m_host;
    std::function<bool()> m_over;
    std::function<void()> m_stop;
    std::optional<pybind11::error_already_set> m_kept;
};

// How a run or a series ended: its words, and when it failed without words
// of its own, the last message it showed (no link, a write that failed);
// the other messages it showed since its start.
struct RunEnding {
    EndWords words;
    std::vector<std::string> messages;
};
RunEnding EndingOf(EndWords words, CallerThread& caller);
// Once the run is over: delivers the outcome event and warns of the
// messages; then raises what stopped the run, or wqd.MeasurementError when
// it failed, with result as the exception's attribute (the document, the
// series).
void Conclude(const RunEnding& ending, ProgressEvents& events, CallerWait& wait,
              const char* attribute, const pybind11::object& result);

// Before a run or a series: refuses while one measures already (a progress
// callback that measures: wqd.MeasurementError "A measurement is in
// progress.") and chooses the instrument by its device value ("sim",
// "ftdi", "ftdi:SERIAL", "tty:PATH"; ValueError with the program's message
// for another).
void PrepareToMeasure(const std::string& device);

// Raises the module's exception type name (wqd.SettingsError,
// wqd.MeasurementError) with message, after attach set its attributes.
[[noreturn]] void RaiseModuleError(const char* name, const std::string& message,
                                   const std::function<void(pybind11::object& error)>& attach);
// Warns with wqd.MeasurementWarning; raises what the warning filter makes of it.
void WarnOfMeasurement(const std::string& message);

}  // namespace wqdpython
