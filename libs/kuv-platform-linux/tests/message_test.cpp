/*
 * Pins down the bytes that Message writes and accepts, and how read_message cuts a stream into
 * messages. The Message tests work in memory: encode turns a Message into bytes, while raw_message
 * assembles header and body by hand, so the parser also meets input that Message::encode would
 * refuse. Parsing is the looser side, since messages without their required fields still parse but
 * do not encode. The Framing tests write bytes into one end of a socket pair and call read_message
 * on the other.
 */
#include <kuv/platform-linux/message.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kuv::dbus {
namespace {

Message hello_call() {
    Message call = Message::method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "Hello", {});
    call.serial = 1;
    return call;
}

Bytes encode(const Message& message) {
    auto bytes = message.encode();
    // The streamed text is evaluated just when the check fails, so error() is not called on a
    // result that holds a value. A failed encode yields empty bytes and the test goes on.
    EXPECT_TRUE(bytes.has_value()) << bytes.error().display();
    return bytes ? *bytes : Bytes{};
}

// Builds raw message bytes with any header fields, in either byte order.
Bytes raw_message(bool big_endian, std::uint8_t type, std::vector<Value> fields, const Bytes& body,
                  std::uint8_t version = 1) {
    Writer writer(big_endian);
    // The mark has to agree with the order the Writer was given, or the parser would read the
    // lengths with their bytes swapped.
    writer.put_u8(big_endian ? 'B' : 'l');
    writer.put_u8(type);
    writer.put_u8(0);
    writer.put_u8(version);
    writer.put_u32(static_cast<std::uint32_t>(body.size()));
    // A fixed serial, which the lenient parsing test expects back.
    writer.put_u32(9);
    EXPECT_TRUE(Value::array("(yv)", std::move(fields)).marshal(writer).has_value());
    // The body starts at a multiple of 8. This padding is not counted in the length of the field
    // array or in that of the body.
    writer.pad(8);
    writer.put_bytes(body);
    return std::move(writer).take();
}

Value field(std::uint8_t code, Value value) { return Value::structure({Value(code), Value::variant(std::move(value))}); }

TEST(Message, EncodesHelloExactly) {
    Bytes bytes = encode(hello_call());
    // 16 bytes up to and including the field array's length, 109 bytes of fields, then 3 of
    // padding to reach a multiple of 8: 16 + 109 + 3 = 128.
    ASSERT_EQ(bytes.size(), 128u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16), (Bytes{'l', 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 109, 0, 0, 0}));
    EXPECT_EQ(Bytes(bytes.end() - 3, bytes.end()), Bytes(3, 0));
    auto parsed = Message::parse(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, hello_call());
}

TEST(Message, RoundTripsEveryField) {
    Message call = Message::method_call(":1.42", "/a", "x.y", "Do", {Value::string("s"), Value(std::int64_t{-1})});
    call.serial = 77;
    call.sender = ":1.7";
    call.flags = no_reply_expected;
    // Built after the call has its serial and sender, because error_reply takes its reply serial
    // (77) and destination (:1.7) from them.
    Message error = Message::error_reply(call, "x.y.Failed", "went wrong");
    error.serial = 78;
    Message reply;
    reply.type = MessageType::MethodReturn;
    reply.reply_serial = 77;
    reply.serial = 79;
    for (const Message& m : {call, error, reply, Message::signal("/s", "a.b", "Changed", {Value(true)})}) {
        SCOPED_TRACE(message_type_name(m.type));
        auto parsed = Message::parse(encode(m));
        ASSERT_TRUE(parsed.has_value()) << parsed.error().display();
        EXPECT_EQ(*parsed, m);
    }
    EXPECT_EQ(error.reply_serial, 77u);
    EXPECT_EQ(error.destination, ":1.7");
    EXPECT_EQ(error.flags, no_reply_expected);
}

// The codes of the header fields, in the order they were written.
std::vector<int> field_codes(const Bytes& bytes) {
    Reader reader(bytes, false);
    // Skips the mark, type, flags, version, body length and serial: 4 single bytes and two 32-bit
    // numbers. The field array starts with its own length at offset 12.
    EXPECT_TRUE(reader.read_bytes(12).has_value());
    auto fields = Value::unmarshal(reader, "a(yv)");
    std::vector<int> codes;
    if (fields)
        for (const Value& field : *fields->as_array()) codes.push_back(*field.as_struct()->at(0).get_if<std::uint8_t>());
    return codes;
}

TEST(Message, EmptyBodyHasNoSignatureField) {
    Bytes empty = encode(Message::signal("/s", "a.b", "Ping", {}));
    EXPECT_EQ(empty[4], 0);
    EXPECT_EQ(field_codes(empty), (std::vector<int>{1, 2, 3}));
    // Codes 1, 2 and 3 are path, interface and member. 8 is the body signature, present here
    // because the body is not empty, and 6 below is the destination.
    EXPECT_EQ(field_codes(encode(Message::signal("/s", "a.b", "Ping", {Value(1)}))), (std::vector<int>{1, 2, 3, 8}));
    EXPECT_EQ(field_codes(encode(hello_call())), (std::vector<int>{1, 2, 3, 6}));
}

TEST(Message, RefusesToEncodeIncompleteOrInvalidMessages) {
    struct Case {
        const char* what;
        Message message;
        std::string text;
    };
    // Path and member are both missing, and the expected text shows that the path is reported.
    Message no_path = Message::method_call("a.b", "/x", "a.b", "M", {});
    no_path.path.reset();
    no_path.member.reset();
    Message no_interface = Message::signal("/s", "a.b", "M", {});
    no_interface.interface.reset();
    Message no_reply_serial;
    no_reply_serial.type = MessageType::MethodReturn;
    Message no_error_name;
    no_error_name.type = MessageType::Error;
    no_error_name.reply_serial = 3;
    // Each int32 adds one character to the body signature, so 256 of them go one past the limit of
    // 255.
    Message long_body = Message::signal("/s", "a.b", "M", std::vector<Value>(256, Value(1)));
    const Case cases[] = {
        {"call without path", no_path, "MethodCall without a path"},
        {"signal without interface", no_interface, "Signal without a path, interface and member"},
        {"return without serial", no_reply_serial, "MethodReturn without a reply serial"},
        {"error without name", no_error_name, "Error without an error name and reply serial"},
        {"bad destination", Message::method_call("1abc.def", "/x", "a.b", "M", {}), "invalid bus name 1abc.def"},
        {"member checked first", Message::method_call("1abc.def", "/x", "a.b", "9go", {}), "invalid member name 9go"},
        {"bad path", Message::method_call("a.b", "x", "a.b", "M", {}), "invalid object path x"},
        {"bad interface", Message::method_call("a.b", "/x", "ab", "M", {}), "invalid interface name ab"},
        {"long body signature", long_body, "signature longer than 255 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = c.message.encode();
        ASSERT_FALSE(bytes.has_value());
        EXPECT_EQ(bytes.error(), Error::protocol(c.text));
    }
    // Elements of a unique name may start with a digit, unlike those of 1abc.def above. The
    // leading colon makes the difference.
    EXPECT_TRUE(Message::method_call(":1.42", "/x", "a.b", "M", {}).encode().has_value());
}

TEST(Message, NameRules) {
    EXPECT_TRUE(is_valid_interface_name("org.kde.StatusNotifierItem"));
    EXPECT_FALSE(is_valid_interface_name("org"));
    EXPECT_FALSE(is_valid_interface_name("org..kde"));
    EXPECT_FALSE(is_valid_interface_name("org.9kde"));
    EXPECT_FALSE(is_valid_interface_name("org.k-de"));
    // 2 + 254 = 256 characters, one more than a name may have.
    EXPECT_FALSE(is_valid_interface_name("a." + std::string(254, 'b')));
    EXPECT_TRUE(is_valid_member_name("GetAll_2"));
    EXPECT_FALSE(is_valid_member_name(""));
    EXPECT_FALSE(is_valid_member_name("Get.All"));
    EXPECT_TRUE(is_valid_bus_name(":1.42"));
    EXPECT_TRUE(is_valid_bus_name("org.kde.StatusNotifierItem-12-1"));
    EXPECT_FALSE(is_valid_bus_name("org.1kde"));
    EXPECT_FALSE(is_valid_bus_name(":1"));
}

TEST(Message, ParsesHeaderFieldsLeniently) {
    // Tries several oddities in one signal: a path typed as a plain string, an unknown code 12, a
    // count of zero file descriptors, a reply serial of the wrong type and two members. None of
    // them makes the parse fail, and the mistyped reply serial is left unset.
    Bytes bytes = raw_message(false, 4,
                              {field(1, Value::string("/as/string")), field(2, Value::string("a.b")),
                               field(3, Value::variant(Value::string("M"))), field(12, Value(1)),
                               field(9, Value(std::uint32_t{0})), field(5, Value(std::int32_t{4})),
                               field(3, Value::string("Later"))},
                              {});
    auto parsed = Message::parse(bytes);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().display();
    EXPECT_EQ(parsed->path, "/as/string");
    EXPECT_EQ(parsed->member, "Later");
    EXPECT_FALSE(parsed->reply_serial.has_value());
    EXPECT_EQ(parsed->serial, 9u);

    auto with_fds = Message::parse(raw_message(false, 4, {field(9, Value(std::uint32_t{1}))}, {}));
    EXPECT_EQ(with_fds.error(), Error::protocol("unix fds were not negotiated"));
}

TEST(Message, ParsesBigEndianMessages) {
    // The body is marshalled apart from the header, with alignment counted from its own start.
    // That holds in the whole message because the body begins at a multiple of 8.
    Writer body(true);
    ASSERT_TRUE(Value(std::uint32_t{0x01020304}).marshal(body).has_value());
    ASSERT_TRUE(Value::string("hé").marshal(body).has_value());
    Bytes bytes = raw_message(true, 4,
                              {field(1, Value::object_path("/x")), field(2, Value::string("a.b")),
                               field(3, Value::string("M")), field(8, Value::signature_text("us"))},
                              body.bytes());
    auto parsed = Message::parse(bytes);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().display();
    EXPECT_EQ(parsed->body, (std::vector<Value>{Value(std::uint32_t{0x01020304}), Value::string("hé")}));
}

TEST(Message, RefusesMalformedMessages) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string text;
    };
    Bytes valid = raw_message(false, 4, {field(8, Value::signature_text("i"))}, {1, 0, 0, 0});
    Bytes wrong_length = valid;
    // Byte 4 is the low byte of the body length. It now claims 8 bytes where 4 follow.
    wrong_length[4] = 8;
    // With no signature field no values are expected, so the 4 body bytes are left over.
    Bytes no_signature = raw_message(false, 4, {}, {1, 0, 0, 0});
    // For the truncated case, the one field takes 7 bytes: the code, 3 for the variant's signature
    // and 3 for its value. Cutting at 20 leaves 4 of them after the 16 leading bytes, so the
    // array's length points past the end.
    const Case cases[] = {
        {"empty", {}, "unknown byte order mark"},
        {"bad mark", {'x', 1, 0, 1}, "unknown byte order mark"},
        {"short", {'l', 1}, "message truncated"},
        {"bad type", raw_message(false, 5, {}, {}), "unknown message type 5"},
        {"bad version", raw_message(false, 4, {}, {}, 2), "unsupported protocol version 2"},
        {"body length", wrong_length, "body length does not match the header"},
        {"unread body", no_signature, "body shorter than its length"},
        {"truncated fields", Bytes(valid.begin(), valid.begin() + 20), "array runs past the message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parsed = Message::parse(c.bytes);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), Error::protocol(c.text));
    }
    // The unmodified message parses, so the failures built from it come from the change made to
    // each copy.
    EXPECT_TRUE(Message::parse(valid).has_value());
}

class Framing : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds), 0); }
    void TearDown() override {
        ::close(m_fds[0]);
        if (m_fds[1] >= 0) ::close(m_fds[1]);
    }
    void write_bytes(const Bytes& bytes) { ASSERT_EQ(::write(m_fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void close_writer() {
        ::close(m_fds[1]);
        // Keeps TearDown from closing the same number again, which by then could belong to another
        // descriptor.
        m_fds[1] = -1;
    }
    int reader() const { return m_fds[0]; }

private:
    int m_fds[2] = {-1, -1};
};

TEST_F(Framing, ReadsConsecutiveWholeMessages) {
    Bytes first = encode(hello_call());
    Bytes second = raw_message(true, 4, {field(8, Value::signature_text("i"))}, {0, 0, 0, 1});
    write_bytes(first);
    write_bytes(second);
    // Both messages are already waiting in the socket, so this read must stop exactly at the end
    // of the first. The second is big-endian, so its lengths must be read in the order its own
    // mark gives.
    EXPECT_EQ(read_message(reader()), first);
    EXPECT_EQ(read_message(reader()), second);
}

TEST_F(Framing, RefusesHugeOrUnmarkedMessagesBeforeReadingOn) {
    // The body length is 0x0c800000 in little-endian order, 209715200 bytes. No body is written,
    // so a reader that went on past the header would block here.
    write_bytes({'l', 4, 0, 1, 0, 0, 0x80, 0x0c, 1, 0, 0, 0, 0, 0, 0, 0});
    auto huge = read_message(reader());
    ASSERT_FALSE(huge.has_value());
    EXPECT_EQ(huge.error().kind(), Error::Kind::Socket);
    EXPECT_EQ(huge.error().text(), "message too long");

    // The refused header has been consumed in full, so 'X' is the next byte read.
    write_bytes({'X', 4, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(read_message(reader()).error().text(), "unknown byte order mark");
}

TEST_F(Framing, EndOfStreamIsASocketError) {
    // The stream ends inside the 16-byte header. That counts as a socket error, unlike the
    // protocol error Message::parse gives for truncated bytes.
    write_bytes({'l', 4, 0, 1});
    close_writer();
    auto truncated = read_message(reader());
    ASSERT_FALSE(truncated.has_value());
    EXPECT_EQ(truncated.error().kind(), Error::Kind::Socket);
}

} // namespace
} // namespace kuv::dbus
