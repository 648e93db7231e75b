// A child process for tests and benchmarks: its standard output is read
// line by line, and it is ended (SIGTERM, then reaped) when destroyed.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kuv::dbus::testing {

class ChildProcess {
public:
    // Starts argv[0] (looked up in PATH) with extra environment entries
    // ("NAME=value") added to the current environment.
    explicit ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {});
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // The next line of standard output without its newline; none at the end
    // of output or when `limit` passes first.
    std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits for the process to end by itself and returns its exit status
    // (-1 when it was killed by a signal).
    int wait();
    void terminate();

    // Everything the process wrote to standard output until it ended.
    std::string read_all();

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    std::string m_buffer;
    bool m_reaped = false;
};

// Runs a command to its end; its exit status and standard output.
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult run_command(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {});

} // namespace kuv::dbus::testing
