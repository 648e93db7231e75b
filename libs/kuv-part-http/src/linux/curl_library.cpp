/*
 * Opens libcurl at run time and turns it into a table of function pointers plus the capabilities
 * its version allows. `curl_library` runs `load_libcurl` on first use and keeps the answer. The
 * load opens the first file it finds, initialises it, reads its version data and then fills the
 * table. A failure in one of these steps yields no table, but the two WebSocket functions may be
 * absent, which only turns that capability off.
 */
#include "curl_library.hpp"

#include <kuv/base/utf8_lossy.hpp>

#include <algorithm>
#include <array>

namespace kuv::http {

namespace {

// In order of preference. The first file that opens is the one used: when a later step fails for
// it, the load gives up and does not go on to the next name.
constexpr std::array library_files{"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so", "libcurl.4.dylib"};

std::vector<std::string> protocol_names(const curl_version_info_data& info) {
    std::vector<std::string> names;
    // A null entry ends libcurl's list; a null list yields no names.
    for (auto* protocol = info.protocols; protocol && *protocol; ++protocol) {
        names.push_back(kuv::utf8::lossy(*protocol));
    }
    return names;
}

// Stops at the first function that is missing, so after false the table may be partly filled and
// the caller must drop it.
bool resolve_required(const LibraryLoader& loader, void* library, CurlLibrary& table) {
    return loader.resolve_into(library, "curl_easy_init", table.easy_init) &&
           loader.resolve_into(library, "curl_easy_cleanup", table.easy_cleanup) &&
           loader.resolve_into(library, "curl_easy_setopt", table.easy_setopt) &&
           loader.resolve_into(library, "curl_easy_getinfo", table.easy_getinfo) &&
           loader.resolve_into(library, "curl_easy_pause", table.easy_pause) &&
           loader.resolve_into(library, "curl_easy_reset", table.easy_reset) &&
           loader.resolve_into(library, "curl_easy_strerror", table.easy_strerror) &&
           loader.resolve_into(library, "curl_multi_init", table.multi_init) &&
           loader.resolve_into(library, "curl_multi_add_handle", table.multi_add_handle) &&
           loader.resolve_into(library, "curl_multi_remove_handle", table.multi_remove_handle) &&
           loader.resolve_into(library, "curl_multi_perform", table.multi_perform) &&
           loader.resolve_into(library, "curl_multi_poll", table.multi_poll) &&
           loader.resolve_into(library, "curl_multi_wakeup", table.multi_wakeup) &&
           loader.resolve_into(library, "curl_multi_info_read", table.multi_info_read) &&
           loader.resolve_into(library, "curl_slist_append", table.slist_append) &&
           loader.resolve_into(library, "curl_slist_free_all", table.slist_free_all);
}

}  // namespace

// Versions compare as packed numbers: 8.11.0 is 0x080B00, so 8.10.1, which is 0x080A01, is
// refused. The "ws" entry is needed as well, since a libcurl can be built without the protocol.
bool curl_websocket_supported(unsigned version_num, const std::vector<std::string>& protocols,
                              bool functions_resolved) {
    return version_num >= curl_version(8, 11, 0) && functions_resolved &&
           std::ranges::find(protocols, "ws") != protocols.end();
}

TransportCapabilities curl_capabilities(unsigned version_num, bool websocket) {
    TransportCapabilities capabilities;
    for (const std::size_t index : {0, 1, 2, 3, 10}) capabilities.flags[index] = 1;
    // The client certificate is handed over from memory through CURLOPT_SSLCERT_BLOB, which
    // libcurl has had since 7.71.0.
    capabilities.flags[TransportCapabilities::client_identity] = version_num >= curl_version(7, 71, 0) ? 1 : 0;
    capabilities.flags[TransportCapabilities::websocket] = websocket ? 1 : 0;
    capabilities.flags[13] = websocket ? 1 : 0;
    return capabilities;
}

std::optional<CurlLibrary> load_libcurl(const LibraryLoader& loader) {
    void* library = nullptr;
    for (const char* file_name : library_files) {
        if ((library = loader.open(file_name))) break;
    }
    if (!library) return std::nullopt;

    decltype(&curl_global_init) global_init = nullptr;
    if (!loader.resolve_into(library, "curl_global_init", global_init) || global_init(CURL_GLOBAL_ALL) != CURLE_OK)
        return std::nullopt;
    decltype(&curl_version_info) version_info = nullptr;
    if (!loader.resolve_into(library, "curl_version_info", version_info)) return std::nullopt;
    const auto* info = version_info(CURLVERSION_FOURTH);
    if (!info) return std::nullopt;
    const auto protocols = protocol_names(*info);
    const unsigned version_num = info->version_num;

    CurlLibrary table;
    const bool has_ws_recv = loader.resolve_into(library, "curl_ws_recv", table.ws_recv);
    const bool has_ws_send = loader.resolve_into(library, "curl_ws_send", table.ws_send);
    const bool websocket = curl_websocket_supported(version_num, protocols, has_ws_recv && has_ws_send);
    if (!resolve_required(loader, library, table)) return std::nullopt;
    table.capabilities = curl_capabilities(version_num, websocket);
    return table;
}

// The initialiser of a local static runs once while other threads wait for it, so two first
// callers do not both run `curl_global_init`. A failed load is kept too: later calls answer null
// without another try.
const CurlLibrary* curl_library() {
    // Never freed: the worker thread reads it until the process ends.
    static const auto* library = new std::optional<CurlLibrary>(load_libcurl(LibraryLoader::dynamic()));
    return *library ? &**library : nullptr;
}

}  // namespace kuv::http
