// The shared part of a connection, reached by the opening code, the
// connection's operations and the reader thread.
#pragma once

#include <kuv/platform-linux/connection.hpp>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace kuv::dbus {

// One-shot channel for a reply: the reader fills it, a caller waits on it.
class ReplySlot {
public:
    void deliver(Message message);
    // The sending side is gone without a message (the connection closed).
    void abandon();
    // The message, or none when abandoned or when the limit passed first;
    // `abandoned` tells the two apart.
    std::optional<Message> wait(std::chrono::milliseconds limit, bool& abandoned);

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::optional<Message> m_message;
    bool m_abandoned = false;
};

// The sending end kept in the pending table: dropping it unanswered wakes
// the waiting caller with Closed.
class ReplySender {
public:
    explicit ReplySender(std::shared_ptr<ReplySlot> slot) : m_slot(std::move(slot)) {}
    ReplySender(ReplySender&&) noexcept = default;
    ReplySender& operator=(ReplySender&& other) noexcept;
    ReplySender(const ReplySender&) = delete;
    ReplySender& operator=(const ReplySender&) = delete;
    ~ReplySender();

    void send(Message message) &&;

private:
    std::shared_ptr<ReplySlot> m_slot;
};

struct Subscription {
    MatchRule rule;
    std::uint64_t id;
    std::shared_ptr<SignalCallback> callback;
};

struct Connection::Shared {
    Shared(std::string name, int writer_fd, int shutdown_fd)
        : unique_name(std::move(name)), writer(writer_fd), shutdown_handle(shutdown_fd) {}
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    // Shuts the socket down, which wakes the reader thread, then closes.
    ~Shared();

    const std::string unique_name;

    std::mutex writer_lock;
    const int writer;
    const int shutdown_handle;

    // Never held together with writer_lock, nor while waiting or calling out.
    std::mutex state_lock;
    std::vector<Subscription> subscriptions;
    std::map<std::uint32_t, ReplySender> pending;
    std::map<std::string, std::shared_ptr<ObjectHandler>> exported;
    std::uint64_t next_subscription_id = 1;
    bool closed = false;

    std::atomic<std::thread::id> reader_thread{};
    // Serial 1 went to Hello.
    std::atomic<std::uint32_t> next_serial{2};

    std::uint32_t take_serial();
    Result<void> write_message(std::span<const std::uint8_t> bytes);
};

struct ConnectionAccess {
    static Connection wrap(std::shared_ptr<Connection::Shared> shared) { return Connection(std::move(shared)); }
    static const std::shared_ptr<Connection::Shared>& shared(const Connection& c) { return c.m_shared; }
};

// Builds the connection over an authenticated socket and starts its reader.
Result<Connection> start_connection(std::string unique_name, int writer, int reader, int shutdown_handle);

// The reader thread's body: returns when the connection ends; closes `reader`.
void reader_loop(int reader, std::weak_ptr<Connection::Shared> weak);

// Answers a method call (Peer, introspection, exported objects); nothing
// when the call expects no reply.
std::optional<Message> answer_method_call(const Connection& connection, const Message& call);

// The SASL EXTERNAL exchange up to and including BEGIN, with the user id
// when one is known.
Result<void> authenticate(int fd, std::optional<unsigned> uid);

// The line sent to start EXTERNAL authentication, CR LF included.
std::string auth_external_line(std::optional<unsigned> uid);

} // namespace kuv::dbus
