/*
 * Carries out the operations of an open connection: sending messages, waiting for replies, and
 * keeping subscriptions and exported objects. The state sits in one Shared object, to which the
 * detached reader thread gets only a weak reference. A blocking call registers a reply slot under
 * its serial, writes the message, then sleeps until the slot is filled, abandoned or out of time.
 * Operations on the bus itself, such as request_name, are ordinary calls built on the same path.
 */
#include "connection_private.hpp"
#include "socket_io.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <pthread.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace kuv::dbus {

namespace {

constexpr const char* bus_name = "org.freedesktop.DBus";
constexpr const char* bus_path = "/org/freedesktop/DBus";
// Longer than the kernel accepts, so the thread appears as kuv-platform-li.
const std::string reader_thread_name = "kuv-platform-linux";

Message build_call(std::string destination, std::string path, std::string interface, std::string member,
                   std::vector<Value> arguments) {
    return Message::method_call(std::move(destination), std::move(path), std::move(interface), std::move(member),
                                std::move(arguments));
}

} // namespace

// Closing the two descriptors would not be enough, because the reader thread holds its own
// duplicate; shutdown acts on the socket behind all of them.
Connection::Shared::~Shared() {
    ::shutdown(shutdown_handle, SHUT_RDWR);
    ::close(writer);
    ::close(shutdown_handle);
}

// Zero is not a valid serial in D-Bus. When the counter wraps after 4294967295, the loop discards
// the 0 and returns the next number.
std::uint32_t Connection::Shared::take_serial() {
    std::uint32_t serial;
    do serial = next_serial.fetch_add(1);
    while (serial == 0);
    return serial;
}

// The lock covers the whole message, so that bytes from two threads cannot interleave on the
// stream.
Result<void> Connection::Shared::write_message(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(writer_lock);
    return detail::write_all(writer, bytes);
}

Result<Connection> start_connection(std::string unique_name, int writer, int reader, int shutdown_handle) {
    auto shared = std::make_shared<Connection::Shared>(std::move(unique_name), writer, shutdown_handle);
    try {
        // The weak pointer matters: a strong one would let the thread keep Shared alive, and its
        // destructor, which ends the thread, might then not run. If the thread cannot be started,
        // this function closes the reader itself, while Shared closes the other two descriptors.
        std::thread thread(reader_loop, reader, std::weak_ptr<Connection::Shared>(shared));
        // Linux thread names hold at most 15 bytes.
        ::pthread_setname_np(thread.native_handle(), reader_thread_name.substr(0, 15).c_str());
        shared->reader_thread.store(thread.get_id());
        thread.detach();
    } catch (const std::system_error& error) {
        ::close(reader);
        return std::unexpected(Error::socket(error.code().value(), error.what()));
    }
    return ConnectionAccess::wrap(std::move(shared));
}

const std::string& Connection::unique_name() const { return m_shared->unique_name; }

// The state lock is given up before writing, so the connection can still close in between; the
// check only spares a write that is known to be pointless. The returned serial identifies the
// message in a later reply.
Result<std::uint32_t> Connection::send(Message message) const {
    {
        std::lock_guard lock(m_shared->state_lock);
        if (m_shared->closed) return std::unexpected(Error::closed());
    }
    message.serial = m_shared->take_serial();
    auto bytes = message.encode();
    if (!bytes) return std::unexpected(bytes.error());
    if (auto ok = m_shared->write_message(*bytes); !ok) return std::unexpected(ok.error());
    return message.serial;
}

Result<std::vector<Value>> Connection::call_timeout(std::string destination, std::string path, std::string interface,
                                                    std::string member, std::vector<Value> arguments,
                                                    std::chrono::milliseconds limit) const {
    // The reader thread delivers the replies, so waiting on it would block the very thread that
    // has to wake the caller.
    if (m_shared->reader_thread.load() == std::this_thread::get_id()) return std::unexpected(Error::reader_thread());
    Message message = build_call(std::move(destination), std::move(path), std::move(interface), std::move(member),
                                 std::move(arguments));
    message.serial = m_shared->take_serial();
    auto bytes = message.encode();
    if (!bytes) return std::unexpected(bytes.error());

    // Shared between this caller and the pending table, so it outlives whichever of the two lets
    // go first.
    auto slot = std::make_shared<ReplySlot>();
    {
        std::lock_guard lock(m_shared->state_lock);
        // Checked under the same lock that inserts the entry. Either mark_closed finds the entry
        // and drops it, or this call sees the closed flag; no caller is left waiting on a
        // connection that has already ended.
        if (m_shared->closed) return std::unexpected(Error::closed());
        // Registered before the message is written, because the reply can arrive before
        // write_message returns.
        m_shared->pending.insert_or_assign(message.serial, ReplySender(slot));
    }
    auto forget_pending = [&] {
        std::lock_guard lock(m_shared->state_lock);
        m_shared->pending.erase(message.serial);
    };
    if (auto ok = m_shared->write_message(*bytes); !ok) {
        forget_pending();
        return std::unexpected(ok.error());
    }

    bool abandoned = false;
    auto reply = slot->wait(limit, abandoned);
    if (!reply) {
        // An abandoned slot means its sender has already been dropped, so only the timeout below
        // has an entry to remove.
        if (abandoned) return std::unexpected(Error::closed());
        // Without this, each timed-out call would leave its entry in the table until a late reply
        // or the end of the connection.
        forget_pending();
        return std::unexpected(Error::timed_out());
    }
    // An error reply often carries a readable text as its first argument; when there is none, only
    // the error name is reported.
    if (reply->type == MessageType::Error) {
        std::string text;
        if (!reply->body.empty())
            if (auto str = reply->body[0].as_str()) text = *str;
        return std::unexpected(Error::remote(reply->error_name.value_or(""), std::move(text)));
    }
    return std::move(reply->body);
}

Result<std::vector<Value>> Connection::call(std::string destination, std::string path, std::string interface,
                                            std::string member, std::vector<Value> arguments) const {
    return call_timeout(std::move(destination), std::move(path), std::move(interface), std::move(member),
                        std::move(arguments), default_timeout);
}

// Success means only that the message was written. The flag tells the receiver not to answer, so a
// failure on its side stays unknown here.
Result<void> Connection::call_no_reply(std::string destination, std::string path, std::string interface,
                                       std::string member, std::vector<Value> arguments) const {
    Message message = build_call(std::move(destination), std::move(path), std::move(interface), std::move(member),
                                 std::move(arguments));
    message.flags = no_reply_expected;
    return drop_value(send(std::move(message)));
}

Result<void> Connection::emit_signal(std::string path, std::string interface, std::string member,
                                     std::vector<Value> arguments) const {
    return drop_value(
        send(Message::signal(std::move(path), std::move(interface), std::move(member), std::move(arguments))));
}

// Returns the bus's numeric answer as it is. A refused request is therefore still a success of
// this method, and the caller has to look at the code.
Result<std::uint32_t> Connection::request_name(std::string name, std::uint32_t flags) const {
    auto reply = call(bus_name, bus_path, bus_name, "RequestName", {Value::string(std::move(name)), Value(flags)});
    if (!reply) return std::unexpected(reply.error());
    const auto* code = reply->empty() ? nullptr : reply->front().get_if<std::uint32_t>();
    if (!code) return std::unexpected(Error::protocol("RequestName returned no code"));
    return *code;
}

Result<void> Connection::release_name(std::string name) const {
    return call_no_reply(bus_name, bus_path, bus_name, "ReleaseName", {Value::string(std::move(name))});
}

// Waits for the answer, so a rule the bus rejects is reported; remove_match does not wait.
Result<void> Connection::add_match(std::string rule) const {
    return drop_value(call(bus_name, bus_path, bus_name, "AddMatch", {Value::string(std::move(rule))}));
}

Result<void> Connection::remove_match(std::string rule) const {
    return call_no_reply(bus_name, bus_path, bus_name, "RemoveMatch", {Value::string(std::move(rule))});
}

// False also covers a failed call, so it does not prove that the name is free.
bool Connection::name_has_owner(std::string name) const {
    auto reply = call(bus_name, bus_path, bus_name, "NameHasOwner", {Value::string(std::move(name))});
    return reply && reply->size() == 1 && reply->front() == Value(true);
}

// Affects local dispatch only; the bus sends matching signals once add_match has asked for them.
// The id is what unsubscribe needs later, and an unknown id there changes nothing.
std::uint64_t Connection::subscribe(MatchRule rule, SignalCallback callback) const {
    std::lock_guard lock(m_shared->state_lock);
    std::uint64_t id = m_shared->next_subscription_id++;
    m_shared->subscriptions.push_back({std::move(rule), id, std::make_shared<SignalCallback>(std::move(callback))});
    return id;
}

void Connection::unsubscribe(std::uint64_t id) const {
    std::lock_guard lock(m_shared->state_lock);
    std::erase_if(m_shared->subscriptions, [&](const Subscription& s) { return s.id == id; });
}

// An existing export is kept: a second handler for the same path is discarded and the call fails.
Result<void> Connection::export_object(const std::string& path, ObjectHandler handler) const {
    if (!is_valid_object_path(path)) return std::unexpected(Error::protocol(fmt::format("invalid object path {}", path)));
    std::lock_guard lock(m_shared->state_lock);
    auto [_, inserted] = m_shared->exported.try_emplace(path, std::make_shared<ObjectHandler>(std::move(handler)));
    if (!inserted) return std::unexpected(Error::protocol(fmt::format("{} is already exported", path)));
    return {};
}

void Connection::unexport_object(const std::string& path) const {
    // Declared before the lock on purpose. Locals are destroyed in reverse order, so the mutex is
    // already free when the handler goes.
    std::shared_ptr<ObjectHandler> dropped;
    std::lock_guard lock(m_shared->state_lock);
    auto found = m_shared->exported.find(path);
    if (found == m_shared->exported.end()) return;
    // Released after the lock: a handler may own what unexports it.
    dropped = std::move(found->second);
    m_shared->exported.erase(found);
}

// Lists the direct child names below a path, whether or not the child itself is exported. With
// /a/b/c, /a/b/d and /a/x exported, asking for /a yields b, b and x, which ends as b and x. The
// slash at the end of the prefix keeps /ab from counting as a child of /a.
std::vector<std::string> Connection::children(std::string_view path) const {
    std::string prefix = path == "/" ? "/" : std::string(path) + "/";
    std::vector<std::string> names;
    {
        std::lock_guard lock(m_shared->state_lock);
        for (const auto& [exported, _] : m_shared->exported) {
            if (!exported.starts_with(prefix)) continue;
            std::string_view rest = std::string_view(exported).substr(prefix.size());
            std::string_view name = rest.substr(0, rest.find('/'));
            // Exporting the root itself leaves an empty rest when the root is asked for.
            if (!name.empty()) names.emplace_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool Connection::is_closed() const {
    std::lock_guard lock(m_shared->state_lock);
    return m_shared->closed;
}

// Dropping the pending senders wakes their callers with a closed error. They are swapped out first
// and destroyed after the lock is released, so woken callers do not run into it. A second call
// finds an empty table.
void Connection::mark_closed() const {
    std::map<std::uint32_t, ReplySender> dropped;
    {
        std::lock_guard lock(m_shared->state_lock);
        m_shared->closed = true;
        dropped.swap(m_shared->pending);
    }
}

// An unset criterion accepts everything, while a set one also rejects a signal that lacks the
// field.
bool MatchRule::matches(const Message& signal) const {
    auto same = [](const std::optional<std::string>& wanted, const std::optional<std::string>& actual) {
        return !wanted || wanted == actual;
    };
    return same(sender_name, signal.sender) && same(path, signal.path) && same(interface_name, signal.interface) &&
           same(member_name, signal.member);
}

} // namespace kuv::dbus
