/*
 * Tests the authentication lines, the Hello call and the choice of session address. Both fixtures
 * connect the tested code to a socket pair whose far end is served by a thread with prepared
 * answers, so no bus is needed. Each records what the client sent, for the test to compare
 * afterwards. The session tests use only environment variables and look at the error that comes
 * back.
 */
#include <kuv/platform-linux/auth.hpp>
#include <kuv/platform-linux/connection.hpp>

#include "connection_private.hpp"

#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kuv::dbus {
namespace {

// A socket pair whose far end plays the bus side of the exchange.
class AuthExchange : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds), 0); }
    void TearDown() override {
        // The thread uses the far descriptor, so it is joined before either one is closed.
        if (m_server.joinable()) m_server.join();
        for (int fd : m_fds)
            if (fd >= 0) ::close(fd);
    }
    int client() const { return m_fds[0]; }

    // Writes `replies`, one per line read from the client after its NUL
    // byte, and records everything the client sent.
    void serve(std::vector<std::string> replies) {
        m_server = std::thread([this, replies = std::move(replies)] {
            char nul;
            // The client opens with a single zero byte ahead of its first line, so it has to be
            // taken off first.
            if (::read(m_fds[1], &nul, 1) != 1) return;
            for (const std::string& reply : replies) {
                auto line = read_auth_line(m_fds[1]);
                if (!line) return;
                // Lines come back without their CR LF, so the expected texts in the tests end in a
                // plain newline.
                m_received += *line + "\n";
                if (::write(m_fds[1], reply.data(), reply.size()) < 0) return;
            }
            while (auto line = read_auth_line(m_fds[1])) m_received += *line + "\n";
        });
    }
    void send(const std::string& text) { ASSERT_EQ(::write(m_fds[1], text.data(), text.size()), ssize_t(text.size())); }
    void hang_up() {
        ::shutdown(m_fds[0], SHUT_WR);
    }
    // Shutting down the client's writing side ends the server's last read loop. Joining then makes
    // m_received complete and free to read. It can be called once per served exchange.
    std::string received() {
        hang_up();
        m_server.join();
        return m_received;
    }

private:
    int m_fds[2] = {-1, -1};
    std::thread m_server;
    std::string m_received;
};

TEST_F(AuthExchange, SendsTheUserIdInHexAndBeginsAfterOk) {
    serve({"OK 1234deadbeef\r\n"});
    ASSERT_TRUE(authenticate(client(), 1000u).has_value());
    // The user id is sent as the hex codes of its decimal digits: 1000 is the text "1000", bytes
    // 31 30 30 30.
    EXPECT_EQ(received(), "AUTH EXTERNAL 31303030\nBEGIN\n");
}

TEST_F(AuthExchange, WithoutAUserIdSendsTheBareMechanism) {
    EXPECT_EQ(auth_external_line(std::nullopt), "AUTH EXTERNAL\r\n");
    serve({"OK\r\n"});
    ASSERT_TRUE(authenticate(client(), std::nullopt).has_value());
    EXPECT_EQ(received(), "AUTH EXTERNAL\nBEGIN\n");
}

TEST_F(AuthExchange, AnswersADataChallengeWithAnEmptyResponse) {
    serve({"DATA\r\n", "OK abc\r\n"});
    ASSERT_TRUE(authenticate(client(), 0u).has_value());
    // User id 0 is the one digit "0", hence 30. The challenge is answered with a bare DATA, and
    // BEGIN follows only after OK.
    EXPECT_EQ(received(), "AUTH EXTERNAL 30\nDATA\nBEGIN\n");
}

TEST_F(AuthExchange, CancelsWhenRejected) {
    serve({"REJECTED EXTERNAL ANONYMOUS\r\n"});
    auto result = authenticate(client(), 1000u);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display(), "D-Bus authentication failed: REJECTED EXTERNAL ANONYMOUS");
    // CANCEL is sent before the failure is reported, and BEGIN never is.
    EXPECT_EQ(received(), "AUTH EXTERNAL 31303030\nCANCEL\n");
}

TEST_F(AuthExchange, ReplyLinesHoldAtMost1023Bytes) {
    // The limit leaves out the line ending: 1023 bytes plus CR LF pass, and one more byte fails.
    send(std::string(1023, 'a') + "\r\n");
    auto line = read_auth_line(client());
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->size(), 1023u);

    send(std::string(1024, 'a') + "\r\n");
    EXPECT_EQ(read_auth_line(client()).error(), Error::auth("overlong reply line"));
}

TEST_F(AuthExchange, ReplyLinesMustBeTextAndEndInCrLf) {
    // The byte 0xff never occurs in UTF-8, so the line fails although its ending is right.
    send("OK \xff\r\n");
    EXPECT_EQ(read_auth_line(client()).error(), Error::auth("reply is not text"));
}

TEST_F(AuthExchange, PeerHangingUpIsClosed) {
    ::shutdown(client(), SHUT_RD);
    // Shutting down the reading side makes reads report the end of the stream, as if the peer had
    // closed, while both descriptors stay open for TearDown.
    EXPECT_EQ(read_auth_line(client()).error(), Error::closed());
}

// A socket pair whose far end answers Hello with the given messages.
class HelloExchange : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds), 0); }
    void TearDown() override {
        if (m_bus.joinable()) m_bus.join();
        for (int fd : m_fds) ::close(fd);
    }
    // The far end reads the whole call before it writes the answers in order. The call's bytes are
    // stored before the first answer goes out, so a test can look at them once hello has returned
    // a reply. It may run once per test, as it starts the fixture's only thread.
    Result<std::string> hello_answered_by(std::vector<Message> answers) {
        m_bus = std::thread([this, answers = std::move(answers)] {
            auto call = read_message(m_fds[1]);
            if (!call) return;
            m_call_bytes = *call;
            for (const Message& answer : answers) {
                // Each prepared message must be encodable, since the result is used unchecked.
                Bytes bytes = *answer.encode();
                if (::write(m_fds[1], bytes.data(), bytes.size()) < 0) return;
            }
        });
        return Connection::hello(m_fds[0], m_fds[0]);
    }
    static Message reply(std::uint32_t serial, std::vector<Value> body) {
        Message m;
        m.type = MessageType::MethodReturn;
        m.reply_serial = serial;
        m.body = std::move(body);
        return m;
    }

    Bytes m_call_bytes;

private:
    int m_fds[2] = {-1, -1};
    std::thread m_bus;
};

TEST_F(HelloExchange, SkipsWhatArrivesBeforeTheReply) {
    // The Hello call has serial 1, so neither the signal nor the reply to serial 2 may end the
    // wait. The wrong reply carries :1.8, so taking it would show in the name.
    auto name = hello_answered_by({Message::signal("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameAcquired",
                                                   {Value::string(":1.7")}),
                                   reply(2, {Value::string(":1.8")}), reply(1, {Value::string(":1.7")})});
    ASSERT_TRUE(name.has_value()) << name.error().display();
    EXPECT_EQ(*name, ":1.7");
    EXPECT_EQ(m_call_bytes.size(), 128u);
    EXPECT_EQ(Message::parse(m_call_bytes)->member, "Hello");
}

TEST_F(HelloExchange, ReportsRefusalsAndNamelessReplies) {
    Message hello;
    // Serial 1 makes the error an answer to the Hello call, which has the same serial.
    hello.serial = 1;
    Message refusal = Message::error_reply(hello, "org.freedesktop.DBus.Error.AccessDenied", "go away");
    EXPECT_EQ(hello_answered_by({refusal}).error(), Error::remote("org.freedesktop.DBus.Error.AccessDenied", ""));
}

TEST_F(HelloExchange, NeedsAPlainStringName) {
    // Value::as_str looks through variants and would accept this reply, so the test holds hello to
    // a body that is a string itself.
    EXPECT_EQ(hello_answered_by({reply(1, {Value::variant(Value::string(":1.7"))})}).error(),
              Error::protocol("Hello returned no name"));
}

TEST(Session, ReportsMissingOrNonTextAddresses) {
    {
        // An empty variable counts as not set, just like a missing one.
        testing::ScopedEnv env{{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"XDG_RUNTIME_DIR", ""}};
        EXPECT_EQ(Connection::session().error(),
                  Error::no_session_bus("neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set"));
    }
    {
        // An address that is set but unreadable is an error at once, without falling back to the
        // runtime directory.
        testing::ScopedEnv env{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=\xff"}};
        EXPECT_EQ(Connection::session().error(), Error::no_session_bus("DBUS_SESSION_BUS_ADDRESS is not UTF-8"));
    }
    {
        // The empty address leads on to the runtime directory, whose own text is then checked.
        testing::ScopedEnv env{{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", "/run/\xff"}};
        EXPECT_EQ(Connection::session().error(), Error::no_session_bus("XDG_RUNTIME_DIR is not UTF-8"));
    }
}

TEST(Session, FallsBackToTheRuntimeDirectorysBus) {
    testing::TempDir dir;
    testing::ScopedEnv env{{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", dir.path().string()}};
    auto result = Connection::session();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), Error::Kind::Socket);
    // The new directory is empty, so this code shows that a socket inside it was tried.
    EXPECT_EQ(result.error().os_code(), ENOENT);
}

} // namespace
} // namespace kuv::dbus
