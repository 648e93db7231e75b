// A test peer process: started with its arguments, stopped and reaped when
// the object goes. It either prints the port it listens on as its first
// output line, or is told a port and is ready once that port takes connections.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace kuv::http::testing {

class PeerProcess {
public:
    explicit PeerProcess(std::vector<std::string> arguments);
    PeerProcess(std::vector<std::string> arguments, int port);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // 0 when the peer did not start.
    int port() const noexcept { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// A loopback port that was free a moment ago; 0 when none could be had.
int free_loopback_port();

// Runs a command to its end; true when it exits with 0.
bool run_command(std::vector<std::string> arguments);

}  // namespace kuv::http::testing
