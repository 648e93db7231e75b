/*
 * Accepts connections on a loopback port and gives each its own thread, which reads one request,
 * waits out the latency, then either refuses it or passes an edited copy upstream and an edited
 * answer back. Counters of requests in hand, refused and passed are atomic; the open client
 * sockets and handler threads are listed under m_mutex, so that the destructor can wake the
 * threads and join them. Messages are held whole as strings, and edits to answers work on the text
 * of their head.
 */
#include <kuv/webdav/testing/fault_proxy.hpp>

#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>

namespace kuv::webdav::testing {
namespace {

// Reading stops once this much has come without an empty line, and the connection is closed
// unanswered. It is checked between reads of up to 16384 bytes, so the buffer can reach 65535 +
// 16384 = 81919 bytes.
constexpr std::size_t max_head_bytes = 65536;

// The parameter is unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7f may have.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return; without it SIGPIPE would end the test process.
        const auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Appends what arrives; false at the end of the stream or on an error.
bool receive_some(int fd, std::string& into) {
    char buffer[16384];
    const auto got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// Port 0 with `listen` lets the system choose a free port. A failed bind, listen or connect gives
// -1 with the descriptor closed, which forward() turns into a 502.
int loopback_socket(int port, bool listen) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("fault proxy: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    const bool ready = listen ? ::bind(fd, raw, sizeof address) == 0 && ::listen(fd, 64) == 0
                              : ::connect(fd, raw, sizeof address) == 0;
    if (!ready) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A request's head split into its lines, and the value of a header.
struct Head {
    std::string request_line;
    std::vector<std::pair<std::string, std::string>> headers;

    // `name` must be given in lower case, since only the stored key is lowered. The first of
    // several equal headers wins.
    std::optional<std::string> value(std::string_view name) const {
        for (const auto& [key, text] : headers)
            if (lower(key) == name) return text;
        return std::nullopt;
    }
};

// For "GET / HTTP/1.1", CRLF, "Host: a", CRLF (25 bytes) the first line ends at 14, the header
// runs from 16 to 23, and 23 + 2 is no longer below 25, so the loop ends. A header line without a
// colon rejects the whole head.
std::optional<Head> parse_head(std::string_view text) {
    Head head;
    std::size_t line_end = text.find("\r\n");
    head.request_line = std::string(text.substr(0, line_end));
    while (line_end != std::string_view::npos && line_end + 2 < text.size()) {
        const auto start = line_end + 2;
        line_end = text.find("\r\n", start);
        const auto line = text.substr(start, line_end - start);
        if (line.empty()) break;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        auto value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        head.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return head;
}

// The answer with each line of its head passed through `change`, which may
// empty a line to drop it.
template <class Change>
std::string with_head_lines(const std::string& answer, Change change) {
    const auto head_end = answer.find("\r\n\r\n");
    if (head_end == std::string::npos) return answer;
    std::string out;
    std::size_t start = 0;
    while (start < head_end) {
        const auto end = answer.find("\r\n", start);
        std::string line = answer.substr(start, end - start);
        const auto colon = line.find(':');
        if (colon != std::string::npos) change(lower(line.substr(0, colon)), line);
        if (!line.empty()) out += line + "\r\n";
        start = end + 2;
    }
    // Each kept line already brought its line break, so the rest starts at the second one of the
    // pair: the empty line, then the body untouched.
    return out + answer.substr(head_end + 2);
}

// The answer with each strong ETag header behind the weak prefix.
std::string weakened(const std::string& answer) {
    return with_head_lines(answer, [](const std::string& name, std::string& line) {
        if (name != "etag") return;
        auto value = line.find('"');
        // rfind looks backwards from the quote, so a "W/" inside the tag does not count. ETag:
        // "abc" becomes ETag: W/"abc", and a tag already weak stays as it is.
        if (value != std::string::npos && line.rfind("W/", value) == std::string::npos) line.insert(value, "W/");
    });
}

std::string without_tags(const std::string& answer) {
    return with_head_lines(answer, [](const std::string& name, std::string& line) {
        if (name == "etag") line.clear();
    });
}

// A 200 answer with a Content-Length sent as one chunk, announcing `length`.
std::string chunked(const std::string& answer, const std::string& length) {
    const auto head_end = answer.find("\r\n\r\n");
    if (!answer.starts_with("HTTP/1.1 200 ") || head_end == std::string::npos) return answer;
    const std::string body = answer.substr(head_end + 4);
    std::string head = with_head_lines(answer.substr(0, head_end + 4), [](const std::string& name, std::string& line) {
        if (name == "content-length" || name == "transfer-encoding") line.clear();
    });
    head.resize(head.size() - 2);  // the empty line ending the head
    head += fmt::format("Content-Length: {}\r\nTransfer-Encoding: chunked\r\n\r\n", length);
    // The size is in hexadecimal: a body of 26 bytes is announced as "1a". An empty body must skip
    // this, as a chunk of size 0 is itself the end mark.
    if (!body.empty()) head += fmt::format("{:x}\r\n{}\r\n", body.size(), body);
    return head + "0\r\n\r\n";
}

std::string damaged(std::string body, UploadDamage damage) {
    if (body.empty()) return body;
    // Flips the lowest bit, so the length stays the same: 'a' (0x61) becomes '`' (0x60).
    if (damage == UploadDamage::LastByteChanged) body.back() = static_cast<char>(body.back() ^ 0x01);
    if (damage == UploadDamage::LastByteDropped) body.pop_back();
    return body;
}

}  // namespace

FaultProxy::FaultProxy(std::string upstream_url, FaultProxyOptions options) : m_options(options) {
    constexpr std::string_view prefix = "http://127.0.0.1:";
    if (!upstream_url.starts_with(prefix)) throw std::invalid_argument("fault proxy: upstream " + upstream_url);
    const auto port_end = upstream_url.find('/', prefix.size());
    m_upstream_port = std::stoi(upstream_url.substr(prefix.size(), port_end - prefix.size()));
    m_path = port_end == std::string::npos ? "/" : upstream_url.substr(port_end);
    m_listener = loopback_socket(0, true);
    if (m_listener < 0) throw std::runtime_error("fault proxy: cannot listen");
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = ntohs(bound.sin_port);
    // Started last, when the listener and the port are set, because the thread uses this object at
    // once.
    m_acceptor = std::thread([this] { accept_loop(); });
}

FaultProxy::~FaultProxy() {
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    // The acceptor is joined first, so no connection or handler can be added while the lists below
    // are emptied.
    m_acceptor.join();
    ::close(m_listener);
    std::vector<std::thread> handlers;
    {
        std::lock_guard lock(m_mutex);
        // Handlers close their sockets under the same lock, so each descriptor listed here is
        // still open. The shutdown wakes a handler blocked in reading from its client.
        for (int fd : m_connections) ::shutdown(fd, SHUT_RDWR);
        handlers = std::move(m_handlers);
    }
    // Joined without the lock: every handler takes m_mutex before it ends, so waiting under it
    // would deadlock.
    for (auto& handler : handlers) handler.join();
}

std::string FaultProxy::base_url() const { return fmt::format("http://127.0.0.1:{}{}", m_port, m_path); }

void FaultProxy::accept_loop() {
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        // The timeout of 100 ms brings the loop back to look at m_stopping even when nobody
        // connects.
        if (::poll(&waiting, 1, 100) <= 0) continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::lock_guard lock(m_mutex);
        m_connections.push_back(client);
        m_handlers.emplace_back([this, client] { handle(client); });
    }
}

void FaultProxy::handle(int client) {
    std::string received;
    std::size_t head_end = std::string::npos;
    while ((head_end = received.find("\r\n\r\n")) == std::string::npos && received.size() < max_head_bytes)
        if (!receive_some(client, received)) break;
    auto head = head_end == std::string::npos ? std::nullopt : parse_head(received.substr(0, head_end + 2));
    if (head) {
        std::string body = received.substr(head_end + 4);
        const auto length = std::stoull(head->value("content-length").value_or("0"));
        // A client that sent Expect may hold its body back until told to go on. The proxy answers
        // that itself and drops the header below, so no interim answer from upstream gets mixed
        // into the relayed one.
        if (head->value("expect") && body.size() < length) send_all(client, "HTTP/1.1 100 Continue\r\n\r\n");
        while (body.size() < length && receive_some(client, body)) {}

        // Counted once the body is in, with the new value kept for the check after the sleep. With
        // a maximum of 2, a third request at the same time gets 3 and is refused; it counts as in
        // hand itself until its latency is over.
        const auto in_hand = ++m_in_hand;
        std::this_thread::sleep_for(m_options.latency);
        if (in_hand > m_options.max_concurrent) {
            ++m_refused;
            --m_in_hand;
            std::string refusal = fmt::format("HTTP/1.1 {} Refused\r\nContent-Length: 0\r\nConnection: close\r\n",
                                              m_options.refusal_status);
            if (m_options.retry_after_seconds) refusal += fmt::format("Retry-After: {}\r\n", *m_options.retry_after_seconds);
            send_all(client, refusal + "\r\n");
        } else {
            if (head->request_line.starts_with("PUT ")) body = damaged(std::move(body), m_options.upload_damage);
            std::string forwarded = head->request_line + "\r\n";
            for (const auto& [name, value] : head->headers) {
                const auto key = lower(name);
                if (key == "connection" || key == "expect" || key == "keep-alive") continue;
                if (m_options.ignore_preconditions && (key == "if-match" || key == "if-none-match")) continue;
                if (key == "content-length") {
                    // Written from the body as it is now: after LastByteDropped a PUT of 10 bytes
                    // announces 9, and upstream does not wait for a byte that never comes.
                    forwarded += fmt::format("{}: {}\r\n", name, body.size());
                    continue;
                }
                forwarded += name + ": " + (key == "depth" && m_options.depth ? *m_options.depth : value) + "\r\n";
            }
            // Makes upstream close after its answer; forward() reads until the stream ends and
            // would hang on a connection kept open.
            forwarded += "Connection: close\r\n\r\n";
            ++m_passed;
            forward(client, forwarded, body);
        }
    }
    std::lock_guard lock(m_mutex);
    // Removed and closed in one locked step; otherwise the destructor could shut down a number the
    // system had already given to another socket.
    std::erase(m_connections, client);
    ::close(client);
}

// Passes the request on and the whole answer back; the count of requests in
// hand drops before the answer leaves, as a server's does once it answered.
bool FaultProxy::forward(int client, const std::string& head, const std::string& body) {
    const int upstream = loopback_socket(m_upstream_port, false);
    std::string answer;
    if (upstream >= 0) {
        if (send_all(upstream, head) && send_all(upstream, body))
            while (receive_some(upstream, answer)) {}
        ::close(upstream);
    }
    // Balances the increment in handle(), which therefore must not lower the count again after
    // calling this.
    --m_in_hand;
    if (answer.empty()) answer = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    if (m_options.weaken_tags) answer = weakened(answer);
    if (m_options.drop_tags) answer = without_tags(answer);
    // Comes after the tag edits and rebuilds the head they left. Only a status of 200 is changed,
    // so a 207 listing passes through.
    if (m_options.announced_length) answer = chunked(answer, *m_options.announced_length);
    return send_all(client, answer);
}

}  // namespace kuv::webdav::testing
