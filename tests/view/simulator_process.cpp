/*
 * Runs the tool's simulate command as a child process and reads the first line of its output,
 * through a pipe, into m_path. Stop ends the child with SIGTERM and returns its exit code, or −1
 * without a child or a normal exit.
 */
#include "tests/view/simulator_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

Simulator::Simulator(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) {
        return;
    }
    std::vector<std::string> argv{WQDTOOL_PATH, "simulate"};
    argv.insert(argv.end(), args.begin(), args.end());
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> pointers;
        for (auto& arg : argv) {
            pointers.push_back(arg.data());
        }
        pointers.push_back(nullptr);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    // With the parent's copy of the write end open, the loop below would wait forever on a child
    // that exits before its newline.
    close(out[1]);
    // The first line is the pseudo-terminal's path.
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
        m_path += c;
    }
    close(out[0]);
}

int Simulator::Stop() {
    if (m_pid <= 0) {
        return -1;
    }
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
