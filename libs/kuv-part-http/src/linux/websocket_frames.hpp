// Frame traffic of a WebSocket connection, on the worker thread: queued
// sends written with curl_ws_send, received frames assembled into messages
// with curl_ws_recv against the consumer's credit.
//
// The socket is watched for reading only while the consumer has credit:
// frames left waiting in it would otherwise end every wait at once. It is
// watched for writing while a send waits for room. Ping, pong and close frames
// are gathered apart from the data message being assembled, so a control frame
// between two fragments neither ends nor corrupts it. Credit additions
// saturate at the largest 32-bit count.
#pragma once

#include "transfer_state.hpp"

#include <span>
#include <string>

namespace kuv::http {

// The bytes and libcurl frame flags a message is sent as.
struct EncodedFrame {
    std::string bytes;
    unsigned flags = 0;
};
EncodedFrame encode_frame(const WebSocketMessage& message);

// A received close payload: its code (1005 when it carries none) and reason.
ws_event::Closed decode_close(const Bytes& payload);

// Sends from the front of the queue until it is empty or the socket is full.
void flush_websocket_sends(TransferState& state);

enum class Connection : std::uint8_t { Open, Ended };

// Reads while credit lasts, delivering whole Text and Binary messages; a close
// frame or a read failure ends the connection.
Connection receive_websocket_messages(TransferState& state, std::span<char> buffer);

// Detaches the sink and hands it its last event, then fails the queued sends.
void end_websocket(TransferState& state, WebSocketEvent event);

// What a send gets once its connection is gone.
Error websocket_closed_error();

}  // namespace kuv::http
