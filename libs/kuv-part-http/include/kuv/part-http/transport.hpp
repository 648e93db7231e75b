// The contract between exchanges and the layers that move bytes: a transport
// starts transfers and reports what happens to them as events on a sink.
//
// Order of the events of one transfer: Head, any number of Chunk (one per
// granted credit), Metrics, End; UploadProgress before Head or between
// chunks; a failing or cancelled transfer ends with Failed. Nothing follows
// End or Failed. A sink may be called on any thread, before `start` returns
// too, one event at a time per transfer.
#pragma once

#include <kuv/base/once_fn.hpp>
#include <kuv/part-http/error.hpp>
#include <kuv/part-http/headers.hpp>
#include <kuv/part-http/request.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kuv::http {

// no (0), yes (1) or undetermined (2); undetermined never restricts.
enum class TriState : std::uint8_t { No = 0, Yes = 1, Unknown = 2 };

struct NetworkStatus {
    TriState expensive = TriState::Unknown;
    TriState constrained = TriState::Unknown;
    bool operator==(const NetworkStatus&) const = default;
};

// Fifteen one-byte flags, each 0 or 1; only the named ones are read.
struct TransportCapabilities {
    static constexpr std::size_t reports_upload_progress = 2;
    static constexpr std::size_t reports_redirects = 3;
    static constexpr std::size_t challenge_restriction = 4;
    static constexpr std::size_t reports_peer = 6;
    static constexpr std::size_t client_identity = 7;
    static constexpr std::size_t own_cookies = 8;
    static constexpr std::size_t websocket = 11;

    std::array<std::uint8_t, 15> flags{};

    bool has(std::size_t index) const noexcept { return flags.at(index) != 0; }
    bool operator==(const TransportCapabilities&) const = default;
};

struct AuthScheme {
    enum class Kind : std::uint8_t { Basic, Bearer, Digest, Ntlm, Negotiate, Other };
    Kind kind = Kind::Other;
    std::string token;  // the scheme as received, kept for Other
    bool operator==(const AuthScheme&) const = default;
};

// A question of the transport, answered through `TransferHandle::answer_prompt`.
struct TransportQuery {
    struct Credentials {
        std::string host;
        std::optional<std::string> realm;
        AuthScheme scheme;
        std::uint32_t attempt = 0;
        std::uint16_t port = 0;
        bool is_proxy = false;
    };
    struct Peer {
        std::string host;
        std::vector<Bytes> chain;  // DER certificates in the order the server sent them
        std::optional<std::string> detail;
        bool accept_on_pin = false;
    };
    std::uint64_t token = 0;
    std::variant<Credentials, Peer> question;
};

namespace reply {
struct Default {};
struct Cancel {};
struct Trust {};
struct Reject {};
struct UserPassword {
    std::string user;
    std::string password;
};
}  // namespace reply
using QueryReply = std::variant<reply::Default, reply::Cancel, reply::Trust, reply::Reject, reply::UserPassword>;

struct TransferMetrics {
    std::optional<std::uint64_t> bytes_sent;
    std::optional<std::uint64_t> bytes_received;
    std::optional<std::string> http_version;  // "http/1.0", "http/1.1", "h2" or "h3"
    std::optional<std::string> primary_ip;
    std::optional<std::string> extra_text;
    std::optional<std::chrono::nanoseconds> name_lookup;
    std::optional<std::chrono::nanoseconds> connect;        // from the end of name lookup
    std::optional<std::chrono::nanoseconds> tls_handshake;  // from the end of connect
    std::optional<std::chrono::nanoseconds> first_byte;
    std::optional<std::chrono::nanoseconds> total;
    std::uint32_t redirect_count = 0;
    std::uint8_t extra_byte = 0;
    TriState connection_reused = TriState::Unknown;
    TriState extra_tri_state = TriState::Unknown;
};

namespace event {
struct Head {
    std::uint16_t status = 0;
    Headers headers;  // as received, letter case kept
    std::string url;  // the effective URL
    std::optional<std::uint64_t> content_length;
};
struct Chunk {
    Bytes bytes;
};
struct UploadProgress {
    std::uint64_t sent = 0;
    std::optional<std::uint64_t> total;
};
struct Metrics {
    TransferMetrics metrics;
};
struct End {};
struct Failed {
    Error error;
};
}  // namespace event

using TransportEvent = std::variant<event::Head, event::Chunk, event::UploadProgress, TransportQuery, event::Metrics,
                                    event::End, event::Failed>;
using EventSink = std::shared_ptr<const std::function<void(TransportEvent)>>;

// A body source that the transport takes out of its slot exactly once.
struct ReaderSlot {
    std::mutex mutex;
    std::unique_ptr<ByteSource> reader;
};

namespace prepared {
struct None {};
struct SharedBytes {
    http::SharedBytes bytes;
};
struct Reader {
    std::optional<std::uint64_t> total;
    std::shared_ptr<ReaderSlot> slot;
};
struct File {
    std::filesystem::path path;
    std::uint64_t length = 0;
};
}  // namespace prepared
using PreparedBody = std::variant<prepared::None, prepared::SharedBytes, prepared::Reader, prepared::File>;

// The transport-ready form of a request.
struct PreparedRequest {
    std::string method;
    std::string url;
    Headers headers;
    std::vector<std::string> subprotocols;
    PreparedBody body;
    std::uint32_t transport_option = 0;
    std::chrono::nanoseconds connect_timeout{};
    bool allow_expensive = true;
    bool allow_constrained = true;
    std::uint8_t request_flag = 0;

    // The length the body declares: 0 without a body or a stated length.
    std::uint64_t body_length() const;
};

class TransferHandle {
public:
    virtual ~TransferHandle() = default;
    // The consumer takes `count` further chunks; chunks flow only against credit.
    virtual void grant(std::uint32_t count) = 0;
    virtual void answer_prompt(QueryReply reply, std::uint64_t token) = 0;
    // Stops the transfer; releasing the handle does not.
    virtual void cancel() = 0;
};

// WebSocket side of the contract.
namespace ws {
struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
};
struct Binary {
    Bytes bytes;
    bool operator==(const Binary&) const = default;
};
struct Close {
    std::uint16_t code = 0;
    std::string reason;
    bool operator==(const Close&) const = default;
};
}  // namespace ws
using WebSocketMessage = std::variant<ws::Text, ws::Binary, ws::Close>;

// Payload bytes of a Text or Binary message; 0 for Close.
std::uint64_t payload_length(const WebSocketMessage& message);

namespace ws_event {
struct Open {
    std::optional<std::string> subprotocol;
};
struct Message {
    WebSocketMessage message;
};
struct Closed {
    std::uint16_t code = 0;
    std::string reason;
};
struct Error {
    http::Error error;
};
}  // namespace ws_event
using WebSocketEvent = std::variant<ws_event::Open, ws_event::Message, ws_event::Closed, ws_event::Error>;
using WebSocketSink = std::shared_ptr<const std::function<void(WebSocketEvent)>>;

// Called exactly once per send with success (no error) or the error.
using SendCompletion = OnceFn<void(std::optional<Error>)>;

class WebSocketHandle {
public:
    virtual ~WebSocketHandle() = default;
    virtual void send(WebSocketMessage message, SendCompletion completion) = 0;
    virtual void confirm_open(SendCompletion completion) = 0;
    virtual void close(std::uint16_t code, std::string reason) = 0;
    virtual void grant(std::uint32_t count) = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    virtual NetworkStatus network_status() = 0;
    virtual TransportCapabilities capabilities() = 0;
    virtual std::shared_ptr<TransferHandle> start(PreparedRequest request, EventSink sink) = 0;
    virtual std::shared_ptr<WebSocketHandle> open_websocket(PreparedRequest request, WebSocketSink sink) = 0;
    // Reserved: both built-in transports answer an empty list and do nothing.
    virtual std::vector<std::string> reserved_list() { return {}; }
    virtual void reserved_hook_a() {}
    virtual void reserved_hook_b() {}
};

}  // namespace kuv::http
