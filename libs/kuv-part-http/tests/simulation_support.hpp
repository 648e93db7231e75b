// Test support for the simulated transport: sinks that record events as short texts.
#pragma once

#include <kuv/part-http/simulation.hpp>
#include <kuv/part-http/testing/manual_clock.hpp>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace kuv::http::testing {

// Absent values print as 0, so a head without a content length and one of length zero both read
// "head 200 0". An alternative that no branch names becomes "other" instead of failing.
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

// The last line takes whatever is left to be an Error, and std::get throws std::bad_variant_access
// if it is not. A further alternative therefore needs its own branch before that line.
inline std::string describe(const WebSocketEvent& event) {
    if (const auto* open = std::get_if<ws_event::Open>(&event)) return "open " + open->subprotocol.value_or("-");
    if (const auto* message = std::get_if<ws_event::Message>(&event)) {
        // Only a text message shows its content; any other kind is recorded as the bare word
        // "message".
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
    // Shared with every sink made from this recorder, so a sink may outlive it and still write to
    // a live list. Copies of a recorder share one list too.
    std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<const std::function<void(Event)>> sink() const {
        return std::make_shared<const std::function<void(Event)>>(
            [seen = seen](Event event) { seen->push_back(describe(event)); });
    }
    // Empties the list in place, so sinks already handed out keep writing to it and the next call
    // returns only later events.
    std::vector<std::string> take() { return std::exchange(*seen, {}); }
};

// The timeout sets connect_timeout alone; all other fields keep their defaults.
inline PreparedRequest prepared(std::string method, std::string url, std::chrono::nanoseconds timeout = std::chrono::seconds(30)) {
    PreparedRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.connect_timeout = timeout;
    return request;
}

inline Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace kuv::http::testing
