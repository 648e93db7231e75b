// A loopback HTTP proxy in front of a plain-http test server that behaves as
// a busy or careless server does: every request takes `latency`, a request
// that finds `max_concurrent` others in hand is refused for load, and the
// preconditions of writes may be dropped, as by a server that ignores
// If-Match and If-None-Match, or the tags of answers weakened. One request
// per connection.
//
//   DavServer server(ServerKind::Lighttpd);
//   FaultProxy proxy(server.base_url(), {.max_concurrent = 2});
//   proxy.base_url();   // "http://127.0.0.1:40124/dav/"
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kuv::webdav::testing {

enum class UploadDamage : std::uint8_t { None, LastByteChanged, LastByteDropped };

struct FaultProxyOptions {
    std::chrono::milliseconds latency{50};
    // Requests handled at once; one more is answered `refusal_status` after the latency.
    std::size_t max_concurrent = std::numeric_limits<std::size_t>::max();
    std::uint16_t refusal_status = 503;
    // Sent with each refusal when set.
    std::optional<int> retry_after_seconds = std::nullopt;
    // If-Match and If-None-Match are dropped before the request is passed on.
    bool ignore_preconditions = false;
    // Every ETag header of an answer is made weak, as by a server that tags
    // only weakly (listings are passed on unchanged).
    bool weaken_tags = false;
    // Every ETag header of an answer is dropped, as by a server that tags nothing.
    bool drop_tags = false;
    // The Depth header of each request is replaced by this, as by a server
    // that answers another depth than the one asked for.
    std::optional<std::string> depth = std::nullopt;
    // Each answer 200 goes out chunked, with this as its Content-Length
    // beside, as a careless server sends it; the chunks say where it ends.
    std::optional<std::string> announced_length = std::nullopt;
    // Each PUT body is passed on damaged, as a server that stores content
    // other than it received.
    UploadDamage upload_damage = UploadDamage::None;
};

class FaultProxy {
public:
    // `upstream_url` is a plain-http loopback address ("http://127.0.0.1:PORT/path/").
    FaultProxy(std::string upstream_url, FaultProxyOptions options);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    // The upstream address with the proxy's port.
    std::string base_url() const;
    std::size_t refused() const { return m_refused; }
    std::size_t passed() const { return m_passed; }

private:
    void accept_loop();
    void handle(int client);
    bool forward(int client, const std::string& head, const std::string& body);

    FaultProxyOptions m_options;
    int m_upstream_port = 0;
    std::string m_path;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::size_t> m_in_hand{0};
    std::atomic<std::size_t> m_refused{0};
    std::atomic<std::size_t> m_passed{0};
    std::mutex m_mutex;
    std::vector<int> m_connections;
    std::vector<std::thread> m_handlers;
    std::thread m_acceptor;
};

}  // namespace kuv::webdav::testing
