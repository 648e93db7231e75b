/*
 * Plays one WebSocket against a scripted handler on the simulation's clock. open() picks the
 * handler and schedules open_step(), which reports the opening or its failure. send() runs the
 * handler at once and queues its reply; pump() and deliver_reply() then pass replies to the sink
 * one by one, each costing a credit from grant(). Every ending goes through end(), which drops the
 * queued replies and lets only the first closing event out. The sink and the handler are called
 * with m_mutex released, so they may call back into the socket.
 */
#include "simulation/simulated_websocket.hpp"

#include "simulation/connection_failure.hpp"
#include "simulation/durations.hpp"

#include <limits>

namespace kuv::http::detail {
SimulatedWebSocket::SimulatedWebSocket(std::shared_ptr<Simulation> simulation, std::string url, WebSocketSink sink,
                                       std::shared_ptr<const WebSocketHandler> handler)
    : m_simulation(std::move(simulation)), m_url(std::move(url)), m_sink(std::move(sink)), m_handler(std::move(handler)) {}

std::shared_ptr<SimulatedWebSocket> SimulatedWebSocket::open(std::shared_ptr<Simulation> simulation,
                                                             PreparedRequest request, WebSocketSink sink) {
    // Stays null when no route matches. The socket is still created, and open_step() reports the
    // failure after the usual latency.
    std::shared_ptr<const WebSocketHandler> handler;
    for (const auto& route : simulation->websocket_routes()) {
        if ((*route.matcher)(request.method, request.url)) {
            handler = route.handler;
            break;
        }
    }
    const bool failed = simulation->record_attempt(request.method, request.url);
    const auto& clock = simulation->clock();
    // The deadline is a point in time rather than a duration, so repeated pause rechecks cannot
    // extend it. The first subprotocol offered counts as the accepted one.
    OpenStep step{request.subprotocols.empty() ? std::nullopt : std::optional(request.subprotocols.front()),
                  saturating_add(clock->now(), request.connect_timeout), failed};
    const auto latency = simulation->settings().latency;
    auto socket = std::make_shared<SimulatedWebSocket>(std::move(simulation), std::move(request.url), std::move(sink),
                                                       std::move(handler));
    socket->schedule_open(latency, std::move(step));
    return socket;
}

void SimulatedWebSocket::schedule_open(std::chrono::nanoseconds delay, OpenStep step) {
    m_simulation->clock()->schedule(delay, [weak = weak_from_this(), step = std::move(step)]() mutable {
        if (const auto self = weak.lock()) self->open_step(std::move(step));
    });
}

void SimulatedWebSocket::open_step(OpenStep step) {
    if (is_closed()) return;
    // The deadline is tested before the pause, so a simulation that stays paused ends in a timeout
    // instead of rechecking forever.
    if (m_simulation->clock()->now() >= step.deadline) return fail(error::Timeout{});
    const auto settings = m_simulation->settings();
    if (settings.offline || step.failed || !m_handler) return fail(connection_failure());
    if (settings.paused) return schedule_open(Simulation::pause_recheck, std::move(step));
    // Nothing marks the socket open: sends and deliveries never wait for this step.
    (*m_sink)(ws_event::Open{std::move(step.subprotocol)});
}

void SimulatedWebSocket::send(WebSocketMessage message, SendCompletion completion) {
    if (is_closed()) return std::move(completion)(Error(error::Cancelled{}));
    // Each send is an attempt with its own count and failure draw, kept apart from the opening by
    // the "WS-SEND" method. A failed send also closes the socket.
    if (m_simulation->record_attempt("WS-SEND", m_url)) {
        fail(connection_failure());
        return std::move(completion)(connection_failure());
    }
    if (!m_handler) {
        fail(error::Unsupported{});
        return std::move(completion)(Error(error::Unsupported{}));
    }
    auto reply = (*m_handler)(std::move(message));
    if (!reply) {
        // fail() takes a copy here because the completion still needs the error afterwards.
        fail(reply.error());
        return std::move(completion)(std::move(reply.error()));
    }
    if (auto* close_reply = std::get_if<ws::Close>(&*reply)) {
        // A handler that answers with a close ends the socket, yet the send itself counts as
        // successful.
        close(close_reply->code, std::move(close_reply->reason));
        return std::move(completion)(std::nullopt);
    }
    bool queued = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_replies.size() < reply_capacity) {
            m_replies.push_back(std::move(*reply));
            queued = true;
        }
    }
    // A full queue fails only this send: the handler has already seen the message, its reply is
    // dropped and the socket stays open.
    if (!queued) return std::move(completion)(Error(error::Io{"simulated WebSocket queue full"}));
    std::move(completion)(std::nullopt);
    pump();
}

void SimulatedWebSocket::confirm_open(SendCompletion completion) {
    // Succeeds on any socket that is not closed, even before the Open event has been sent.
    if (is_closed()) return std::move(completion)(Error(error::Cancelled{}));
    std::move(completion)(std::nullopt);
}

void SimulatedWebSocket::close(std::uint16_t code, std::string reason) { end(ws_event::Closed{code, std::move(reason)}); }

void SimulatedWebSocket::grant(std::uint32_t count) {
    {
        std::lock_guard lock(m_mutex);
        m_credits += std::min(count, std::numeric_limits<std::uint32_t>::max() - m_credits);
    }
    pump();
}

void SimulatedWebSocket::pump() {
    std::optional<std::chrono::nanoseconds> delay;
    {
        std::lock_guard lock(m_mutex);
        // A single delivery is under way at a time, which keeps replies in order and charges each
        // its own transfer time.
        if (m_closed || m_delivery_scheduled || m_credits == 0 || m_replies.empty()) return;
        m_delivery_scheduled = true;
        // The simulation lock inside the socket lock: the one order both take.
        delay = m_simulation->transfer_time(payload_length(m_replies.front()));
    }
    schedule_delivery(*delay);
}

void SimulatedWebSocket::schedule_delivery(std::chrono::nanoseconds delay) {
    m_simulation->clock()->schedule(delay, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->deliver_reply();
    });
}

void SimulatedWebSocket::deliver_reply() {
    const auto settings = m_simulation->settings();
    if (settings.offline) return fail(connection_failure());
    // m_delivery_scheduled stays set while paused, so pump() cannot start a parallel delivery.
    if (settings.paused) return schedule_delivery(Simulation::pause_recheck);
    std::optional<WebSocketMessage> reply;
    {
        std::lock_guard lock(m_mutex);
        m_delivery_scheduled = false;
        // Tested again because the socket may have closed while the delivery was waiting, which
        // empties the queue.
        if (!m_closed && m_credits > 0 && !m_replies.empty()) {
            --m_credits;
            reply = std::move(m_replies.front());
            m_replies.pop_front();
        }
    }
    if (reply) (*m_sink)(ws_event::Message{std::move(*reply)});
    pump();
}

void SimulatedWebSocket::end(WebSocketEvent event) {
    {
        std::lock_guard lock(m_mutex);
        if (m_closed) return;
        m_closed = true;
        m_replies.clear();
    }
    (*m_sink)(std::move(event));
}

bool SimulatedWebSocket::is_closed() {
    std::lock_guard lock(m_mutex);
    return m_closed;
}

}  // namespace kuv::http::detail
