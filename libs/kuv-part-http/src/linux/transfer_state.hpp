// The worker's record of one transfer and the source its request body is read from.
#pragma once

#include "curl_library.hpp"
#include "websocket_state.hpp"

#include <kuv/part-http/transport.hpp>
#include <kuv/part-http/transport_config.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <variant>

namespace kuv::http {

namespace body_source {
struct None {};
struct Shared {
    SharedBytes bytes;
    std::size_t offset = 0;
};
struct File {
    int descriptor = -1;
};
struct Reader {
    std::unique_ptr<ByteSource> reader;
};
}  // namespace body_source
using BodySource = std::variant<body_source::None, body_source::Shared, body_source::File, body_source::Reader>;

// Closes the file, drops the reader, lets the shared bytes go.
void release_body_source(BodySource& source);

enum class TransferKind : std::uint8_t { Http = 0, WebSocket = 1 };

// The credit a transfer's handle grants from any thread and the worker spends.
// A grant needs the worker only when the worker stalled for want of credit,
// so most requests cost it one command, their start.
class TransferCredit {
public:
    // Adds `count` (capped at the largest count); true when the worker stalled
    // meanwhile and must be woken to go on.
    bool grant(std::uint32_t count) noexcept;
    // Takes one unit; false when there is none.
    bool take() noexcept;
    // Worker: takes one unit, or marks the transfer stalled when there is none.
    bool take_or_stall() noexcept;
    bool available() const noexcept { return m_count.load() != 0; }

private:
    std::atomic<std::uint32_t> m_count{0};
    std::atomic<bool> m_stalled{false};
};

// Everything a `Start` command carries.
struct TransferSpec {
    PreparedRequest request;
    std::optional<ClientIdentity> client_identity;
    std::optional<std::chrono::nanoseconds> total_timeout;  // never for a WebSocket
    std::optional<std::filesystem::path> ca_file;
    std::optional<std::string> proxy;
    std::uint64_t id = 0;
    std::shared_ptr<TransferCredit> credit;
    EventSink sink;
    WebSocketSink websocket_sink;
    TransferKind kind = TransferKind::Http;
};

// Owned by the worker thread; the libcurl callbacks get it as their user pointer.
struct TransferState {
    TransferState(const CurlLibrary& library, CURL* easy) : library(library), easy(easy) {}
    TransferState(const TransferState&) = delete;
    TransferState& operator=(const TransferState&) = delete;
    // Frees the header list and the easy handle, closes the body source.
    ~TransferState();

    void deliver(TransportEvent event) const;

    std::uint64_t id = 0;
    std::string url;
    Headers headers;
    BodySource body;
    const CurlLibrary& library;
    CURL* easy;
    curl_slist* header_list = nullptr;
    EventSink sink;
    std::optional<WebSocketState> websocket;  // present for a WebSocket connection
    std::shared_ptr<TransferCredit> credit;
    std::uint64_t highest_upload = 0;
    std::uint16_t status = 0;
    bool added = false;
    bool head_delivered = false;
    bool paused = false;
};

}  // namespace kuv::http
