// Loopback GETs through the libcurl transport and, for comparison in the same
// run, through a plain reused libcurl easy handle, against the same
// in-process server; slices of the two alternate, so both see the same load.
// Both reuse their connection. Each case reports "transport_us" and
// "easy_us" per GET and their ratio "transport_per_easy", and checks that
// every GET brought the whole body.
//
// Run it pinned to one processor as well (taskset -c N). Unpinned, a GET
// through the transport hands over between threads twice more than one on the
// calling thread, and each hand-over may wake a processor that went idle: on
// a virtual machine without halt polling that alone costs tens of
// microseconds and swamps what the transport itself spends.
#include <kuv/part-http/curl_transport.hpp>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <linux/futex.h>
#include <sys/syscall.h>

namespace {

using namespace kuv::http;

constexpr std::size_t small_size = 256;
constexpr std::size_t large_size = 1024 * 1024;

// Answers "GET /small" and "GET /large" on keep-alive connections, one thread per connection.
class LoopbackServer {
public:
    LoopbackServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_listener, 16);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        std::thread([this] { accept_loop(); }).detach();
    }

    std::string url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", m_port, path); }

private:
    void accept_loop() {
        for (;;) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0) return;
            std::thread([connection] { serve(connection); }).detach();
        }
    }

    static void serve(int connection) {
        static const std::string small = response(small_size);
        static const std::string large = response(large_size);
        std::string received;
        char buffer[4096];
        for (;;) {
            const auto end = received.find("\r\n\r\n");
            if (end == std::string::npos) {
                const ssize_t count = ::read(connection, buffer, sizeof buffer);
                if (count <= 0) break;
                received.append(buffer, static_cast<std::size_t>(count));
                continue;
            }
            const std::string& reply = received.starts_with("GET /large") ? large : small;
            received.erase(0, end + 4);
            if (!write_all(connection, reply)) break;
        }
        ::close(connection);
    }

    static std::string response(std::size_t size) {
        return fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\n\r\n{}", size, std::string(size, 'x'));
    }

    static bool write_all(int connection, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t count = ::write(connection, bytes.data(), bytes.size());
            if (count <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(count));
        }
        return true;
    }

    int m_listener = -1;
    std::uint16_t m_port = 0;
};

LoopbackServer& server() {
    static LoopbackServer instance;
    return instance;
}

// A word one thread parks on until another sets it, with one futex call on
// each side. A mutex and condition variable made the woken thread block
// again on the mutex the notifier still held; an atomic's wait spins and
// yields the processor several times before it parks, which measures a
// waiting policy rather than a hand-over.
class WakeWord {
public:
    int load() const noexcept { return m_word.load(std::memory_order_acquire); }
    void set(int value) noexcept {
        m_word.store(value, std::memory_order_release);
        ::syscall(SYS_futex, futex(), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
    void wait_while(int value) noexcept {
        while (load() == value) ::syscall(SYS_futex, futex(), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
    }

private:
    int* futex() noexcept { return reinterpret_cast<int*>(&m_word); }

    std::atomic<int> m_word = 0;
};

// One GET through the transport, with credit for the whole body; the caller
// parks until the worker ends it.
std::size_t transport_get(Transport& transport, const std::string& url) {
    WakeWord finished;
    std::size_t received = 0;  // written by the worker before it sets `finished`
    auto sink = std::make_shared<const std::function<void(TransportEvent)>>([&](TransportEvent event) {
        if (const auto* chunk = std::get_if<event::Chunk>(&event)) received += chunk->bytes.size();
        if (std::holds_alternative<event::End>(event) || std::holds_alternative<event::Failed>(event))
            finished.set(1);
    });
    PreparedRequest request;
    request.method = "GET";
    request.url = url;
    request.connect_timeout = std::chrono::seconds(10);
    transport.start(std::move(request), sink)->grant(1u << 20);
    finished.wait_while(0);
    return received;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void* received) {
    *static_cast<std::size_t*>(received) += size * count;
    return size * count;
}

std::size_t easy_get(CURL* easy, const std::string& url) {
    std::size_t received = 0;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 65536L);
    curl_easy_perform(easy);
    return received;
}

using Clock = std::chrono::steady_clock;

void BM_TransportAgainstEasyHandle(benchmark::State& state, std::string_view path, std::size_t count) {
    constexpr std::size_t slice = 50;
    const std::size_t body_size = path == "/large" ? large_size : small_size;
    const auto url = server().url(path);
    auto transport = CurlTransport::create({});
    CURL* easy = curl_easy_init();
    // Connections are opened before the timing starts.
    bool whole_bodies = transport_get(*transport, url) == body_size && easy_get(easy, url) == body_size;
    Clock::duration transport_time{}, easy_time{};
    for (auto _ : state) {
        Clock::duration this_transport{};
        for (std::size_t first = 0; first < count; first += slice) {
            auto started = Clock::now();
            for (std::size_t i = first; i < std::min(first + slice, count); ++i)
                whole_bodies = transport_get(*transport, url) == body_size && whole_bodies;
            this_transport += Clock::now() - started;
            started = Clock::now();
            for (std::size_t i = first; i < std::min(first + slice, count); ++i)
                whole_bodies = easy_get(easy, url) == body_size && whole_bodies;
            easy_time += Clock::now() - started;
        }
        transport_time += this_transport;
        state.SetIterationTime(std::chrono::duration<double>(this_transport).count());
    }
    curl_easy_cleanup(easy);
    if (!whole_bodies) state.SkipWithError("a GET did not bring the whole body");
    using Us = std::chrono::duration<double, std::micro>;
    const auto gets = static_cast<double>(state.iterations() * count);
    state.counters["transport_us"] = Us(transport_time).count() / gets;
    state.counters["easy_us"] = Us(easy_time).count() / gets;
    state.counters["transport_per_easy"] = Us(transport_time).count() / Us(easy_time).count();
}

BENCHMARK_CAPTURE(BM_TransportAgainstEasyHandle, small_1000, "/small", 1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TransportAgainstEasyHandle, large_100, "/large", 100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The floor under the transport's figure: how long one thread takes to hand
// over to a parked partner and, parked in turn, to run again once the partner
// hands back, after it ran alone for the given microseconds. A GET through the
// transport makes this round trip (caller to worker and back) on top of what a
// GET on the calling thread does.
void BM_WakeParkedThread(benchmark::State& state) {
    const auto alone = std::chrono::microseconds(state.range(0));
    WakeWord token;  // odd: handed to the partner; even: handed back; negative: stop
    std::thread partner([&] {
        for (int held = 0;; held += 2) {
            token.wait_while(held);
            if (token.load() < 0) return;
            token.set(held + 2);
        }
    });
    int held = 0;
    for (auto _ : state) {
        const auto until = Clock::now() + alone;
        while (Clock::now() < until) {
        }
        const auto handed = Clock::now();
        token.set(held + 1);
        token.wait_while(held + 1);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - handed).count());
        held += 2;
    }
    token.set(-1);
    partner.join();
}

BENCHMARK(BM_WakeParkedThread)->Arg(0)->Arg(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
