/*
 * Lets one Python thread at a time call into the core, and runs that thread's wait for a
 * measurement. A CallerThread takes the process-wide mutex and finds or makes the host; CallerWait
 * then alternates between running the host's queue without the GIL and delivering events with it.
 * An exception raised meanwhile is kept while the run is asked to stop, and Conclude raises it
 * only after the last events are out. The host pointer is shared state too, read and written only
 * while the mutex is held.
 */
#include "python/caller_thread.h"

#include <chrono>
#include <utility>

#include "acquisition/measurement_run.h"
#include "device/bridge_selection.h"

namespace py = pybind11;

namespace wqdpython {

namespace {

// How long the caller waits, with the GIL released, before it looks for
// signals again: what Ctrl+C may take to be noticed.
constexpr std::chrono::milliseconds kSlice{10};

// Recursive, so that a progress callback can enter again on the holding thread; timed, so that a
// waiting thread comes back after each slice to look for signals.
std::recursive_timed_mutex g_callerMutex;
// The outermost holder's host, while a thread holds the caller's role.
HeadlessHost* g_callerHost = nullptr;

py::object ModuleAttribute(const char* name) {
    return py::module_::import("wqd._core").attr(name);
}

}  // namespace

CallerThread::CallerThread() : m_lock(g_callerMutex, std::defer_lock) {
    while (!m_lock.try_lock()) {
        bool locked = false;
        {
            // The holder needs the GIL to deliver its events, so waiting here with the GIL held
            // would block both threads.
            py::gil_scoped_release released;
            locked = m_lock.try_lock_for(kSlice);
        }
        if (locked) {
            break;
        }
        if (PyErr_CheckSignals() != 0) {
            throw py::error_already_set();
        }
    }
    if (!g_callerHost) {
        m_own = std::make_unique<HeadlessHost>();
        g_callerHost = m_own.get();
    }
    m_host = g_callerHost;
    // A nested holder shares the outermost one's host, so it counts from the messages already
    // shown: with 3 there, its first is the fourth.
    m_messagesTaken = m_host->Messages().size();
}

CallerThread::~CallerThread() {
    // This body runs before the members are destroyed, so the pointer is cleared while m_lock
    // still holds the mutex and before m_own deletes the host.
    if (m_own) {
        g_callerHost = nullptr;
    }
}

std::vector<std::string> CallerThread::TakeMessages() {
    const std::vector<HeadlessHost::ShownMessage>& shown = m_host->Messages();
    std::vector<std::string> texts;
    for (std::size_t i = m_messagesTaken; i < shown.size(); ++i) {
        texts.push_back(shown[i].text);
    }
    m_messagesTaken = shown.size();
    return texts;
}

StopSignalsBlockedInNewThreads::StopSignalsBlockedInNewThreads() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaddset(&stopSignals, signal);
    }
    // A new thread inherits the mask of the thread that makes it, so blocking the signals here
    // covers the threads this one starts.
    pthread_sigmask(SIG_BLOCK, &stopSignals, &m_previous);
}

StopSignalsBlockedInNewThreads::~StopSignalsBlockedInNewThreads() {
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

void CallerWait::Guard(const std::function<void()>& work) {
    try {
        work();
    } catch (py::error_already_set& error) {
        Keep(std::move(error));
    }
}

void CallerWait::Keep(py::error_already_set error) {
    if (m_kept) {
        error.discard_as_unraisable("the progress callback of a run that was stopped");
        return;
    }
    m_kept.emplace(std::move(error));
    m_stop();
}

void CallerWait::UntilOver(ProgressEvents& events) {
    for (;;) {
        {
            py::gil_scoped_release released;
            const auto until = std::chrono::steady_clock::now() + kSlice;
            m_host.ProcessUntil([&] {
                return m_over() || events.Pending() || std::chrono::steady_clock::now() >= until;
            });
        }
        Guard([this, &events] {
            events.Deliver();
            if (!m_kept && PyErr_CheckSignals() != 0) {
                throw py::error_already_set();
            }
        });
        // Tested after the delivery; events added since then go out with the delivery in Conclude.
        if (m_over()) {
            return;
        }
    }
}

void CallerWait::RaiseKept(const std::function<void(py::object& error)>& attach) {
    if (!m_kept) {
        return;
    }
    py::error_already_set kept = std::move(*m_kept);
    m_kept.reset();
    py::object error = kept.value();
    attach(error);
    throw kept;
}

RunEnding EndingOf(EndWords words, CallerThread& caller) {
    RunEnding ending{std::move(words), caller.TakeMessages()};
    // Failed without text and with messages "a" and "b", the ending gets the text "b" and keeps
    // "a" as its one message.
    if (ending.words.end == "failed" && ending.words.text.empty() && !ending.messages.empty()) {
        ending.words.text = ending.messages.back();
        ending.messages.pop_back();
    }
    return ending;
}

void Conclude(const RunEnding& ending, ProgressEvents& events, CallerWait& wait,
              const char* attribute, const py::object& result) {
    events.Add([words = ending.words] { return OutcomeEvent(words); });
    // Guarded, because a warning filter may turn a warning into an exception; it is then kept and
    // raised below with the result attached.
    wait.Guard([&events, &ending] {
        events.Deliver();
        for (const std::string& message : ending.messages) {
            WarnOfMeasurement(message);
        }
    });
    const auto attach = [attribute, &result](py::object& error) { error.attr(attribute) = result; };
    wait.RaiseKept(attach);
    if (ending.words.end == "failed") {
        RaiseModuleError("MeasurementError", ending.words.text, attach);
    }
}

void PrepareToMeasure(const std::string& device) {
    // Tested before SelectBridge, so a run in progress keeps the instrument it was started with.
    if (AnyRunInProgress()) {
        RaiseModuleError("MeasurementError", "A measurement is in progress.", [](py::object&) {});
    }
    if (const std::string error = SelectBridge(device); !error.empty()) {
        throw py::value_error(error);
    }
}

void RaiseModuleError(const char* name, const std::string& message,
                      const std::function<void(py::object& error)>& attach) {
    const py::object type = ModuleAttribute(name);
    py::object error = type(message);
    attach(error);
    PyErr_SetObject(type.ptr(), error.ptr());
    throw py::error_already_set();
}

void WarnOfMeasurement(const std::string& message) {
    if (PyErr_WarnEx(ModuleAttribute("MeasurementWarning").ptr(), message.c_str(), 1) != 0) {
        throw py::error_already_set();
    }
}

}  // namespace wqdpython
