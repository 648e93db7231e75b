/*
 * Converts D-Bus messages between the Message struct and their wire bytes. Encoding checks the
 * message, marshals the body and collects its signature, then writes the fixed header, the header
 * field array, padding to eight bytes and the body. Parsing takes the same layout apart in order,
 * and uses the signature found among the header fields to decode the body. The factory functions
 * fill in the parts each kind of message needs but validate nothing, so a bad name surfaces only
 * when encode runs.
 */
#include <kuv/platform-linux/message.hpp>

#include "wire_limits.hpp"

#include <fmt/format.h>

namespace kuv::dbus {

namespace {

// These numbers go on the wire as the first member of each header field struct, so they must not
// be renumbered. apply_header_field ignores codes outside this list.
enum FieldCode : std::uint8_t {
    Path = 1,
    Interface = 2,
    Member = 3,
    ErrorName = 4,
    ReplySerial = 5,
    Destination = 6,
    Sender = 7,
    BodySignature = 8,
    UnixFds = 9,
};

// Stops at the first gap for a method call, but for errors and signals names the whole required
// set, whichever part is absent. A method call needs no interface.
Result<void> check_required_fields(const Message& m) {
    const char* missing = nullptr;
    switch (m.type) {
    case MessageType::MethodCall:
        if (!m.path) missing = "a path";
        else if (!m.member) missing = "a member";
        break;
    case MessageType::MethodReturn:
        if (!m.reply_serial) missing = "a reply serial";
        break;
    case MessageType::Error:
        if (!m.error_name || !m.reply_serial) missing = "an error name and reply serial";
        break;
    case MessageType::Signal:
        if (!m.path || !m.interface || !m.member) missing = "a path, interface and member";
        break;
    }
    if (missing) return protocol_failure(fmt::format("{} without {}", message_type_name(m.type), missing));
    return {};
}

// Absent fields pass here, because check_required_fields decides what must be present; only names
// that are set are tested.
Result<void> check_names(const Message& m) {
    struct Check {
        // The table holds references into the message, so it must not outlive the call.
        const std::optional<std::string>& field;
        bool (*is_valid)(std::string_view);
        const char* what;
    };
    const Check checks[] = {
        {m.path, is_valid_object_path, "object path"},
        {m.interface, is_valid_interface_name, "interface name"},
        {m.error_name, is_valid_interface_name, "error name"},
        {m.member, is_valid_member_name, "member name"},
        {m.destination, is_valid_bus_name, "bus name"},
    };
    for (const Check& check : checks)
        if (check.field && !check.is_valid(*check.field))
            return protocol_failure(fmt::format("invalid {} {}", check.what, *check.field));
    return {};
}

// The inner variant lets fields of different types share one array whose element type is "(yv)".
Value header_field(FieldCode code, Value value) {
    return Value::structure({Value(static_cast<std::uint8_t>(code)), Value::variant(std::move(value))});
}

// Leaves out absent fields instead of sending empty ones. An empty body likewise gets no signature
// field, which parse reads as a body without values.
std::vector<Value> header_fields(const Message& m, const std::string& signature) {
    std::vector<Value> fields;
    auto add_text = [&](FieldCode code, const std::optional<std::string>& text) {
        if (text) fields.push_back(header_field(code, Value::string(*text)));
    };
    // The path has its own value type, object path, so it cannot go through add_text, which always
    // makes a plain string.
    if (m.path) fields.push_back(header_field(Path, Value::object_path(*m.path)));
    add_text(Interface, m.interface);
    add_text(Member, m.member);
    add_text(ErrorName, m.error_name);
    if (m.reply_serial) fields.push_back(header_field(ReplySerial, Value(*m.reply_serial)));
    add_text(Destination, m.destination);
    add_text(Sender, m.sender);
    if (!signature.empty()) fields.push_back(header_field(BodySignature, Value::signature_text(signature)));
    return fields;
}

// Stores one decoded header field in the message, or in signature, which parse needs for the body.
// Fields of an unexpected shape and unknown codes are skipped without failing the message. If a
// code appears twice, the later text field replaces the earlier one.
Result<void> apply_header_field(Message& m, std::optional<std::string>& signature, const Value& field) {
    const auto* parts = field.get_if<Value::Struct>();
    if (!parts || parts->fields.size() != 2) return {};
    const auto* code = parts->fields[0].get_if<std::uint8_t>();
    const auto* variant = parts->fields[1].get_if<Value::Variant>();
    if (!code || !variant) return {};
    const Value& value = *variant->inner;
    // Gives nullopt when the value has no text, so a text field of the wrong type ends up unset
    // instead of rejecting the message.
    auto text = [&]() -> std::optional<std::string> {
        auto str = value.as_str();
        return str ? std::optional<std::string>(*str) : std::nullopt;
    };
    switch (*code) {
    case Path: m.path = text(); break;
    case Interface: m.interface = text(); break;
    case Member: m.member = text(); break;
    case ErrorName: m.error_name = text(); break;
    case ReplySerial:
        if (auto* serial = value.get_if<std::uint32_t>()) m.reply_serial = *serial;
        break;
    case Destination: m.destination = text(); break;
    case Sender: m.sender = text(); break;
    case BodySignature: signature = text(); break;
    case UnixFds:
        // A count of zero is harmless and accepted; any other count means descriptors that this
        // connection has not agreed to receive.
        if (auto* count = value.get_if<std::uint32_t>(); count && *count != 0)
            return protocol_failure("unix fds were not negotiated");
        break;
    default: break;
    }
    return {};
}

} // namespace

std::string_view message_type_name(MessageType type) {
    switch (type) {
    case MessageType::MethodCall: return "MethodCall";
    case MessageType::MethodReturn: return "MethodReturn";
    case MessageType::Error: return "Error";
    case MessageType::Signal: return "Signal";
    }
    return {};
}

Message Message::signal(std::string path, std::string interface, std::string member, std::vector<Value> body) {
    Message m;
    m.type = MessageType::Signal;
    m.path = std::move(path);
    m.interface = std::move(interface);
    m.member = std::move(member);
    m.body = std::move(body);
    return m;
}

// Borrows signal to fill in path, interface, member and body, then changes the type. Fields later
// added to signal would therefore reach method calls too.
Message Message::method_call(std::string destination, std::string path, std::string interface, std::string member,
                             std::vector<Value> body) {
    Message m = signal(std::move(path), std::move(interface), std::move(member), std::move(body));
    m.type = MessageType::MethodCall;
    m.destination = std::move(destination);
    return m;
}

// The reply is tied to its call by serial and goes back to the caller's bus name; if the call
// carried no sender, the destination stays unset.
Message Message::method_return(const Message& call, std::vector<Value> body) {
    Message m;
    m.type = MessageType::MethodReturn;
    m.flags = no_reply_expected;
    m.reply_serial = call.serial;
    m.destination = call.sender;
    m.body = std::move(body);
    return m;
}

// Starts as a method return to get the same routing, with the text as the only body value.
Message Message::error_reply(const Message& call, std::string error_name, std::string text) {
    Message m = method_return(call, {Value::string(std::move(text))});
    m.type = MessageType::Error;
    m.error_name = std::move(error_name);
    return m;
}

// The body is marshalled first, because its signature and length must be known before the header
// can be written.
Result<Bytes> Message::encode() const {
    if (auto ok = check_required_fields(*this); !ok) return std::unexpected(ok.error());
    if (auto ok = check_names(*this); !ok) return std::unexpected(ok.error());

    Writer body_writer;
    std::string signature;
    for (const Value& value : body) {
        if (auto ok = value.marshal(body_writer); !ok) return std::unexpected(ok.error());
        // Signatures are joined in body order: a string followed by a 32-bit unsigned integer
        // gives "su".
        signature += value.signature();
    }
    // Each value may be fine alone while the joined signature exceeds the 255-byte limit.
    if (auto ok = Signature::validate(signature); !ok) return std::unexpected(ok.error());
    Bytes body_bytes = std::move(body_writer).take();
    if (body_bytes.size() > 0xFFFFFFFFu) return protocol_failure("body too long");

    Writer out;
    out.put_u8('l');
    // The enum counts from zero and the wire from one, so types 0 to 3 become 1 to 4; parse
    // subtracts one again.
    out.put_u8(static_cast<std::uint8_t>(static_cast<int>(type) + 1));
    out.put_u8(flags);
    out.put_u8(1);
    out.put_u32(static_cast<std::uint32_t>(body_bytes.size()));
    out.put_u32(serial);
    if (auto ok = Value::array("(yv)", header_fields(*this, signature)).marshal(out); !ok)
        return std::unexpected(ok.error());
    // The body was marshalled from position zero in its own writer. Starting it on a multiple of
    // eight, the largest alignment in use, keeps its inner padding correct here.
    out.pad(8);
    out.put_bytes(body_bytes);
    if (out.position() > max_message_bytes) return protocol_failure("message longer than 128 MiB");
    return std::move(out).take();
}

// Decodes exactly one complete message; the span must end where the body ends. Required fields and
// names are not checked here, so callers must cope with absent ones.
Result<Message> Message::parse(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || (bytes[0] != 'l' && bytes[0] != 'B')) return protocol_failure("unknown byte order mark");
    // Guards the direct reads of bytes 1 to 3 below.
    if (bytes.size() < 4) return protocol_failure("message truncated");
    Message m;
    std::uint8_t type = bytes[1];
    if (type < 1 || type > 4) return protocol_failure(fmt::format("unknown message type {}", type));
    if (bytes[3] != 1) return protocol_failure(fmt::format("unsupported protocol version {}", bytes[3]));
    m.type = static_cast<MessageType>(type - 1);
    m.flags = bytes[2];

    Reader reader(bytes, bytes[0] == 'B');
    // These four bytes were examined above. Skipping them through the reader, not by shortening
    // the span, keeps positions counted from the message start, on which alignment depends.
    if (auto skipped = reader.read_bytes(4); !skipped) return std::unexpected(skipped.error());
    auto body_length = reader.read_u32();
    if (!body_length) return std::unexpected(body_length.error());
    auto serial = reader.read_u32();
    if (!serial) return std::unexpected(serial.error());
    m.serial = *serial;

    auto fields = Value::unmarshal(reader, "a(yv)");
    if (!fields) return std::unexpected(fields.error());
    std::optional<std::string> signature;
    for (const Value& field : *fields->as_array())
        if (auto ok = apply_header_field(m, signature, field); !ok) return std::unexpected(ok.error());

    if (auto aligned = reader.align(8); !aligned) return std::unexpected(aligned.error());
    // Demands equality, so both missing and surplus bytes are rejected before the body is decoded.
    if (reader.size() - reader.position() != *body_length) return protocol_failure("body length does not match the header");
    // This view points into signature, which must stay unchanged until the loop ends.
    std::string_view rest = signature ? std::string_view(*signature) : std::string_view();
    while (!rest.empty()) {
        auto split = Signature::split_first(rest);
        if (!split) return std::unexpected(split.error());
        auto value = Value::unmarshal(reader, split->first);
        if (!value) return std::unexpected(value.error());
        m.body.push_back(std::move(*value));
        rest = split->second;
    }
    // Catches bytes the signature does not account for, such as a non-empty body sent without a
    // signature field.
    if (!reader.at_end()) return protocol_failure("body shorter than its length");
    return m;
}

} // namespace kuv::dbus
