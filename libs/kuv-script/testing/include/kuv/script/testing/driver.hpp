// A small automation driver for tests: connects to the engine on the
// loopback port, sends request lines and reads answer lines.
//
//   ScriptDriver driver(port);
//   auto answer = driver.ask({{"op", "wait_idle"}}, "token");   // {"ok":true,...}
#pragma once

#include <kuv/script-protocol/json_text.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace kuv::script::testing {

class ScriptDriver {
public:
    // Tries for `within` while the engine starts listening; an answer that
    // takes longer than `answer_within` counts as none.
    explicit ScriptDriver(int port, std::chrono::milliseconds within = std::chrono::seconds(30),
                          std::chrono::seconds answer_within = std::chrono::seconds(60)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (const auto deadline = std::chrono::steady_clock::now() + within;;) {
            m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                // An engine that never answers fails the test instead of hanging it.
                const timeval answer_limit{.tv_sec = static_cast<time_t>(answer_within.count()), .tv_usec = 0};
                ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &answer_limit, sizeof answer_limit);
                return;
            }
            ::close(std::exchange(m_fd, -1));
            if (std::chrono::steady_clock::now() > deadline) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~ScriptDriver() {
        if (m_fd >= 0) ::close(m_fd);
    }
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;
    ScriptDriver(ScriptDriver&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)), m_buffer(std::move(other.m_buffer)) {}
    ScriptDriver& operator=(ScriptDriver&&) = delete;

    bool connected() const { return m_fd >= 0; }

    void send(std::string_view bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    // The next line, or none once the engine closed the connection or kept silent.
    std::optional<std::string> line() {
        for (;;) {
            if (auto end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            char chunk[4096];
            const ssize_t count = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (count <= 0) return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(count));
        }
    }

    // Sends the step with the token and answers the parsed answer line (null when none came).
    Json ask(const Json& step, std::string_view token) {
        send(Json{{"token", token}, {"step", step}}.dump() + "\n");
        const auto answer = line();
        return answer ? Json::parse(*answer) : Json(nullptr);
    }

private:
    int m_fd = -1;
    std::string m_buffer;
};

}  // namespace kuv::script::testing
