// One D-Bus message: type, flags, serial, the header fields the system uses
// and the body. Encoding always writes little-endian; parsing reads either
// byte order. read_message frames one message off a socket.
#pragma once

#include <kuv/platform-linux/error.hpp>
#include <kuv/platform-linux/value.hpp>
#include <kuv/platform-linux/wire.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::dbus {

// On the wire the type byte is the enumerator plus one.
enum class MessageType : std::uint8_t { MethodCall, MethodReturn, Error, Signal };

// "MethodCall", "MethodReturn", "Error" or "Signal".
std::string_view message_type_name(MessageType type);

inline constexpr std::uint8_t no_reply_expected = 0x01;
// Largest message either side accepts.
inline constexpr std::size_t max_message_bytes = 134217728;

struct Message {
    MessageType type = MessageType::MethodCall;
    std::uint8_t flags = 0;
    // 0 until the connection numbers the message when sending it.
    std::uint32_t serial = 0;
    std::optional<std::string> path;
    std::optional<std::string> interface;
    std::optional<std::string> member;
    std::optional<std::string> error_name;
    std::optional<std::string> destination;
    std::optional<std::string> sender;
    std::optional<std::uint32_t> reply_serial;
    std::vector<Value> body;

    static Message method_call(std::string destination, std::string path, std::string interface, std::string member,
                               std::vector<Value> body);
    static Message signal(std::string path, std::string interface, std::string member, std::vector<Value> body);
    // A reply to `call`: no reply expected, addressed to its sender.
    static Message method_return(const Message& call, std::vector<Value> body);
    // An error answering `call`, addressed like method_return.
    static Message error_reply(const Message& call, std::string error_name, std::string text);

    Result<Bytes> encode() const;
    // Parses exactly one whole message.
    static Result<Message> parse(std::span<const std::uint8_t> bytes);

    bool operator==(const Message&) const = default;
};

// Interface and error names: dotted elements of [A-Za-z0-9_] not starting
// with a digit, at most 255 bytes.
bool is_valid_interface_name(std::string_view text);
bool is_valid_member_name(std::string_view text);
// Well-known names and unique names (":1.42").
bool is_valid_bus_name(std::string_view text);

// Reads the bytes of one framed message from a stream socket. Framing
// failures and the end of the stream are Socket errors, like any other
// failure of the socket.
Result<Bytes> read_message(int fd);

} // namespace kuv::dbus
