/*
 * Counts the file-writing steps as they are asked about and, when a fault is armed, turns the
 * chosen ones into a failure or the end of the process. A writer calls FileFaultInjected before it
 * runs a step; the test functions arm or clear the fault. They share one state behind one mutex,
 * which holds a single fault, so arming another replaces it.
 */
#include "framework/file_faults.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>

namespace {

constexpr std::size_t kDefaultWriteChunk = 64 * 1024;
// Truncate has to stay the last FileStep: counts is sized from it and indexed by the step's value.
constexpr std::size_t kStepCount = static_cast<std::size_t>(FileStep::Truncate) + 1;

// Counted and checked under one lock: a save on another thread (a recovery
// file) may run at the same time.
struct FaultState {
    std::mutex mutex;
    std::array<int, kStepCount> counts{};
    bool armed = false;
    bool kill = false;
    FileStep step = FileStep::Write;
    int nth = 0;
    int times = 1;
    int error = 0;
    std::size_t writeChunk = kDefaultWriteChunk;
};

FaultState& Faults() {
    static FaultState state;
    return state;
}

void Arm(FileStep step, int nth, int times, int error, bool kill) {
    FaultState& state = Faults();
    std::lock_guard lock(state.mutex);
    state.counts = {};
    state.armed = true;
    state.kill = kill;
    state.step = step;
    state.nth = nth;
    state.times = times;
    state.error = error;
}

}  // namespace

bool FileFaultInjected(FileStep step) {
    FaultState& state = Faults();
    std::lock_guard lock(state.mutex);
    int count = ++state.counts[static_cast<std::size_t>(step)];
    // With nth 2 and times 3, counts 2, 3 and 4 fail while 1 and 5 pass. Steps are counted even
    // when nothing is armed.
    if (!state.armed || state.step != step || count < state.nth ||
        count >= state.nth + state.times) {
        return false;
    }
    if (state.kill) {
        ::_exit(kKilledAtFileStep);
    }
    errno = state.error;
    return true;
}

std::size_t FileWriteChunk() {
    FaultState& state = Faults();
    std::lock_guard lock(state.mutex);
    return state.writeChunk;
}

void InjectFileFaultForTesting(FileStep step, int nth, int error, int times) {
    Arm(step, nth, times, error, false);
}

void InjectFileKillForTesting(FileStep step, int nth) {
    Arm(step, nth, 1, 0, true);
}

// The write chunk stays as it was set; SetFileWriteChunkForTesting(0) restores its default.
void ClearFileFaultsForTesting() {
    FaultState& state = Faults();
    std::lock_guard lock(state.mutex);
    state.counts = {};
    state.armed = false;
}

int FileStepCountForTesting(FileStep step) {
    FaultState& state = Faults();
    std::lock_guard lock(state.mutex);
    return state.counts[static_cast<std::size_t>(step)];
}

void SetFileWriteChunkForTesting(std::size_t bytes) {
    FaultState& state = Faults();
    std::lock_guard lock(state.mutex);
    state.writeChunk = bytes == 0 ? kDefaultWriteChunk : bytes;
}
