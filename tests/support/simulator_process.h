#pragma once
// `wqdtool simulate OPTIONS` as a child process serving the simulated
// instrument on a pseudo-terminal; stopped when the object goes. The tool's
// path comes from the build.

#include <sys/types.h>

#include <string>
#include <vector>

class SimulatorProcess {
public:
    explicit SimulatorProcess(std::vector<std::string> options);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // The first line the simulator printed: its terminal's path; empty when it
    // did not start.
    const std::string& Path() const { return m_path; }
    // Stops the simulator with SIGTERM; its exit status (1 after a byte the
    // strict protocol rejected), or -1.
    int Stop();
    // Waits for the simulator to end by itself; its exit status, or -1.
    int Wait();
    // What the simulator wrote on standard error until it ended or fell silent
    // for a second.
    std::string Errors();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_path;
};
