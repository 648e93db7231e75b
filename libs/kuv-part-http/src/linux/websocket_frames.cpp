/*
 * Moves WebSocket messages between a connection's queue and sink and libcurl's frame calls. Sends
 * leave from the front of the queue, and received chunks collect in the connection's own buffers
 * until a message is whole, so one message may span several calls. Either direction stops when
 * libcurl reports CURLE_AGAIN and goes on in a later call. end_websocket() detaches the sink and
 * empties the queue.
 */
#include "websocket_frames.hpp"

#include "curl_results.hpp"

#include <kuv/base/utf8_lossy.hpp>

namespace kuv::http {

namespace {

constexpr int control_flags = CURLWS_CLOSE | CURLWS_PING | CURLWS_PONG;
constexpr std::uint16_t no_status_code = 1005;

void complete(SendCompletion& completion, std::optional<Error> outcome) {
    if (completion) std::move(completion)(std::move(outcome));
}

std::string text_of(const Bytes& bytes) {
    return kuv::utf8::lossy({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

void deliver(WebSocketState& websocket, WebSocketEvent event) {
    if (websocket.sink) (*websocket.sink)(std::move(event));
}

// A whole data message; ping and pong payloads never reach here.
void deliver_message(TransferState& state, Bytes bytes, int flags) {
    auto& websocket = *state.websocket;
    if (flags & CURLWS_TEXT) {
        // The unit is there: the receive loop saw credit before this read, and grants only add to
        // it.
        state.credit->take();
        deliver(websocket, ws_event::Message{ws::Text{text_of(bytes)}});
    } else if (flags & CURLWS_BINARY) {
        state.credit->take();
        deliver(websocket, ws_event::Message{ws::Binary{std::move(bytes)}});
    }
}

}  // namespace

Error websocket_closed_error() { return error::Io{"the WebSocket is closed"}; }

EncodedFrame encode_frame(const WebSocketMessage& message) {
    if (const auto* text = std::get_if<ws::Text>(&message)) return {text->text, CURLWS_TEXT};
    if (const auto* binary = std::get_if<ws::Binary>(&message))
        return {std::string(binary->bytes.begin(), binary->bytes.end()), CURLWS_BINARY};
    const auto& close = std::get<ws::Close>(message);
    // The code goes out high byte first: 1000 is 0x03E8, sent as 0x03 0xE8.
    std::string bytes{static_cast<char>(close.code >> 8), static_cast<char>(close.code & 0xff)};
    return {bytes + close.reason, CURLWS_CLOSE};
}

ws_event::Closed decode_close(const Bytes& payload) {
    // A single byte cannot hold a code, so it counts as none.
    if (payload.size() < 2) return {no_status_code, {}};
    const auto code = static_cast<std::uint16_t>(payload[0] << 8 | payload[1]);
    return {code, text_of(Bytes(payload.begin() + 2, payload.end()))};
}

void flush_websocket_sends(TransferState& state) {
    auto& websocket = *state.websocket;
    if (!state.library.ws_send) return;
    while (!websocket.sends.empty()) {
        PendingSend pending = std::move(websocket.sends.front());
        websocket.sends.pop_front();
        const auto frame = encode_frame(pending.message);
        std::size_t sent = 0;
        const CURLcode result =
            state.library.ws_send(state.easy, frame.bytes.data(), frame.bytes.size(), &sent, 0, frame.flags);
        if (result == CURLE_AGAIN) {
            // Back at the front, the message keeps its place and its completion stays uncalled;
            // the next flush encodes it afresh.
            websocket.sends.push_front(std::move(pending));
            return;
        }
        // A failed send reports its own error and the loop goes on with the next message.
        complete(pending.completion,
                 result == CURLE_OK ? std::nullopt : std::optional(map_curl_error(state.library, result)));
    }
}

Connection receive_websocket_messages(TransferState& state, std::span<char> buffer) {
    auto& websocket = *state.websocket;
    while (state.credit->available()) {
        std::size_t received = 0;
        curl_ws_frame* frame = nullptr;
        const CURLcode result = state.library.ws_recv(state.easy, buffer.data(), buffer.size(), &received, &frame);
        if (result == CURLE_AGAIN) return Connection::Open;
        if (result != CURLE_OK) {
            end_websocket(state, ws_event::Error{map_curl_error(state.library, result)});
            return Connection::Ended;
        }
        if (!frame) continue;

        const bool is_control = (frame->flags & control_flags) != 0;
        Bytes& target = is_control ? websocket.control : websocket.assembly;
        // An empty target marks the start of a message; the type is kept from here for when the
        // last chunk arrives.
        if (!is_control && target.empty()) websocket.message_flags = frame->flags;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
        target.insert(target.end(), bytes, bytes + received);
        // A message is whole only when its frame is fully read and no fragment follows. A
        // 100000-byte frame read as 65536 bytes has 34464 left, so the loop reads on.
        if (frame->bytesleft > 0 || (!is_control && (frame->flags & CURLWS_CONT))) continue;

        // Leaves the buffer empty, which the check for a message's first chunk relies on. Pings
        // and pongs are dropped here and cost no credit.
        Bytes message = std::exchange(target, {});
        if (!is_control) {
            deliver_message(state, std::move(message), websocket.message_flags);
        } else if (frame->flags & CURLWS_CLOSE) {
            end_websocket(state, decode_close(message));
            return Connection::Ended;
        }
    }
    return Connection::Open;
}

void end_websocket(TransferState& state, WebSocketEvent event) {
    auto& websocket = *state.websocket;
    // With the sink gone, a second call or a late deliver() reports nothing more.
    if (auto sink = std::exchange(websocket.sink, nullptr)) (*sink)(std::move(event));
    // Taken out first, so the loop walks a local queue whatever a completion does.
    auto sends = std::exchange(websocket.sends, {});
    for (auto& pending : sends) complete(pending.completion, websocket_closed_error());
}

}  // namespace kuv::http
