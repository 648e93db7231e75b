// The libcurl binding and the pieces of transfer set-up that need no server.
#include "linux/curl_library.hpp"
#include "linux/curl_results.hpp"
#include "linux/response_head.hpp"
#include "linux/transfer_setup.hpp"

#include <kuv/testing/hiding_loader.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace kuv::http;
using kuv::LibraryLoader;
using kuv::testing::hiding;

// Exercises the loading of libcurl and the small pure functions around it: version checks,
// capability flags, error mapping, header line parsing and upload sizes. The parsing and sizing
// tests pass values in and compare results, while the loading tests hand in a loader that pretends
// some files or symbols are absent. The error mapping test works on the process-wide table from
// curl_library(), so it needs a libcurl that really loads on the machine.
TEST(CurlBinding, WebSocketNeedsVersionProtocolAndFunctions) {
    const std::vector<std::string> with_ws{"http", "https", "ws", "wss"};
    const std::vector<std::string> without_ws{"http", "https"};
    // Each refused row breaks one condition of the accepted one: 8.10.0 is one minor version
    // short, without_ws lacks the two protocols, and 8.12.1 is new enough but has no functions.
    const struct {
        unsigned version;
        const std::vector<std::string>& protocols;
        bool functions;
        bool websocket;
    } cases[] = {
        {curl_version(8, 10, 0), with_ws, true, false},
        {curl_version(8, 11, 0), with_ws, true, true},
        {curl_version(8, 11, 0), without_ws, true, false},
        {curl_version(8, 12, 1), with_ws, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(curl_websocket_supported(c.version, c.protocols, c.functions), c.websocket);
    }
}

TEST(CurlBinding, CapabilitiesFollowTheVersion) {
    // Lists the set flags in ascending order, so the comparisons below also fail on a flag that
    // should not be there.
    const auto set_flags = [](const TransportCapabilities& capabilities) {
        std::vector<std::size_t> set;
        for (std::size_t index = 0; index < capabilities.flags.size(); ++index)
            if (capabilities.has(index)) set.push_back(index);
        return set;
    };
    EXPECT_EQ(set_flags(curl_capabilities(curl_version(8, 11, 0), true)),
              (std::vector<std::size_t>{0, 1, 2, 3, 7, 10, 11, 13}));
    EXPECT_EQ(set_flags(curl_capabilities(curl_version(7, 71, 0), false)),
              (std::vector<std::size_t>{0, 1, 2, 3, 7, 10}));
    // 7.70.9 loses flag 7, which 7.71.0 has. The high patch number must not make up for the lower
    // minor version.
    EXPECT_EQ(set_flags(curl_capabilities(curl_version(7, 70, 9), false)), (std::vector<std::size_t>{0, 1, 2, 3, 10}));
}

TEST(CurlBinding, LoadsTheFirstLibraryThatOpens) {
    std::vector<std::string> opened;
    auto loader = LibraryLoader::dynamic();
    // Copied before loader.open is replaced. The replacement calls this copy; going through
    // loader.open instead would make it call itself without end.
    const auto open = loader.open;
    loader.open = [&](const char* file) -> void* {
        // The pretended failure returns before the name is recorded, so opened holds just the
        // names passed on to the real loader. One entry therefore shows that the search went on
        // after the failure and stopped at the first success.
        if (std::string_view(file) == "libcurl.so.4") return nullptr;
        opened.emplace_back(file);
        return open(file);
    };
    const auto library = load_libcurl(loader);
    ASSERT_TRUE(library.has_value()) << "libcurl-gnutls.so.4 is expected beside libcurl.so.4";
    EXPECT_EQ(opened, std::vector<std::string>{"libcurl-gnutls.so.4"});
    EXPECT_TRUE(library->capabilities.has(TransportCapabilities::reports_redirects));
}

TEST(CurlBinding, AMissingRequiredFunctionMakesTheLibraryUnavailable) {
    // One symbol is hidden at a time, which proves each of the four to be required on its own.
    for (const char* symbol : {"curl_multi_wakeup", "curl_multi_poll", "curl_global_init", "curl_version_info"}) {
        SCOPED_TRACE(symbol);
        EXPECT_FALSE(load_libcurl(hiding({}, {symbol})).has_value());
    }
    EXPECT_FALSE(load_libcurl(hiding({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so", "libcurl.4.dylib"}, {}))
                     .has_value());
    EXPECT_TRUE(load_libcurl(hiding({}, {"curl_ws_recv"})).has_value()) << "WebSocket functions are optional";
}

TEST(CurlBinding, ProcessWideTableIsLoadedOnce) {
    const CurlLibrary* first = curl_library();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(curl_library(), first);
    EXPECT_FALSE(first->capabilities.has(TransportCapabilities::websocket)) << "Debian's libcurl 7.88 lacks it";
    EXPECT_TRUE(first->capabilities.has(TransportCapabilities::client_identity));
}

TEST(CurlBinding, MapsResultCodesToErrors) {
    // Dereferenced without a check, so this test relies on a libcurl having been found.
    const CurlLibrary& library = *curl_library();
    // The expected texts come from the loaded library itself, since their wording can differ
    // between libcurl releases.
    const auto text = [&](CURLcode code) { return std::string(library.easy_strerror(code)); };
    const struct {
        CURLcode code;
        Error error;
    } cases[] = {
        {CURLE_URL_MALFORMAT, error::BadUrl{text(CURLE_URL_MALFORMAT)}},
        {CURLE_COULDNT_RESOLVE_PROXY, error::Dns{}},
        {CURLE_COULDNT_RESOLVE_HOST, error::Dns{}},
        {CURLE_COULDNT_CONNECT, error::Connect{}},
        {CURLE_OPERATION_TIMEDOUT, error::Timeout{}},
        {CURLE_PEER_FAILED_VERIFICATION, error::Tls{text(CURLE_PEER_FAILED_VERIFICATION)}},
        {CURLE_SSL_PINNEDPUBKEYNOTMATCH, error::Tls{text(CURLE_SSL_PINNEDPUBKEYNOTMATCH)}},
        {CURLE_ABORTED_BY_CALLBACK, error::Io{text(CURLE_ABORTED_BY_CALLBACK)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(map_curl_error(library, c.code), c.error);
    }
}

TEST(ResponseHead, ReadsStatusLines) {
    // Three results are told apart: a usable status, 0 for a line that starts as a status line but
    // has no valid number, and nullopt for any other line. The slash decides, so "HTTP/" gives 0
    // and "HTTP" gives nullopt. 70000 does not fit 16 bits and must give 0, not the wrapped value
    // 4464.
    const struct {
        std::string_view line;
        std::optional<std::uint16_t> status;
    } cases[] = {
        {"HTTP/1.1 200 OK", 200},     {"HTTP/2 404", 404},      {"HTTP/1.1 +201 Created", 201},
        {"HTTP/1.1", 0},              {"HTTP/1.1 abc", 0},      {"HTTP/1.1 70000 Big", 0},
        {"HTTP/1.1 -1", 0},           {"HTTP/", 0},             {"HTTP", std::nullopt},
        {"Content-Type: x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(status_of_line(c.line), c.status);
    }
}

TEST(ResponseHead, SplitsHeaderLinesAtTheFirstColon) {
    // The value has a colon of its own, which must survive, and the spaces on both sides of it are
    // trimmed.
    EXPECT_EQ(header_of_line("Location:  http://a/b  "), (Header{"Location", "http://a/b"}));
    EXPECT_EQ(header_of_line("X-Empty:"), (Header{"X-Empty", ""}));
    EXPECT_EQ(header_of_line("no colon here"), std::nullopt);
    // A broken sequence right before the colon leaves the colon where it was.
    EXPECT_EQ(header_of_line("X-Bad\xE2: caf\xC3 "), (Header{"X-Bad\xEF\xBF\xBD", "caf\xEF\xBF\xBD"}));
}

TEST(ResponseHead, ContentLengthOnlyWithoutAContentCoding) {
    // "Identity" in any letter case counts as no coding, while gzip hides the length. The number
    // must be valid as a whole: " +120 " gives 120, but "12x" is not cut down to 12.
    const struct {
        Headers headers;
        std::optional<std::uint64_t> length;
    } cases[] = {
        {{{"Content-Length", "120"}}, 120},
        {{{"Content-Encoding", "gzip"}, {"Content-Length", "120"}}, std::nullopt},
        {{{"content-encoding", "Identity"}, {"CONTENT-LENGTH", " +120 "}}, 120},
        {{{"Content-Length", "12x"}}, std::nullopt},
        {{{"Content-Length", "-1"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Calling back() on the empty header list of the last case would be undefined, hence the
        // check.
        SCOPED_TRACE(c.headers.empty() ? "none" : c.headers.back().value);
        EXPECT_EQ(announced_length(c.headers), c.length);
    }
}

TEST(TransferSetup, TimeoutsAndUploadSizes) {
    using namespace std::chrono_literals;
    EXPECT_EQ(whole_milliseconds(2500ms), 2500);
    // 1500 microseconds are 1.5 ms, and the fraction is dropped, not rounded up to 2.
    EXPECT_EQ(whole_milliseconds(1500us), 1);
    EXPECT_EQ(upload_size(prepared::None{}), 0);
    EXPECT_EQ(upload_size(prepared::SharedBytes{std::make_shared<const Bytes>(7)}), 7);
    EXPECT_EQ(upload_size(prepared::Reader{std::nullopt, nullptr}), -1);
    // 2^63 is one more than a signed 64-bit integer can hold, so it is reported as -1, the same as
    // a reader without a length.
    EXPECT_EQ(upload_size(prepared::Reader{std::uint64_t{1} << 63, nullptr}), -1);
    EXPECT_EQ(upload_size(prepared::File{"f", 42}), 42);
}

}  // namespace
