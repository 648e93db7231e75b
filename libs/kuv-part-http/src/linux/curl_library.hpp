// libcurl, opened at run time: the functions the transport calls and the
// capabilities its version allows. The library is never linked, so a system
// without it still runs and refuses every transfer.
//
// The versioned file is tried first, then the GnuTLS build and the unversioned
// name. Files and functions are reached through kuv::LibraryLoader, so a test
// can hide either or put a scripted libcurl in its place (tests/fake_curl.cpp).
#pragma once

#include <kuv/base/library_loader.hpp>
#include <kuv/part-http/transport.hpp>

#include <curl/curl.h>

#include <optional>
#include <string>
#include <vector>

namespace kuv::http {

struct CurlLibrary {
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_pause) easy_pause = nullptr;
    decltype(&curl_easy_reset) easy_reset = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_ws_recv) ws_recv = nullptr;  // optional
    decltype(&curl_ws_send) ws_send = nullptr;  // optional
    TransportCapabilities capabilities;
};

// The packed version of libcurl major.minor.patch, as `version_num` holds it.
constexpr unsigned curl_version(unsigned major, unsigned minor, unsigned patch) {
    return major << 16 | minor << 8 | patch;
}

bool curl_websocket_supported(unsigned version_num, const std::vector<std::string>& protocols,
                              bool functions_resolved);
TransportCapabilities curl_capabilities(unsigned version_num, bool websocket);

// Opens, initialises and resolves libcurl; none when it is unusable. A library
// once opened stays loaded.
std::optional<CurlLibrary> load_libcurl(const LibraryLoader& loader);

// The process-wide table, loaded on first use; null when libcurl is unusable.
const CurlLibrary* curl_library();

}  // namespace kuv::http
