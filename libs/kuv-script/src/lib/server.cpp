// The automation server thread: binds the loopback port, serves one driver
// at a time, one answer line per request line, in order.
#include "connection.hpp"

#include "../memory_watch/sampler.hpp"

#include <kuv/script/engine.hpp>

#include <kuv/base/log.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/base/utf8.hpp>
#include <kuv/script-protocol/request.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

namespace kuv::script {
namespace {

using namespace std::chrono_literals;
using detail::Connection;
using detail::MemorySampler;

constexpr std::string_view log_target = "kuv_script";

// A listening socket on 127.0.0.1:port, or the system's error text.
std::expected<int, std::string> listen_on(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    // Lets the bind succeed while closed connections of an earlier run still linger on the port.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        // Copied before the close, which may overwrite errno.
        std::string error = std::strerror(errno);
        ::close(fd);
        return std::unexpected(std::move(error));
    }
    return fd;
}

// Keeps trying while another process holds the port, such as an earlier run that is still shutting
// down. None means the time ran out and the error was logged.
std::optional<int> bind_with_retries(std::uint16_t port) {
    std::this_thread::sleep_for(300ms);
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    // The flag turns true after the first failed round, so a busy port is warned about once and
    // not four times a second.
    for (bool warned = false;; warned = true) {
        auto listening = listen_on(port);
        if (listening) return *listening;
        // Looked at only after a failed try, so a port that comes free during the last pause is
        // still taken.
        if (std::chrono::steady_clock::now() >= deadline) {
            log::error(log_target,
                       "kuv-script: bind 127.0.0.1:{} failed after 15s: {} — this app has NO kuvscript engine; "
                       "anything driving this port is reaching a DIFFERENT process",
                       port, listening.error());
            return std::nullopt;
        }
        if (!warned) log::warn(log_target, "kuv-script: 127.0.0.1:{} still busy ({}) — waiting for it", port, listening.error());
        std::this_thread::sleep_for(250ms);
    }
}

// Starts, replaces or stops the connection's memory watch.
Response watch_memory(Connection& connection, std::optional<MemorySampler>& sampler, std::uint64_t interval_ms,
                      const ThreadStarter& start_thread) {
    // Checked before the running sampler is touched, so a refused interval such as 50 leaves the
    // current watch as it was. 0 passes and just stops it.
    if (interval_ms != 0 && (interval_ms < 100 || interval_ms > 60000))
        return Response::error("memory_watch interval must be 0 or 100..60000 ms", false);
    // The old sampler must be gone before the new watch begins, or the samples of both would mix
    // on the connection.
    sampler.reset();
    if (interval_ms != 0) {
        // One tick runs on this thread at once, ahead of the answer line, so the first sample does
        // not wait for an interval to pass.
        detail::memory_watch_tick(connection);
        sampler.emplace(connection, std::chrono::milliseconds(interval_ms), start_thread);
    }
    return Response::success();
}

// Produces the answer to one request line. A line that does not parse or has a wrong token gets a
// final failure, but the connection stays open for the next line. The token travels inside the
// request, so parsing comes first, and the step is not looked at until the token matches.
Response answer_line(std::string_view line, std::string_view token, Connection& connection,
                     std::optional<MemorySampler>& sampler, const ThreadStarter& start_thread) {
    auto request = Request::from_json(utf8::trim(line));
    if (!request) return Response::error("bad request: " + request.error(), false);
    if (!detail::same_token(request->token, token)) return Response::error("bad token", false);
    // Handled on this thread because it needs the connection and the sampler, which the executor
    // never sees.
    if (const auto* watch = request->step.get_if<op::MemoryWatch>())
        return watch_memory(connection, sampler, watch->interval_ms, start_thread);
    // Blocks until the step has its final answer, which keeps the answers in the order of the
    // requests.
    return run_on_main(std::move(request->step));
}

void serve_connection(int fd, std::string_view token, const ThreadStarter& start_thread) {
    Connection connection(fd);
    // Declared after the connection, so it is stopped (and its last sample
    // written) before the connection closes.
    std::optional<MemorySampler> sampler;
    while (auto line = connection.read_line()) {
        // A failed write means the answer cannot be delivered, so no further request of this
        // driver is read.
        if (!connection.write_all(answer_line(*line, token, connection, sampler, start_thread).to_line())) break;
    }
}

}  // namespace

// The plain way to start a thread. The caller must join or detach the result, since destroying a
// std::thread that is still joinable ends the program.
std::thread start_system_thread(std::function<void()> work) { return std::thread(std::move(work)); }

// Blocks its thread for as long as the server lives and returns only when the port could not be
// bound or a Panic ended the loop. The thread starter is held by reference, so it must stay valid
// until then.
void serve(std::uint16_t port, std::string token, const ThreadStarter& start_thread) {
    const auto listening = bind_with_retries(port);
    if (!listening) return;
    // A fatal error here ends this thread only, never the program it drives.
    try {
        // One connection is served to its end before the next is accepted; other drivers wait in
        // the listen queue meanwhile.
        for (;;) {
            const int fd = ::accept4(*listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            serve_connection(fd, token, start_thread);
        }
    } catch (const Panic& failure) {
        ::close(*listening);
        // The listening socket is already closed here, so new drivers are refused at once instead
        // of queueing for a server that no longer answers.
        log::error(log_target, "kuv-script: the automation server stopped: {}", failure.what());
    }
}

}  // namespace kuv::script
