/*
 * Turns WebDAV calls into requests and judges their answers. Each operation builds its headers,
 * passes a request to `execute`, which handles retries and waiting for room, and chains a check
 * that makes an unaccepted status an error. DELETE and MOVE go through `checked_multi`, where a
 * 207 means part of the work failed; for PROPFIND a 207 is the one success, and its body is parsed
 * and compared with the requested path. Copies of a client share one `State`, so a continuation
 * that captures a client keeps that state alive.
 */
#include "dav_client_state.hpp"
#include "dav_ops.hpp"

#include <kuv/webdav/status_check.hpp>

#include <algorithm>

namespace kuv::webdav {
namespace {

constexpr std::string_view propfind_body =
    R"(<?xml version="1.0" encoding="utf-8"?><d:propfind xmlns:d="DAV:"><d:prop><d:resourcetype/><d:getetag/><d:getcontentlength/><d:getlastmodified/><d:displayname/><d:supported-report-set/></d:prop></d:propfind>)";

// Accepts `accepted` statuses through `check_status` and hands the response on.
DavOp<DavResponse> checked(DavOp<DavResponse> op, std::initializer_list<std::uint16_t> accepted, DavOutcome outcome) {
    // An initializer_list does not own its elements, and the step below can run after the caller's
    // list is gone, so the statuses are copied into a vector first.
    std::vector<std::uint16_t> statuses(accepted);
    return async::then(std::move(op), [statuses, outcome](DavResult<DavResponse> result) {
        if (result) {
            if (std::find(statuses.begin(), statuses.end(), result->status()) == statuses.end()) {
                // Refused: an empty accepted list makes `check_status` build the refusal.
                auto refusal = check_status(result->head, {}, outcome);
                return async::ready(DavResult<DavResponse>(std::unexpected(refusal.error())));
            }
        }
        return async::ready(std::move(result));
    });
}

// The same through `check_status_multi`, for requests whose 207 answer is a partial failure.
DavOp<DavResponse> checked_multi(DavOp<DavResponse> op, DavClient client, std::string path,
                                 std::vector<std::uint16_t> accepted) {
    return async::then(std::move(op), [client = std::move(client), path = std::move(path),
                                       accepted = std::move(accepted)](DavResult<DavResponse> result) {
        // 207 is tested ahead of the list, so it is refused even if a caller lists it. Whatever
        // enters this branch is already refused, and the empty list passed on keeps
        // `check_status_multi` from succeeding, which the call to `.error()` relies on.
        if (result && (result->status() == 207 ||
                       std::find(accepted.begin(), accepted.end(), result->status()) == accepted.end()))
            return failed<DavResponse>(check_status_multi(client, *result, path, {}).error());
        return async::ready(std::move(result));
    });
}

// Every resource is the requested collection or, at depth 1, one of its direct members.
std::expected<void, DavError> check_membership(const MultiStatus& multistatus, std::string_view request_url,
                                               bool depth_one) {
    auto own_url = http::Url::parse(request_url);
    if (!own_url) return std::unexpected(DavError(dav_error::Protocol{}));
    // Trailing slashes are dropped on both sides, so a collection matches whether or not the
    // server writes its final slash.
    auto own = std::string(without_trailing_slashes(own_url->path));
    for (const auto& resource : multistatus.resources) {
        auto url = http::Url::parse(resource.href);
        if (!url) return std::unexpected(DavError(dav_error::Protocol{}));
        auto path = without_trailing_slashes(url->path);
        if (path == own) continue;
        // The added slash keeps siblings out: for `/dav/docs`, the path `/dav/docs2` fails the
        // prefix test. At depth 1 `/dav/docs/a.txt` passes, while `/dav/docs/a/b` has a further
        // slash and is refused. At depth 0 only the collection itself passes.
        auto prefix = own + "/";
        if (!depth_one || !path.starts_with(prefix) || path.find('/', prefix.size()) != std::string::npos)
            return std::unexpected(DavError(dav_error::UnsafeHref{}));
    }
    return {};
}

}  // namespace

// Redirects are not followed by the HTTP client, so a 3xx answer comes back as it is and
// `check_status` can report it as `Redirect`. The policy must be stored before the load window is
// made, because the window takes its size from `max_in_flight`.
DavClient DavClient::create(DavOptions options) {
    auto http = http::Client::builder()
                    .based_on(options.registry)
                    .cookies(http::cookie_choice::Disabled{})
                    .transport_flag(true)
                    .redirect_policy(http::RedirectPolicy{http::RedirectPolicy::Kind::Never, 0})
                    .transport_option(2)
                    .build();
    auto state = std::make_shared<State>();
    state->endpoint = std::move(options.endpoint);
    state->auth = std::move(options.auth);
    state->policy = options.policy;
    state->http = std::move(http);
    state->clock = std::move(options.clock);
    state->limits = options.limits;
    state->load_window = async::LoadWindow::create(state->policy.max_in_flight);
    return DavClient(std::move(state));
}

// These references point into the shared state and stay valid only while a client or a running
// operation still holds it.
const Endpoint& DavClient::endpoint() const noexcept { return m_state->endpoint; }
const TransferPolicy& DavClient::policy() const noexcept { return m_state->policy; }
const MultiStatusLimits& DavClient::limits() const noexcept { return m_state->limits; }

// Used by `download`. The attempts made under `execute` call `make_request` themselves, because
// they hold the state and not a client.
http::Request DavClient::request(http::Method method, std::string_view path) const {
    return make_request(m_state->endpoint, m_state->policy, m_state->auth, method, path);
}

std::expected<void, DavError> DavClient::check_network() const { return State::check(*m_state); }

// A 207 never succeeds here: a body that parses becomes `Partial` with its resources, and one that
// does not gives the parse error. Other statuses go to `check_status` with `MayHaveApplied`, since
// DELETE and MOVE change the server.
std::expected<void, DavError> check_status_multi(const DavClient& client, const DavResponse& response,
                                                 std::string_view path, std::initializer_list<std::uint16_t> accepted) {
    if (response.status() == 207) {
        auto parsed = MultiStatus::parse(response.body, client.endpoint(),
                                         request_url(client.endpoint().serialize(), path), client.limits());
        if (!parsed) return std::unexpected(parsed.error());
        return std::unexpected(DavError(dav_error::Partial{std::move(*parsed)}));
    }
    return check_status(response.head, accepted, DavOutcome::MayHaveApplied);
}

DavOp<DavResponse> DavClient::get(std::string path, std::optional<EntityTag> tag) const {
    http::Headers headers;
    if (tag) headers.emplace_back("If-None-Match", tag->text());
    auto op = execute(DavRequest{http::Method::Get, std::move(path), {}, std::move(headers), true});
    // 304 is a success only when a tag was sent; the caller tells it from a fresh body by the
    // response's status.
    if (tag) return checked(std::move(op), {200, 304}, DavOutcome::NotSent);
    return checked(std::move(op), {200}, DavOutcome::NotSent);
}

DavOp<DavResponse> DavClient::put(std::string path, http::Bytes body, Precondition precondition) const {
    auto headers = precondition.headers();
    // A precondition that has no valid header, such as a weak tag, ends the call before any
    // request is made.
    if (!headers) return failed<DavResponse>(headers.error());
    headers->emplace_back("Content-Type", "application/octet-stream");
    // The final false marks the request as not repeatable: after a timeout the server may already
    // have stored the body. A 429 or 503 is still retried.
    auto op = execute(DavRequest{http::Method::Put, std::move(path), std::move(body), std::move(*headers), false});
    return checked(std::move(op), {200, 201, 204}, DavOutcome::MayHaveApplied);
}

DavOp<DavResponse> DavClient::delete_resource(std::string path, Precondition precondition) const {
    auto headers = precondition.headers();
    if (!headers) return failed<DavResponse>(headers.error());
    // `path` is copied into the request and moved only afterwards, as the check needs it again to
    // parse a 207 body.
    auto op = execute(DavRequest{http::Method::Delete, path, {}, std::move(*headers), false});
    return checked_multi(std::move(op), *this, std::move(path), {200, 204});
}

DavOp<MultiStatus> DavClient::propfind(std::string path, PropfindDepth depth) const {
    const bool depth_one = depth == PropfindDepth::Members;
    http::Headers headers{{"Depth", depth_one ? "1" : "0"}, {"Content-Type", "application/xml; charset=utf-8"}};
    http::Bytes body(propfind_body.begin(), propfind_body.end());
    // The URL is built before `path` is moved into the request; both the parser and the membership
    // check need it once the answer arrives.
    auto url = request_url(endpoint().serialize(), path);
    auto op = checked(execute(DavRequest{http::Method::Propfind, std::move(path), std::move(body), std::move(headers), true}),
                      {207}, DavOutcome::NotSent);
    return async::then(std::move(op), [client = *this, url, depth_one](DavResult<DavResponse> result) {
        if (!result) return failed<MultiStatus>(result.error());
        auto parsed = MultiStatus::parse(result->body, client.endpoint(), url, client.limits());
        if (!parsed) return failed<MultiStatus>(parsed.error());
        // One resource outside the requested collection fails the whole listing, so callers never
        // get a partly filtered result.
        if (auto members = check_membership(*parsed, url, depth_one); !members)
            return failed<MultiStatus>(members.error());
        return async::ready(DavResult<MultiStatus>(std::move(*parsed)));
    });
}

DavOp<DavResponse> DavClient::mkcol(std::string path) const {
    return checked(execute(DavRequest{http::Method::Mkcol, std::move(path), {}, {}, false}), {201},
                   DavOutcome::MayHaveApplied);
}

DavOp<DavResponse> DavClient::move(std::string path, std::string destination_path) const {
    // `Overwrite: F` tells the server to refuse when the destination exists instead of replacing
    // it. The destination goes out as a URL built from the same endpoint as the source.
    http::Headers headers{{"Destination", request_url(endpoint().serialize(), destination_path)}, {"Overwrite", "F"}};
    auto op = execute(DavRequest{http::Method::Move, path, {}, std::move(headers), false});
    return checked_multi(std::move(op), *this, std::move(path), {201, 204});
}

}  // namespace kuv::webdav
