/*
 * Runs the tool with its standard output and standard error on two pipes, takes the first output
 * line as the terminal's path, and later signals and reaps the child. When a pipe or the spawn
 * fails, m_pid stays or becomes -1, so Path() is empty and Stop() and Wait() return -1. Wait()
 * also resets m_pid, so the destructor's Stop() does nothing after a test has ended the child
 * itself.
 */
#include "tests/support/simulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Everything a file descriptor gives until end of file or a second of silence.
std::string ReadAvailable(int fd) {
    std::string text;
    char buffer[256];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 1000) == 1) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace

SimulatorProcess::SimulatorProcess(std::vector<std::string> options) {
    int out[2];
    int err[2];
    // Close-on-exec keeps the pipe ends out of the child except for the copies dup2 makes on 1 and
    // 2. Once the parent closes its write ends, the child's exit gives end of file.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> args = {WQDTOOL_PATH, "simulate"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, WQDTOOL_PATH, &actions, nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    m_out = out[0];
    m_err = err[0];

    char c = 0;
    pollfd p{m_out, POLLIN, 0};
    // Reading single bytes leaves whatever follows the newline in the pipe. The five seconds apply
    // to each byte, not to the whole line.
    while (::poll(&p, 1, 5000) == 1 && ::read(m_out, &c, 1) == 1 && c != '\n') {
        m_path.push_back(c);
    }
}

SimulatorProcess::~SimulatorProcess() {
    Stop();
    ::close(m_out);
    ::close(m_err);
}

int SimulatorProcess::Stop() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
    }
    return Wait();
}

int SimulatorProcess::Wait() {
    if (m_pid <= 0) {
        return -1;
    }
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, 0);
    // A reaped id may be reused by another process, so it is forgotten before anyone can signal it
    // again.
    m_pid = -1;
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SimulatorProcess::Errors() {
    return ReadAvailable(m_err);
}
