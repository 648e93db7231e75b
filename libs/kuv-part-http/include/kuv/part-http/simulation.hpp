// A simulation answers HTTP exchanges and WebSocket connections inside the
// process from scripted routes, with configurable latency, bandwidth, failure
// rate and network status, and switches that hold (`paused`) or cut
// (`offline`) every delivery. Time and scheduling come from its `Clock`, so a
// test clock drives it step by step.
//
//   auto simulation = http::Simulation::create(std::make_shared<http::SystemClock>());
//   simulation->add_http_route(
//       [](std::string_view, std::string_view url) { return url.starts_with("https://sim/"); },
//       [](const http::PreparedRequest&) -> http::ScriptedResult { return http::ScriptedResponse{.status = 200}; });
//   auto transport = std::make_shared<http::SimulatedTransport>(simulation);
//
// An exchange's overall time-out runs on this clock too for simulated
// requests, so a test clock decides when it fires.
#pragma once

#include <kuv/part-http/clock.hpp>
#include <kuv/part-http/transport.hpp>

#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kuv::http {

struct ScriptedResponse {
    std::uint16_t status = 200;
    Headers headers;
    std::vector<Bytes> body;  // delivered in order, one chunk per event
    std::chrono::nanoseconds delay{};  // added before the head
    // The connection fails after this many body chunks (0: before the head).
    std::optional<std::uint64_t> disconnect_after;
};

using ScriptedResult = std::expected<ScriptedResponse, Error>;
using RouteMatcher = std::function<bool(std::string_view method, std::string_view url)>;
using HttpResponder = std::function<ScriptedResult(const PreparedRequest&)>;
using WebSocketHandler = std::function<std::expected<WebSocketMessage, Error>(WebSocketMessage)>;

struct HttpRoute {
    std::shared_ptr<const RouteMatcher> matcher;
    std::shared_ptr<const HttpResponder> responder;
};

struct WebSocketRoute {
    std::shared_ptr<const RouteMatcher> matcher;
    std::shared_ptr<const WebSocketHandler> handler;
};

struct JournalEntry {
    std::string method;
    std::string url;
    std::uint64_t attempt = 0;  // the key's attempt count including this one, from 1
    bool failed = false;
};

struct SimulationSettings {
    std::optional<std::uint64_t> bandwidth;  // bytes per second; none: transfers take no time
    std::chrono::nanoseconds latency{};     // before a head or a WebSocket open
    double failure_rate = 0.0;              // chance of an injected connection failure per attempt
    std::uint64_t seed = 0;
    TriState expensive = TriState::No;
    TriState constrained = TriState::No;
    bool paused = false;
    bool offline = false;
    bool intercept_all = false;
};

class Simulation final : public std::enable_shared_from_this<Simulation> {
public:
    static constexpr std::size_t journal_capacity = 256;
    static constexpr std::chrono::milliseconds pause_recheck{10};

    static std::shared_ptr<Simulation> create(std::shared_ptr<Clock> clock);

    const std::shared_ptr<Clock>& clock() const noexcept { return m_clock; }

    SimulationSettings settings() const;
    void set_settings(const SimulationSettings& settings);
    // Changes settings in place under the lock.
    void update_settings(const std::function<void(SimulationSettings&)>& change);

    void add_http_route(RouteMatcher matcher, HttpResponder responder);
    void add_websocket_route(RouteMatcher matcher, WebSocketHandler handler);
    std::vector<HttpRoute> http_routes() const;
    std::vector<WebSocketRoute> websocket_routes() const;

    // Whether the simulation takes a request: every one with `intercept_all`,
    // else one that any HTTP route or WebSocket route accepts.
    bool handles(std::string_view method, std::string_view url) const;

    // Counts the attempt, decides whether it fails and journals it.
    bool record_attempt(std::string_view method, std::string_view url);
    std::deque<JournalEntry> journal() const;

    // The time a byte count takes at the configured bandwidth (0 counts as 1
    // byte per second; none takes no time).
    std::chrono::nanoseconds transfer_time(std::uint64_t bytes) const { return transfer_time(bytes, settings().bandwidth); }
    static std::chrono::nanoseconds transfer_time(std::uint64_t bytes, std::optional<std::uint64_t> bandwidth);

private:
    explicit Simulation(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}

    const std::shared_ptr<Clock> m_clock;
    mutable std::mutex m_mutex;
    SimulationSettings m_settings;
    std::vector<HttpRoute> m_http_routes;
    std::vector<WebSocketRoute> m_websocket_routes;
    std::deque<JournalEntry> m_journal;
    std::map<std::string, std::uint64_t, std::less<>> m_attempts;
};

// The `Transport` over a simulation. Capabilities: flags 0 to 3 and 11 to 13.
class SimulatedTransport final : public Transport {
public:
    explicit SimulatedTransport(std::shared_ptr<Simulation> simulation) : m_simulation(std::move(simulation)) {}

    NetworkStatus network_status() override;
    TransportCapabilities capabilities() override;
    std::shared_ptr<TransferHandle> start(PreparedRequest request, EventSink sink) override;
    std::shared_ptr<WebSocketHandle> open_websocket(PreparedRequest request, WebSocketSink sink) override;

private:
    std::shared_ptr<Simulation> m_simulation;
};

}  // namespace kuv::http
