#pragma once
// `wqdtool simulate ARGS` as a child process serving the simulated instrument
// on a pseudo-terminal; stopped when the object goes. The tool's path comes
// from the build (WQDTOOL_PATH).

#include <sys/types.h>

#include <string>
#include <vector>

class Simulator {
public:
    explicit Simulator(const std::vector<std::string>& args);
    ~Simulator() { Stop(); }
    // Stops the simulator; its exit status (1 after a byte the strict
    // protocol rejected), or -1 when it was not running.
    int Stop();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // The pseudo-terminal's path; empty when the simulator did not start.
    const std::string& Path() const { return m_path; }

private:
    pid_t m_pid = -1;
    std::string m_path;
};
