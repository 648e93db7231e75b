// A test peer as a child process, stopped and reaped when the object goes. It
// either prints the port it listens on as its first output line, or is told
// a port and is ready once that port takes connections.
#pragma once

#include <kuv/testing/child_process.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace kuv::http::testing {

class PeerProcess {
public:
    explicit PeerProcess(std::vector<std::string> arguments)
        : m_process(kuv::testing::ChildProcess::start(std::move(arguments))) {
        if (auto line = m_process.read_line(std::chrono::seconds(30))) m_port = std::atoi(line->c_str());
    }

    PeerProcess(std::vector<std::string> arguments, int port)
        : m_process(kuv::testing::ChildProcess::start(std::move(arguments))) {
        if (m_process.await_port(port)) m_port = port;
    }

    // 0 when the peer did not start.
    int port() const noexcept { return m_port; }

private:
    kuv::testing::ChildProcess m_process;
    int m_port = 0;
};

using kuv::testing::free_loopback_port;

}  // namespace kuv::http::testing
