// The scripted HTTP peer as a child process; its first output line is the
// port it listens on. The process is stopped and reaped when the object goes.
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

    // 0 when the peer did not start.
    int port() const noexcept { return m_port; }

private:
    kuv::testing::ChildProcess m_process;
    int m_port = 0;
};

}  // namespace kuv::http::testing
