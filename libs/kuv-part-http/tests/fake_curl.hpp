// A scripted stand-in for libcurl's easy, multi and WebSocket functions,
// loaded through the binding's loader. Debian's libcurl cannot speak
// WebSocket, so the frame logic is driven against this script instead.
// Handle lists and error texts come from the real library.
#pragma once

#include "linux/curl_library.hpp"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace kuv::http::testing {

// One answer of curl_ws_recv: a frame (handed out in pieces no larger than the
// reader's buffer), a result code, or a frame without description.
struct Received {
    std::string bytes;
    int flags = 0;
    CURLcode result = CURLE_OK;
    bool described = true;
};

struct FakeEasy {
    std::string url;
    long connect_only = 0;
    std::vector<CURLoption> options;
    std::vector<std::string> header_lines;
    curl_write_callback header_function = nullptr;
    void* header_data = nullptr;
    bool added = false;
    bool answered = false;
    bool cleaned_up = false;
    unsigned resets = 0;  // survives the reset it counts
};

class FakeCurl {
public:
    explicit FakeCurl(unsigned version_num = curl_version(8, 11, 0));
    ~FakeCurl();
    FakeCurl(const FakeCurl&) = delete;
    FakeCurl& operator=(const FakeCurl&) = delete;

    const CurlLibrary* library() const { return m_library ? &*m_library : nullptr; }
    FakeEasy& last_easy() { return *m_easies.back(); }
    std::size_t easies_made() const { return m_easies.size(); }

    // The upgrade's answer, as header lines, and libcurl's result for it.
    std::vector<std::string> upgrade_answer{"HTTP/1.1 101 Switching Protocols", "Upgrade: websocket", ""};
    CURLcode upgrade_result = CURLE_OK;
    bool answers_upgrades = true;
    curl_socket_t socket = 42;
    std::deque<Received> incoming;
    bool socket_full = false;            // every send answers CURLE_AGAIN
    std::deque<CURLcode> send_results;  // then CURLE_OK

    struct Sent {
        std::string bytes;
        unsigned flags = 0;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> sent;
    std::vector<curl_waitfd> wait_set;  // of the last wait

private:
    friend struct FakeFunctions;
    std::optional<CurlLibrary> m_library;
    std::vector<std::unique_ptr<FakeEasy>> m_easies;
    std::deque<CURLMsg> m_done;
    CURLMsg m_message{};
    std::size_t m_offset = 0;  // into the front of `incoming`
};

}  // namespace kuv::http::testing
