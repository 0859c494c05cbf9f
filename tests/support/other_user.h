#pragma once
// Work done as another user than the test's own, as someone sharing a folder
// would do it: when the tests run as root, in a child process that became
// nobody. Other users are out of reach of an ordinary user's tests: the part
// of a test that needs one is then left out (CanActAsOtherUser says whether).

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/child_process.h"

namespace testsupport {

constexpr uid_t kNobody = 65534;

inline bool CanActAsOtherUser() {
    return ::geteuid() == 0;
}

// What work returned as nobody; nothing when the child did not answer.
inline std::optional<std::string> AsOtherUser(const std::function<std::string()>& work) {
    return RunInChild(std::chrono::seconds(30), [&work] {
        return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? work()
                                                                : std::string("setuid failed");
    });
}

}  // namespace testsupport
