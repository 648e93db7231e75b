/*
 * Turns libcurl's result code and its measurements into the transport's own error and metrics.
 * Each measurement is asked for separately, and one that libcurl refuses or reports as negative is
 * left out without affecting the others. libcurl counts its times from the start of the transfer,
 * so the connect and TLS spans are computed as differences between two of them.
 */
#include "curl_results.hpp"

#include <kuv/base/utf8_lossy.hpp>

namespace kuv::http {

namespace {

// `info` must be one of the infos libcurl writes as `curl_off_t`: `easy_getinfo` is variadic and
// writes through the pointer without checking its type.
std::optional<curl_off_t> number_info(const CurlLibrary& library, CURL* easy, CURLINFO info) {
    curl_off_t value = 0;
    if (library.easy_getinfo(easy, info, &value) != CURLE_OK || value < 0) return std::nullopt;
    return value;
}

// The counterpart for infos written as `long`. The two must not be swapped, as the widths differ
// where `long` has 32 bits.
std::optional<long> long_info(const CurlLibrary& library, CURL* easy, CURLINFO info) {
    long value = 0;
    if (library.easy_getinfo(easy, info, &value) != CURLE_OK || value < 0) return std::nullopt;
    return value;
}

std::optional<std::chrono::nanoseconds> as_duration(std::optional<curl_off_t> microseconds) {
    if (!microseconds) return std::nullopt;
    return std::chrono::microseconds(*microseconds);
}

// A missing version counts as 0, which is none of the cases, and so gets no name.
std::optional<std::string> version_name(std::optional<long> version) {
    switch (version.value_or(0)) {
        case CURL_HTTP_VERSION_1_0: return "http/1.0";
        case CURL_HTTP_VERSION_1_1: return "http/1.1";
        case CURL_HTTP_VERSION_2_0: return "h2";
        case CURL_HTTP_VERSION_3: return "h3";
        default: return std::nullopt;
    }
}

}  // namespace

// For codes other than CURLE_OK, which would end up as `Io` too. The text is fetched only for the
// errors that carry one.
Error map_curl_error(const CurlLibrary& library, CURLcode code) {
    const auto text = [&] { return kuv::utf8::lossy(library.easy_strerror(code)); };
    switch (code) {
        case CURLE_URL_MALFORMAT: return error::BadUrl{text()};
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST: return error::Dns{};
        case CURLE_COULDNT_CONNECT: return error::Connect{};
        case CURLE_OPERATION_TIMEDOUT: return error::Timeout{};
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS: return error::Tls{text()};
        default: return error::Io{text()};
    }
}

TransferMetrics gather_metrics(const CurlLibrary& library, CURL* easy) {
    TransferMetrics metrics;
    const auto number = [&](CURLINFO info) { return number_info(library, easy, info); };
    if (const auto sent = number(CURLINFO_SIZE_UPLOAD_T)) metrics.bytes_sent = *sent;
    if (const auto received = number(CURLINFO_SIZE_DOWNLOAD_T)) metrics.bytes_received = *received;
    metrics.http_version = version_name(long_info(library, easy, CURLINFO_HTTP_VERSION));
    const char* ip = nullptr;
    if (library.easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip) metrics.primary_ip = kuv::utf8::lossy(ip);
    // libcurl counts the new connections the transfer had to make, so 0 means that it ran on an
    // existing one.
    if (const auto connects = long_info(library, easy, CURLINFO_NUM_CONNECTS))
        metrics.connection_reused = *connects == 0 ? TriState::Yes : TriState::No;

    const auto lookup = number(CURLINFO_NAMELOOKUP_TIME_T);
    const auto connect = number(CURLINFO_CONNECT_TIME_T);
    const auto app_connect = number(CURLINFO_APPCONNECT_TIME_T);
    metrics.name_lookup = as_duration(lookup);
    // With the lookup done at 5000 µs and the connection at 18000 µs this gives 13 ms. A connect
    // time of 0 would give a negative span, which becomes 0.
    if (lookup && connect) metrics.connect = as_duration(std::max<curl_off_t>(*connect - *lookup, 0));
    // Without a TLS handshake libcurl reports 0; the field then stays unset instead of claiming a
    // handshake that took no time.
    if (connect && app_connect && *app_connect > 0)
        metrics.tls_handshake = as_duration(std::max<curl_off_t>(*app_connect - *connect, 0));
    metrics.first_byte = as_duration(number(CURLINFO_STARTTRANSFER_TIME_T));
    metrics.total = as_duration(number(CURLINFO_TOTAL_TIME_T));
    metrics.extra_tri_state = TriState::Unknown;
    return metrics;
}

}  // namespace kuv::http
