#pragma once
// Kills a save at each of its steps in turn: the save runs once whole to
// count how often each step runs, then once for every operation of every
// step, in a child process that is ended at that operation as a kill would
// end it. The test looks at what was left after each.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/file_faults.h"
#include "tests/support/child_process.h"

namespace testsupport {

// prepare puts the old file in place before each run; check looks at what
// the run left (the whole save first, then each killed one).
inline void KillAtEveryStep(const std::vector<FileStep>& steps,
                            const std::function<void()>& prepare, const std::function<void()>& save,
                            const std::function<void()>& check) {
    prepare();
    ClearFileFaultsForTesting();
    save();
    check();
    std::vector<std::pair<FileStep, int>> counts;
    for (FileStep step : steps) {
        counts.emplace_back(step, FileStepCountForTesting(step));
    }
    for (const auto& [stepToKill, count] : counts) {
        const FileStep step = stepToKill;  // clang 14 cannot capture a structured binding
        for (int nth = 1; nth <= count; ++nth) {
            SCOPED_TRACE("killed at step " + std::to_string(static_cast<int>(step)) + " #" +
                         std::to_string(nth));
            prepare();
            auto ended = RunInChild(std::chrono::seconds(30), [&] {
                InjectFileKillForTesting(step, nth);
                save();
                return std::string("finished");
            });
            EXPECT_FALSE(ended) << "the save was not killed";
            check();
        }
    }
}

}  // namespace testsupport
