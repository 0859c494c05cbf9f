/*
 * Runs one piece of work on a worker thread that opens, owns and closes the link, and brings its
 * results back as tasks on the user-interface thread. The list of active runs is kept on that
 * thread: Start adds a run, and the task reporting its end, or the destructor, takes it out. The
 * worker posts that task last, so it follows everything the work posted.
 */
#include "acquisition/measurement_run.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "acquisition/instrument_link.h"
#include "device/usbport.h"
#include "framework/host.h"

namespace {

// Runs not idle, on the user-interface thread.
std::vector<CMeasurementRun*> g_activeRuns;
// What waits for no run to be in progress.
std::vector<std::function<void()>> g_whenNoRun;

// A run is idle again: it no longer counts, and once none does, what
// waited for that runs after the task at hand.
void RunEnded(CMeasurementRun* run) {
    std::erase(g_activeRuns, run);
    if (g_activeRuns.empty()) {
        // The list is emptied before posting, so a later wait goes into a fresh one. Posting lets
        // the finished callback, called right after RunEnded, go first.
        for (std::function<void()>& then : std::exchange(g_whenNoRun, {})) {
            AfxHost().PostToUserInterface(std::move(then));
        }
    }
}

}  // namespace

bool AnyRunInProgress() {
    return !g_activeRuns.empty();
}

CMeasurementRun* RunInProgress() {
    return g_activeRuns.empty() ? nullptr : g_activeRuns.front();
}

void WhenNoRunInProgress(std::function<void()> then) {
    if (g_activeRuns.empty()) {
        then();
    } else {
        g_whenNoRun.push_back(std::move(then));
    }
}

CMeasurementRun::CMeasurementRun() : m_alive(std::make_shared<Alive>()), m_aliveForTasks(m_alive) {}

CMeasurementRun::~CMeasurementRun() {
    // From here on, tasks of this run still queued do nothing. That includes the one that would
    // make it idle, so the destructor calls RunEnded itself.
    m_alive.reset();
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
    if (IsActive()) {
        RunEnded(this);
    }
}

void CMeasurementRun::Start(DeviceChoice device,
                            std::function<int(CUsbPort&, std::stop_token)> work,
                            std::function<void(std::optional<int> result)> finished) {
    // A run that is idle again still has a joinable thread, which has already posted its last
    // task.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_state = RunState::Running;
    m_stopRequested = false;
    g_activeRuns.push_back(this);
    m_worker = std::jthread([this, device = std::move(device), work = std::move(work),
                             finished = std::move(finished)](std::stop_token stop) mutable {
        CUsbPort port;
        port.SetStopToken(stop);
        std::optional<int> result;
        if (OpenInstrumentLink(port, device)) {
            result = work(port, stop);
            // Comes before the stop test, so that RequestStop can no longer change the answer
            // between the work's return and the purge.
            CloseStopRequests();
            if (stop.stop_requested()) {
                port.Purge();
            }
            port.Close();
        } else {
            CloseStopRequests();
            Post([text = CantConnectText()] { AfxMessageBox(text); });
        }
        Post([this, result, finished = std::move(finished)] {
            // The run is idle and off the list before finished is called, so finished may start
            // the next run.
            m_state = RunState::Idle;
            RunEnded(this);
            finished(result);
        });
    });
}

void CMeasurementRun::CloseStopRequests() {
    const std::lock_guard lock(m_stopMutex);
    // This also overwrites Stopping; m_stopRequested is what still tells of the stop afterwards.
    m_state = RunState::Finishing;
}

void CMeasurementRun::RequestStop() {
    const std::lock_guard lock(m_stopMutex);
    if (m_state == RunState::Running) {
        // The token first: whoever sees the state change finds the stop asked.
        m_worker.request_stop();
        m_stopRequested = true;
        m_state = RunState::Stopping;
    }
}

void CMeasurementRun::Post(std::function<void()> task) {
    AfxHost().PostToUserInterface([alive = m_aliveForTasks, task = std::move(task)] {
        if (alive.lock()) {
            task();
        }
    });
}

void CMeasurementRun::Wait() {
    AfxHost().ProcessUntil([this] { return !IsActive(); });
}
