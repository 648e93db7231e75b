// Test support for the simulated transport: a clock that moves only when the
// test says so, and sinks that record events as short texts.
#pragma once

#include <kuv/http/simulation.hpp>

#include <fmt/format.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kuv::http::testing {

class ManualClock final : public Clock {
public:
    std::chrono::nanoseconds now() override { return m_now; }
    void schedule(std::chrono::nanoseconds delay, OnceFn<void()> callback) override {
        m_pending.emplace(std::pair(m_now + delay, m_sequence++), std::move(callback));
    }

    // Moves time forward by `step`, running every callback that comes due on
    // the way in deadline order, those scheduled meanwhile included.
    void advance(std::chrono::nanoseconds step) {
        const auto target = m_now + step;
        while (!m_pending.empty() && m_pending.begin()->first.first <= target) {
            auto node = m_pending.extract(m_pending.begin());
            m_now = std::max(m_now, node.key().first);
            std::move(node.mapped())();
        }
        m_now = target;
    }
    void run_due() { advance({}); }
    std::size_t pending() const { return m_pending.size(); }

private:
    std::chrono::nanoseconds m_now{};
    std::uint64_t m_sequence = 0;
    std::map<std::pair<std::chrono::nanoseconds, std::uint64_t>, OnceFn<void()>> m_pending;
};

inline std::string describe(const TransportEvent& event) {
    if (const auto* head = std::get_if<event::Head>(&event)) {
        return fmt::format("head {} {}", head->status, head->content_length.value_or(0));
    }
    if (const auto* chunk = std::get_if<event::Chunk>(&event)) {
        return fmt::format("chunk {}", std::string(chunk->bytes.begin(), chunk->bytes.end()));
    }
    if (const auto* progress = std::get_if<event::UploadProgress>(&event)) {
        return fmt::format("progress {}/{}", progress->sent, progress->total.value_or(0));
    }
    if (std::holds_alternative<event::End>(event)) return "end";
    if (const auto* failed = std::get_if<event::Failed>(&event)) return "failed: " + failed->error.to_string();
    return "other";
}

inline std::string describe(const WebSocketEvent& event) {
    if (const auto* open = std::get_if<ws_event::Open>(&event)) return "open " + open->subprotocol.value_or("-");
    if (const auto* message = std::get_if<ws_event::Message>(&event)) {
        if (const auto* text = std::get_if<ws::Text>(&message->message)) return "message " + text->text;
        return "message";
    }
    if (const auto* closed = std::get_if<ws_event::Closed>(&event)) {
        return fmt::format("closed {} {}", closed->code, closed->reason);
    }
    return "error: " + std::get<ws_event::Error>(event).error.to_string();
}

// Collects what a sink receives, as texts.
template <class Event>
struct Recorder {
    std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<const std::function<void(Event)>> sink() const {
        return std::make_shared<const std::function<void(Event)>>(
            [seen = seen](Event event) { seen->push_back(describe(event)); });
    }
    std::vector<std::string> take() { return std::exchange(*seen, {}); }
};

inline PreparedRequest prepared(std::string method, std::string url, std::chrono::nanoseconds timeout = std::chrono::seconds(30)) {
    PreparedRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.connect_timeout = timeout;
    return request;
}

inline Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace kuv::http::testing
