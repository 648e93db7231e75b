/*
 * Replaces a set of libcurl functions with scripted ones and gives the binding a function table
 * where they stand beside the real library's. The constructor publishes its object through a
 * file-wide pointer, since plain C functions get no other way to the fake, and then loads the
 * table. A test fills the script fields, the code under test calls through the table, and the
 * entry points consume the script and record what they were given. Easy handles live as long as
 * the fake.
 */
#include "fake_curl.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <map>

namespace kuv::http::testing {

namespace {

// Set by the constructor and cleared by the destructor, so one fake at a time: a second one would
// take over the calls meant for the first.
FakeCurl* current = nullptr;
unsigned fake_version_num = 0;

FakeEasy& easy_of(CURL* easy) { return *static_cast<FakeEasy*>(easy); }

}  // namespace

// The C entry points; each works on the fake that is alive.
struct FakeFunctions {
    static CURLcode global_init(long) { return CURLE_OK; }

    static curl_version_info_data* version_info(CURLversion) {
        // Lists ws and wss, so a caller that checks for WebSocket support finds it whatever the
        // real library offers.
        static const char* protocols[] = {"http", "https", "ws", "wss", nullptr};
        static curl_version_info_data info{};
        info.version_num = fake_version_num;
        info.protocols = protocols;
        return &info;
    }

    static CURL* easy_init() {
        // Held by pointer, so a handle given out earlier keeps its address when the vector grows.
        current->m_easies.push_back(std::make_unique<FakeEasy>());
        return current->m_easies.back().get();
    }
    // Marks instead of freeing, so a test can still inspect the handle afterwards.
    static void easy_cleanup(CURL* easy) { easy_of(easy).cleaned_up = true; }
    static void easy_reset(CURL* easy) {
        auto& fake = easy_of(easy);
        const unsigned resets = fake.resets + 1;
        // Clears the added and answered flags along with the options, so a handle added again
        // after a reset gets the upgrade answer once more.
        fake = FakeEasy{};
        fake.resets = resets;
    }

    // Records the number of every option but reads the argument of just these five. Each va_arg
    // type must match what the caller passes for that option, or the read is undefined.
    static CURLcode easy_setopt(CURL* handle, CURLoption option, ...) {
        auto& easy = easy_of(handle);
        easy.options.push_back(option);
        std::va_list arguments;
        va_start(arguments, option);
        if (option == CURLOPT_URL) easy.url = va_arg(arguments, const char*);
        if (option == CURLOPT_CONNECT_ONLY) easy.connect_only = va_arg(arguments, long);
        if (option == CURLOPT_HEADERFUNCTION) easy.header_function = va_arg(arguments, curl_write_callback);
        if (option == CURLOPT_HEADERDATA) easy.header_data = va_arg(arguments, void*);
        if (option == CURLOPT_HTTPHEADER) {
            // The strings are copied, so the caller may free its list while the test still looks
            // at the lines.
            for (auto* item = va_arg(arguments, curl_slist*); item; item = item->next)
                easy.header_lines.emplace_back(item->data);
        }
        va_end(arguments);
        return CURLE_OK;
    }

    static CURLcode easy_getinfo(CURL*, CURLINFO info, ...) {
        if (info != CURLINFO_ACTIVESOCKET) return CURLE_UNKNOWN_OPTION;
        std::va_list arguments;
        va_start(arguments, info);
        *va_arg(arguments, curl_socket_t*) = current->socket;
        va_end(arguments);
        return CURLE_OK;
    }

    static CURLcode easy_pause(CURL*, int) { return CURLE_OK; }
    // The multi functions ignore their handle, so it merely has to be non-null; the fake's own
    // address serves.
    static CURLM* multi_init() { return reinterpret_cast<CURLM*>(current); }

    static CURLMcode multi_add_handle(CURLM*, CURL* easy) {
        easy_of(easy).added = true;
        return CURLM_OK;
    }
    static CURLMcode multi_remove_handle(CURLM*, CURL* easy) {
        easy_of(easy).added = false;
        return CURLM_OK;
    }

    // Plays the upgrade answer to every connection still waiting for it.
    static CURLMcode multi_perform(CURLM*, int* running) {
        *running = 0;
        if (!current->answers_upgrades) return CURLM_OK;
        for (auto& easy : current->m_easies) {
            // The answered flag gives each handle one answer, however often this runs.
            if (!easy->added || easy->answered) continue;
            easy->answered = true;
            for (std::string line : current->upgrade_answer) {
                // The script holds lines without their ending. Its empty last line becomes a bare
                // CRLF, which is how libcurl reports the end of the headers.
                line += "\r\n";
                easy->header_function(line.data(), 1, line.size(), easy->header_data);
            }
            // The result is queued after the headers were played, so the reader of messages sees
            // the connection finish with its answer already delivered.
            CURLMsg done{};
            done.msg = CURLMSG_DONE;
            done.easy_handle = easy.get();
            done.data.result = current->upgrade_result;
            current->m_done.push_back(done);
        }
        return CURLM_OK;
    }

    // Copies the descriptors and returns at once, so a loop built on it spins rather than sleeps,
    // and the wakeup below has nothing to do.
    static CURLMcode multi_poll(CURLM*, curl_waitfd* extra, unsigned count, int, int*) {
        current->wait_set.assign(extra, extra + count);
        return CURLM_OK;
    }
    static CURLMcode multi_wakeup(CURLM*) { return CURLM_OK; }

    static CURLMsg* multi_info_read(CURLM*, int* left) {
        if (current->m_done.empty()) return nullptr;
        // Copied into a member because the caller gets a pointer; it stays valid until the next
        // message is read.
        current->m_message = current->m_done.front();
        current->m_done.pop_front();
        *left = static_cast<int>(current->m_done.size());
        return &current->m_message;
    }

    // Hands out the front entry in pieces. A frame of 10 bytes read with a 4-byte buffer comes as
    // 4, 4 and 2 bytes, at offsets 0, 4 and 8, with 6, 2 and 0 bytes left.
    static CURLcode ws_recv(CURL*, void* buffer, std::size_t length, std::size_t* received, curl_ws_frame** meta) {
        static curl_ws_frame frame{};
        auto& incoming = current->incoming;
        if (incoming.empty()) return CURLE_AGAIN;
        Received& next = incoming.front();
        // These entries carry no data: they are used up by one call, which gives a zero count and
        // a null description even when the result is CURLE_OK.
        if (next.result != CURLE_OK || !next.described) {
            const CURLcode result = next.result;
            *received = 0;
            *meta = nullptr;
            incoming.pop_front();
            return result;
        }
        const std::size_t left = next.bytes.size() - current->m_offset;
        const std::size_t count = std::min(length, left);
        std::memcpy(buffer, next.bytes.data() + current->m_offset, count);
        // Filled before the offset advances, since it describes where this piece starts.
        frame = curl_ws_frame{0, next.flags, static_cast<curl_off_t>(current->m_offset),
                              static_cast<curl_off_t>(left - count), count};
        current->m_offset += count;
        // Also true at once for an empty frame, which is therefore delivered one time with length
        // 0.
        if (current->m_offset == next.bytes.size()) {
            current->m_offset = 0;
            incoming.pop_front();
        }
        *received = count;
        *meta = &frame;
        return CURLE_OK;
    }

    static CURLcode ws_send(CURL*, const void* buffer, std::size_t length, std::size_t* sent, curl_off_t,
                            unsigned flags) {
        // A full socket takes precedence and leaves the scripted results in place for later sends.
        CURLcode result = current->socket_full ? CURLE_AGAIN : CURLE_OK;
        if (result == CURLE_OK && !current->send_results.empty()) {
            result = current->send_results.front();
            current->send_results.pop_front();
        }
        *sent = 0;
        // A send is taken whole or not at all; a failed one reports 0 bytes and leaves no record.
        if (result == CURLE_OK) {
            current->sent.push_back({std::string(static_cast<const char*>(buffer), length), flags});
            *sent = length;
        }
        return result;
    }
};

FakeCurl::FakeCurl(unsigned version_num) {
    // Both globals are set before the table is loaded, so a fake called during loading already
    // finds them.
    current = this;
    fake_version_num = version_num;
    const auto real = LibraryLoader::dynamic();
    void* real_library = real.open("libcurl.so.4");
    const std::map<std::string, void*> fakes{
        {"curl_global_init", reinterpret_cast<void*>(&FakeFunctions::global_init)},
        {"curl_version_info", reinterpret_cast<void*>(&FakeFunctions::version_info)},
        {"curl_easy_init", reinterpret_cast<void*>(&FakeFunctions::easy_init)},
        {"curl_easy_cleanup", reinterpret_cast<void*>(&FakeFunctions::easy_cleanup)},
        {"curl_easy_setopt", reinterpret_cast<void*>(&FakeFunctions::easy_setopt)},
        {"curl_easy_getinfo", reinterpret_cast<void*>(&FakeFunctions::easy_getinfo)},
        {"curl_easy_pause", reinterpret_cast<void*>(&FakeFunctions::easy_pause)},
        {"curl_easy_reset", reinterpret_cast<void*>(&FakeFunctions::easy_reset)},
        {"curl_multi_init", reinterpret_cast<void*>(&FakeFunctions::multi_init)},
        {"curl_multi_add_handle", reinterpret_cast<void*>(&FakeFunctions::multi_add_handle)},
        {"curl_multi_remove_handle", reinterpret_cast<void*>(&FakeFunctions::multi_remove_handle)},
        {"curl_multi_perform", reinterpret_cast<void*>(&FakeFunctions::multi_perform)},
        {"curl_multi_poll", reinterpret_cast<void*>(&FakeFunctions::multi_poll)},
        {"curl_multi_wakeup", reinterpret_cast<void*>(&FakeFunctions::multi_wakeup)},
        {"curl_multi_info_read", reinterpret_cast<void*>(&FakeFunctions::multi_info_read)},
        {"curl_ws_recv", reinterpret_cast<void*>(&FakeFunctions::ws_recv)},
        {"curl_ws_send", reinterpret_cast<void*>(&FakeFunctions::ws_send)},
    };
    // The requested name is ignored, as the real library is already open. The second function
    // captures locals by reference, so the loader must not be used after this constructor.
    const LibraryLoader loader{[real_library](const char*) { return real_library; },
                               [&](void* library, const char* symbol) {
                                   const auto fake = fakes.find(symbol);
                                   // Other symbols come from the real library. One that takes an
                                   // easy or multi handle needs a fake in the table, because the
                                   // handles made here mean nothing to real libcurl.
                                   return fake != fakes.end() ? fake->second : real.resolve(library, symbol);
                               }};
    m_library = load_libcurl(loader);
}

FakeCurl::~FakeCurl() { current = nullptr; }

}  // namespace kuv::http::testing
