// One WebSocket answered by a simulation's handler. Its handle holds the
// strong reference; scheduled steps hold weak ones.
#pragma once

#include <kuv/part-http/simulation.hpp>

#include <deque>

namespace kuv::http::detail {

class SimulatedWebSocket final : public WebSocketHandle, public std::enable_shared_from_this<SimulatedWebSocket> {
public:
    // Limits replies waiting for credits. With 64 queued, the next send that produces a reply
    // fails until one is delivered.
    static constexpr std::size_t reply_capacity = 64;

    static std::shared_ptr<SimulatedWebSocket> open(std::shared_ptr<Simulation> simulation, PreparedRequest request,
                                                    WebSocketSink sink);

    // Public so that make_shared can reach it. Use open() instead, which also schedules the
    // opening step.
    SimulatedWebSocket(std::shared_ptr<Simulation> simulation, std::string url, WebSocketSink sink,
                       std::shared_ptr<const WebSocketHandler> handler);

    void send(WebSocketMessage message, SendCompletion completion) override;
    void confirm_open(SendCompletion completion) override;
    void close(std::uint16_t code, std::string reason) override;
    void grant(std::uint32_t count) override;

private:
    // What the opening carries from one pause recheck to the next.
    struct OpenStep {
        std::optional<std::string> subprotocol;
        // Measured on the simulation's clock, not counted from the call.
        std::chrono::nanoseconds deadline;
        // Decided when open() records the attempt, but reported only when the step runs.
        bool failed;
    };

    void schedule_open(std::chrono::nanoseconds delay, OpenStep step);
    void open_step(OpenStep step);
    void schedule_delivery(std::chrono::nanoseconds delay);
    void deliver_reply();
    void pump();
    // Closes the socket with the event that reports it; a closed socket ignores it.
    void end(WebSocketEvent event);
    void fail(Error error) { end(ws_event::Error{std::move(error)}); }
    bool is_closed();

    const std::shared_ptr<Simulation> m_simulation;
    const std::string m_url;
    const WebSocketSink m_sink;
    // Null when no route matched the request.
    const std::shared_ptr<const WebSocketHandler> m_handler;

    // Guards the fields below. It is released before the sink is called, since the sink may call
    // grant() or send() from inside an event.
    std::mutex m_mutex;
    std::deque<WebSocketMessage> m_replies;
    std::uint32_t m_credits = 0;
    bool m_closed = false;
    // True from the scheduling of a delivery until it takes its reply, pauses included.
    bool m_delivery_scheduled = false;
};

}  // namespace kuv::http::detail
