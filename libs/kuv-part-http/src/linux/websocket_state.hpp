// The WebSocket side of a transfer: the sink it reports to, the sends waiting
// for the socket, the message being assembled and where the worker waits.
#pragma once

#include <kuv/part-http/transport.hpp>

#include <curl/curl.h>

#include <deque>
#include <optional>
#include <string>

namespace kuv::http {

struct PendingSend {
    WebSocketMessage message;
    SendCompletion completion;
};

struct WebSocketState {
    WebSocketSink sink;  // detached once the connection ended
    std::deque<PendingSend> sends;
    Bytes assembly;       // the data message being received
    int message_flags = 0;  // of the assembled message's first frame
    // Control frames may arrive between the fragments of a data message, so
    // they are gathered apart.
    Bytes control;
    std::optional<std::string> subprotocol;
    curl_socket_t socket = CURL_SOCKET_BAD;
    bool established = false;
};

}  // namespace kuv::http
