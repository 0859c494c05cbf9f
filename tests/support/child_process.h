#pragma once
// Runs a piece of a test in a child process: so that a hang fails the test
// within a time limit instead of stopping the whole suite, or so that the
// piece can give up privileges the rest of the test keeps.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// What work returned in the child, or nothing when the child did not end
// within limit (it is then killed) or ended without answering.
inline std::optional<std::string> RunInChild(std::chrono::milliseconds limit,
                                             const std::function<std::string()>& work) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return std::nullopt;
    }
    pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string result = work();
        std::string message = "=" + result;  // "=" marks an answer, also an empty one
        (void)!::write(channel[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    while (!ended) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{channel[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[512];
        ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        ended = got <= 0;
        if (got > 0) {
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(channel[0]);
    if (!ended) {
        ::kill(child, SIGKILL);
    }
    ::waitpid(child, nullptr, 0);
    if (!ended || answer.empty()) {
        return std::nullopt;
    }
    return answer.substr(1);
}

}  // namespace testsupport
