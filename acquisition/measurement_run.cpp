#include "acquisition/measurement_run.h"

#include <utility>

#include "acquisition/instrument_link.h"
#include "device/usbport.h"
#include "framework/host.h"

namespace {

// Runs not idle, counted on the user-interface thread.
int g_activeRuns = 0;

}  // namespace

bool AnyRunInProgress() {
    return g_activeRuns > 0;
}

CMeasurementRun::CMeasurementRun() : m_alive(std::make_shared<Alive>()), m_aliveForTasks(m_alive) {}

CMeasurementRun::~CMeasurementRun() {
    m_alive.reset();
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
    if (IsActive()) {
        --g_activeRuns;
    }
}

void CMeasurementRun::Start(DeviceChoice device,
                            std::function<int(CUsbPort&, std::stop_token)> work,
                            std::function<void(std::optional<int> result)> finished) {
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_state = RunState::Running;
    m_stopRequested = false;
    ++g_activeRuns;
    m_worker = std::jthread([this, device = std::move(device), work = std::move(work),
                             finished = std::move(finished)](std::stop_token stop) mutable {
        CUsbPort port;
        port.SetStopToken(stop);
        std::optional<int> result;
        if (OpenInstrumentLink(port, device)) {
            result = work(port, stop);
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
            m_state = RunState::Idle;
            --g_activeRuns;
            finished(result);
        });
    });
}

void CMeasurementRun::CloseStopRequests() {
    const std::lock_guard lock(m_stopMutex);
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
