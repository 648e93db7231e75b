// The WebDAV client of one server: every request goes out with the server's
// headers, credentials, limits and network allowances through one exchange
// that bounds bodies and time and retries transient failures of GET and
// PROPFIND with jittered backoff. A refusal for load (429, 503) is retried
// for every method, since nothing was applied, and shrinks the client's
// window of requests out at once until the server answers again. Clones
// share one client, and so one window.
//
//   auto client = DavClient::create(std::move(options));
//   auto op = client.propfind("ostrel-v1/", PropfindDepth::Members);
//   if (auto result = op->poll(waker)) { ... (*result)->resources ... }
#pragma once

#include <kuv/async/pollable.hpp>
#include <kuv/part-http/client.hpp>
#include <kuv/webdav/dav_options.hpp>
#include <kuv/webdav/entity_tag.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <string>

namespace kuv::webdav {

template <class T>
using DavResult = std::expected<T, DavError>;
template <class T>
using DavOp = async::Awaitable<DavResult<T>>;

// A whole response: status and headers (the head's body stream is empty), and the body read into memory.
using DavResponse = http::FetchedResponse;

// One request for `DavClient::execute`; `path` is a relative path of the endpoint.
struct DavRequest {
    http::Method method = http::Method::Get;
    std::string path;
    http::Bytes body;
    http::Headers headers;
    // Transient failures are retried; refusals for load are retried either way.
    bool retry = false;
    // In place of `body`: a local file read as the body is sent, and a hook told of the bytes sent.
    std::optional<std::filesystem::path> file_body = std::nullopt;
    http::ProgressCallback progress = nullptr;
};

// Writes all of the given bytes or fails: the streamed download's destination.
class DavSink {
public:
    virtual ~DavSink() = default;
    virtual std::expected<void, std::error_code> write_all(std::span<const std::uint8_t> bytes) = 0;
};

// How deep a PROPFIND looks; the number is the Depth header's.
enum class PropfindDepth : std::uint8_t { Resource = 0, Members = 1 };
// What `check_server` does when the endpoint's collection does not exist.
enum class MissingCollection : std::uint8_t { Fail, Create };
// Whether `check_server` also proves that conditional writes hold.
enum class ConditionalWrites : std::uint8_t { Unchecked, Checked };

class DavClient final {
public:
    static DavClient create(DavOptions options);

    const Endpoint& endpoint() const noexcept;
    const TransferPolicy& policy() const noexcept;
    const MultiStatusLimits& limits() const noexcept;

    // The request to the endpoint's text followed by `path`, with the client's headers.
    http::Request request(http::Method method, std::string_view path) const;
    std::expected<void, DavError> check_network() const;

    // Sends the request; a response of any status is returned unchanged.
    DavOp<DavResponse> execute(DavRequest request) const;

    // GET, retried; with a tag it is conditional and 304 is accepted too.
    DavOp<DavResponse> get(std::string path, std::optional<EntityTag> tag = std::nullopt) const;
    DavOp<DavResponse> put(std::string path, http::Bytes body, Precondition precondition) const;
    // DELETE; a 207 answer is `Partial`.
    DavOp<DavResponse> delete_resource(std::string path, Precondition precondition) const;
    // Every resource answered must be the collection or one of its direct members.
    DavOp<MultiStatus> propfind(std::string path, PropfindDepth depth) const;
    // MKCOL without a body; only 201 is accepted.
    DavOp<DavResponse> mkcol(std::string path) const;
    // MOVE with "Overwrite: F"; 201 and 204 are accepted, 412 means the destination exists.
    DavOp<DavResponse> move(std::string path, std::string destination_path) const;
    // One GET streamed into `sink` (borrowed until the operation ends), at most `max_bytes`; never retried.
    DavOp<void> download(std::string path, DavSink& sink, std::uint64_t max_bytes) const;

    // Proves that the endpoint is a collection that supports everything a sync relies on.
    DavOp<void> check_server(MissingCollection missing, ConditionalWrites conditional) const;
    DavOp<void> check_collection() const;

    struct State;

private:
    explicit DavClient(std::shared_ptr<const State> state) : m_state(std::move(state)) {}
    std::shared_ptr<const State> m_state;
};

// 207 answers fail with `Partial` (or their parse error); others go to `check_status` with `MayHaveApplied`.
std::expected<void, DavError> check_status_multi(const DavClient& client, const DavResponse& response,
                                                 std::string_view path, std::initializer_list<std::uint16_t> accepted);

}  // namespace kuv::webdav
