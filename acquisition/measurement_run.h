#pragma once
// A run of the instrument on a worker thread: a measurement or an offset
// calibration. The worker opens the link (which takes a moment to settle),
// owns it for the run's duration and hands
// everything it measured to the user-interface thread (Post), which alone
// writes the document. A stop request reaches the link's waits at once.
//
// States: idle, running, stopping, finishing. Start makes the run running and
// RequestStop stopping, on the user-interface thread; the worker makes it
// finishing when its work has returned; the run is idle again when the task
// that reports its end has run, after every task the work posted. A stop
// asked for once the work has returned changes nothing: the end reported is
// what the work returned. There is one instrument: while any run is not idle,
// no other may start (AnyRunInProgress).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "device/bridge_selection.h"

class CUsbPort;

enum class RunState { Idle, Running, Stopping, Finishing };

class CMeasurementRun {
public:
    CMeasurementRun();
    // A run still going is stopped and waited for; what it posts afterwards is dropped.
    ~CMeasurementRun();
    CMeasurementRun(const CMeasurementRun&) = delete;
    CMeasurementRun& operator=(const CMeasurementRun&) = delete;

    // Readable from any thread (a test's alarm waits for a stop to be taken).
    RunState State() const { return m_state.load(); }
    bool IsActive() const { return State() != RunState::Idle; }
    // Whether a stop was asked for before the work returned.
    bool StopWasRequested() const { return m_stopRequested.load(); }

    // Opens the link to the chosen instrument on a worker thread and runs
    // work(port, stop) there. A link that cannot be opened gets "Can't
    // connect to device" (with the cause) on the user-interface thread, and
    // the work does not run. When the work returns, the link is purged if the
    // run was stopped and closed. finished runs on the user-interface thread
    // after all the work posted, in every case, with what the work returned
    // (nothing when it did not run).
    void Start(DeviceChoice device, std::function<int(CUsbPort&, std::stop_token)> work,
               std::function<void(std::optional<int> result)> finished);
    // Asks a running run to stop; harmless otherwise, also once its work has
    // returned.
    void RequestStop();
    // From the worker: runs task on the user-interface thread, unless this
    // run object is gone by then.
    void Post(std::function<void()> task);
    // On the user-interface thread: handles posted tasks until the run is idle.
    void Wait();

private:
    // Shared with the tasks in flight, so that a task that comes after the
    // run object went does nothing.
    struct Alive {};

    // On the worker, once the work returned: the run is finishing, and no
    // stop counts any more.
    void CloseStopRequests();

    std::atomic<RunState> m_state{RunState::Idle};
    std::atomic<bool> m_stopRequested{false};
    // Orders a stop request against the work's return: either the stop comes
    // first (the run is stopping) or the work's result stands.
    std::mutex m_stopMutex;
    std::shared_ptr<Alive> m_alive;
    // The worker's view of m_alive; never changed, so it may read it while
    // the user-interface thread lets m_alive go.
    const std::weak_ptr<Alive> m_aliveForTasks;
    std::jthread m_worker;
};

// Whether a run or calibration is in progress, whoever started it.
bool AnyRunInProgress();
// The run in progress (there is one instrument); null when none is.
CMeasurementRun* RunInProgress();
// Runs then on the user-interface thread once no run is in progress: at
// once when none is, else after the last one's end was reported.
void WhenNoRunInProgress(std::function<void()> then);
