/*
 * Turns a `TransferSpec` into a configured easy handle and adds it to the multi handle.
 * `configure_transfer` creates the state, opens the body, sets the options and adds the handle
 * last, so a failure on the way leaves the multi handle as it was. libcurl receives raw pointers
 * to the state for its callbacks, so the state must stay at its address for as long as the
 * transfer runs. Texts go to libcurl as C strings, so those that come from the request and the
 * password are checked for NUL bytes, which would cut them short.
 */
#include "transfer_setup.hpp"

#include "response_head.hpp"
#include "transfer_callbacks.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include <fcntl.h>

namespace kuv::http {

namespace {

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::expected<BodySource, Error> open_body(const PreparedBody& body) {
    if (const auto* shared = std::get_if<prepared::SharedBytes>(&body)) {
        if (!shared->bytes) return body_source::None{};
        return body_source::Shared{shared->bytes, 0};
    }
    if (const auto* file = std::get_if<prepared::File>(&body)) {
        // Opened before the transfer is added, so a missing or unreadable file fails here with the
        // system's message. O_CLOEXEC keeps the descriptor out of programs this process may start.
        const int descriptor = ::open(file->path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return std::unexpected(error::Io{std::generic_category().message(errno)});
        return body_source::File{descriptor};
    }
    if (const auto* reader = std::get_if<prepared::Reader>(&body)) {
        std::unique_ptr<ByteSource> taken;
        if (reader->slot) {
            // The reader is moved out under the lock, so of several transfers that share the slot
            // only one gets it. The others find it empty and fail below, since a stream can be
            // read only once.
            std::lock_guard lock(reader->slot->mutex);
            taken = std::move(reader->slot->reader);
        }
        if (!taken) return std::unexpected(error::Io{"the request body stream was already sent"});
        return body_source::Reader{std::move(taken)};
    }
    return body_source::None{};
}

// Passes options with the exact type libcurl reads. `curl_easy_setopt` is variadic and converts
// nothing, so an `int` given for a `long` would be read with the wrong width; the overloads
// convert the value before the call.
class Options {
public:
    Options(const CurlLibrary& library, CURL* easy) : m_library(library), m_easy(easy) {}

    // Results are not checked: an option this libcurl lacks leaves its default.
    void set(CURLoption option, long value) const { m_library.easy_setopt(m_easy, option, value); }
    // Has a name of its own because `curl_off_t` is the same type as `long` on some platforms,
    // where a further `set` overload would be a redefinition.
    void set_large(CURLoption option, curl_off_t value) const { m_library.easy_setopt(m_easy, option, value); }
    void set(CURLoption option, const char* value) const { m_library.easy_setopt(m_easy, option, value); }
    void set(CURLoption option, void* value) const { m_library.easy_setopt(m_easy, option, value); }
    // A function pointer does not convert to `void*`, so callbacks need their own overload.
    template <class Callback>
        requires std::is_function_v<Callback>
    void set(CURLoption option, Callback* callback) const {
        m_library.easy_setopt(m_easy, option, callback);
    }

private:
    const CurlLibrary& m_library;
    CURL* m_easy;
};

long as_long(std::int64_t value) { return static_cast<long>(value); }

void set_common(const Options& options, TransferState& state, const TransferSpec& spec) {
    options.set(CURLOPT_URL, state.url.c_str());
    // Otherwise libcurl may use signals to time out name lookups, which does not work reliably in
    // a process with several threads.
    options.set(CURLOPT_NOSIGNAL, 1L);
    // A redirect is not followed here; its head and body are delivered like those of other
    // answers.
    options.set(CURLOPT_FOLLOWLOCATION, 0L);
    options.set(CURLOPT_HEADERFUNCTION, &header_callback);
    options.set(CURLOPT_HEADERDATA, static_cast<void*>(&state));
    options.set(CURLOPT_CONNECTTIMEOUT_MS, as_long(whole_milliseconds(spec.request.connect_timeout)));
    if (spec.total_timeout) options.set(CURLOPT_TIMEOUT_MS, as_long(whole_milliseconds(*spec.total_timeout)));
    // Certificates are always verified; a proxy's CONNECT answer never
    // reaches the header callback, where it could pass for the server's status.
    options.set(CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires that the certificate is issued for the host; the option before it checks only the
    // chain of issuers.
    options.set(CURLOPT_SSL_VERIFYHOST, 2L);
    options.set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (spec.ca_file) options.set(CURLOPT_CAINFO, spec.ca_file->c_str());
    if (spec.proxy) {
        options.set(CURLOPT_PROXY, spec.proxy->c_str());
        // A proxy the client names is used for every host; the environment's
        // exceptions are for the environment's proxy.
        options.set(CURLOPT_NOPROXY, "");
    }
}

// Left out for WebSockets, whose frames do not pass through the write callback.
void set_http(const Options& options, TransferState& state, const TransferSpec& spec) {
    options.set(CURLOPT_WRITEFUNCTION, &write_callback);
    options.set(CURLOPT_WRITEDATA, static_cast<void*>(&state));
    options.set(CURLOPT_BUFFERSIZE, 65536L);
    options.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The transfer times out when it stays below 1 byte per second for this many seconds. The
    // connect timeout serves as this limit too: 30000 ms gives 30, while 500 ms gives 0 and is
    // raised to 1, since 0 would switch the check off.
    options.set(CURLOPT_LOW_SPEED_TIME, as_long(std::max<std::int64_t>(whole_milliseconds(spec.request.connect_timeout) / 1000, 1)));
    // Offers HTTP/2 for https only; plain http stays with HTTP/1.1.
    options.set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
}

// The progress callback reports upload progress only, so only a transfer that
// uploads turns it on: libcurl calls it many times per transfer.
void set_upload(const Options& options, TransferState& state) {
    options.set(CURLOPT_READFUNCTION, &read_callback);
    options.set(CURLOPT_READDATA, static_cast<void*>(&state));
    options.set(CURLOPT_SEEKFUNCTION, &seek_callback);
    options.set(CURLOPT_SEEKDATA, static_cast<void*>(&state));
    options.set(CURLOPT_NOPROGRESS, 0L);
    options.set(CURLOPT_XFERINFOFUNCTION, &progress_callback);
    options.set(CURLOPT_XFERINFODATA, static_cast<void*>(&state));
}

// Picks the libcurl mode that fits the method and body, and replaces the method name where that
// mode would send another. GET without a body needs no option, as it is libcurl's default.
std::expected<void, Error> set_method(const Options& options, TransferState& state, const PreparedRequest& request) {
    const std::string& method = request.method;
    if (holds_nul(method)) return std::unexpected(error::Unsupported{});
    const bool has_body = !std::holds_alternative<prepared::None>(request.body);
    if (method == "GET" && !has_body) return {};
    if (method == "HEAD") {
        // Also tells libcurl to expect no body. With only the method name replaced, it would wait
        // for the bytes that Content-Length announces.
        options.set(CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        options.set(CURLOPT_POST, 1L);
        set_upload(options, state);
        // Set without a body as well: `upload_size` then gives 0, and the request announces an
        // empty body. -1 stands for an unknown size.
        options.set_large(CURLOPT_POSTFIELDSIZE_LARGE, upload_size(request.body));
    } else if (has_body) {
        options.set(CURLOPT_UPLOAD, 1L);
        set_upload(options, state);
        options.set_large(CURLOPT_INFILESIZE_LARGE, upload_size(request.body));
        // Upload mode sends PUT by itself. A PATCH, or a GET that has a body, keeps the upload
        // mode and only has its name replaced.
        if (method != "PUT") options.set(CURLOPT_CUSTOMREQUEST, method.c_str());
    } else {
        options.set(CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    return {};
}

// The upgrade runs in libcurl's WebSocket connect-only mode; frames are read
// and written by the worker afterwards.
void set_websocket(const Options& options, Headers& headers, const std::vector<std::string>& subprotocols) {
    if (!subprotocols.empty())
        headers.emplace_back("Sec-WebSocket-Protocol", fmt::to_string(fmt::join(subprotocols, ", ")));
    options.set(CURLOPT_CONNECT_ONLY, 2L);
}

// libcurl keeps copies of the lines; ours are wiped, as a value may be a credential.
void set_headers(const Options& options, TransferState& state, const Headers& headers) {
    for (const auto& [name, value] : headers) {
        std::string line = fmt::format("{}: {}", name, value);
        if (!holds_nul(line)) {
            // A failed append returns null and leaves the existing list intact, so the pointer is
            // replaced only on success; otherwise the lines collected so far would be lost.
            if (auto* list = state.library.slist_append(state.header_list, line.c_str())) state.header_list = list;
        }
        wipe_string(line);
    }
    // Unlike strings, the list itself is not copied by libcurl. It belongs to the state and must
    // not be freed before the transfer is over.
    if (state.header_list) options.set(CURLOPT_HTTPHEADER, static_cast<void*>(state.header_list));
}

void set_identity(const Options& options, const ClientIdentity& identity) {
    const Bytes empty;
    const Bytes& bytes = identity.pkcs12 ? *identity.pkcs12 : empty;
    // CURL_BLOB_COPY makes libcurl take its own copy, so neither `blob` nor the bytes need to
    // outlive this function. The cast only satisfies the field's type, as libcurl does not write
    // to the data.
    curl_blob blob{const_cast<std::uint8_t*>(bytes.data()), bytes.size(), CURL_BLOB_COPY};
    options.set(CURLOPT_SSLCERT_BLOB, static_cast<void*>(&blob));
    options.set(CURLOPT_SSLCERTTYPE, "P12");
    if (holds_nul(identity.password.view())) return;
    // libcurl copies the password; the terminated text it reads is wiped at once.
    std::string password(identity.password.view());
    options.set(CURLOPT_KEYPASSWD, password.c_str());
    wipe_string(password);
}

}  // namespace

// The size in the form libcurl expects, with -1 for unknown. Without a body the initial 0 stands;
// a file or reader without a length gives -1, and so does a size that does not fit a signed 64-bit
// number.
std::int64_t upload_size(const PreparedBody& body) {
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    std::optional<std::uint64_t> size = 0;
    if (const auto* shared = std::get_if<prepared::SharedBytes>(&body)) size = shared->bytes ? shared->bytes->size() : 0;
    if (const auto* file = std::get_if<prepared::File>(&body)) size = file->length;
    if (const auto* reader = std::get_if<prepared::Reader>(&body)) size = reader->total;
    if (!size || *size > largest) return -1;
    return static_cast<std::int64_t>(*size);
}

std::expected<std::unique_ptr<TransferState>, Error> configure_transfer(const CurlLibrary& library, CURLM* multi,
                                                                       CURL* easy, TransferSpec& spec) {
    if (!easy) return std::unexpected(error::Io{"libcurl could not start a transfer"});
    auto state = std::make_unique<TransferState>(library, easy);
    auto body = open_body(spec.request.body);
    if (!body) return std::unexpected(std::move(body.error()));
    state->id = spec.id;
    // Kept in the state, where `effective_url` can fall back to it.
    state->url = spec.request.url;
    state->body = std::move(*body);
    // Copied, not moved, so the spec still has its sink when a later step fails.
    state->sink = spec.sink;
    state->credit = spec.credit;
    // Engaging `websocket` is also what makes the header callback record a subprotocol instead of
    // delivering a head.
    if (spec.kind == TransferKind::WebSocket) state->websocket.emplace().sink = spec.websocket_sink;
    if (holds_nul(state->url)) return std::unexpected(error::BadUrl{state->url});

    const Options options(library, easy);
    set_common(options, *state, spec);
    // A copy, because `set_websocket` may add a line that does not belong in the request itself.
    Headers headers = spec.request.headers;
    if (spec.kind == TransferKind::WebSocket) {
        set_websocket(options, headers, spec.request.subprotocols);
    } else {
        set_http(options, *state, spec);
        if (auto method = set_method(options, *state, spec.request); !method)
            return std::unexpected(std::move(method.error()));
    }
    set_headers(options, *state, headers);
    if (spec.client_identity) set_identity(options, *spec.client_identity);

    if (const CURLMcode added = library.multi_add_handle(multi, easy); added != CURLM_OK)
        return std::unexpected(error::Io{fmt::format("libcurl refused the transfer ({})", static_cast<int>(added))});
    // Set only once the multi handle has accepted the easy handle, which from then on must be
    // removed from it before it is cleaned up.
    state->added = true;
    return state;
}

}  // namespace kuv::http
