/*
 * Gathers what a client is created from and puts the policy and credentials on each request.
 * `make_request` is the common starting point for downloads and for every attempt of other
 * operations, while `check_network` decides whether the current network may be used at all.
 */
#include <kuv/webdav/dav_options.hpp>

namespace kuv::webdav {

// The policy takes its jitter seed from the clock, so it has to be made before the clock is moved
// into the options.
DavOptions DavOptions::create(Endpoint endpoint) {
    auto clock = std::make_shared<http::SystemClock>();
    auto policy = TransferPolicy::with_defaults(*clock);
    return DavOptions{std::move(endpoint), dav_auth::None{}, policy, http::TransferRegistry::shared(),
                      std::move(clock), MultiStatusLimits{}};
}

DavOptions DavOptions::with_auth(DavAuth credentials) && {
    auth = std::move(credentials);
    return std::move(*this);
}

http::Request make_request(const Endpoint& endpoint, const TransferPolicy& policy, const DavAuth& auth,
                           http::Method method, std::string_view path) {
    // Asking for identity encoding keeps the body uncompressed, so `Content-Length` counts the
    // same bytes that `download` receives and compares.
    auto request = http::Request(request_url(endpoint.serialize(), path), method)
                       .header("Accept-Encoding", "identity")
                       .header("User-Agent", "kuv-webdav/0.1");
    request.timeout = policy.timeout;
    request.allow_expensive = policy.allow_expensive;
    request.allow_constrained = policy.allow_constrained;
    request.request_flag = 1;
    // At most one kind of credentials applies; with `None` both tests fail and the request leaves
    // without authorization.
    if (const auto* basic = std::get_if<dav_auth::Basic>(&auth))
        return std::move(request).basic_auth(basic->username, basic->password);
    if (const auto* bearer = std::get_if<dav_auth::Bearer>(&auth)) return std::move(request).bearer_auth(bearer->token);
    return request;
}

// `Offline` matches no case and is always deferred. Each permission covers just its own state: on
// an `Expensive` network, `allow_constrained` alone still gives `Deferred`.
std::expected<void, DavError> check_network(NetworkState state, const TransferPolicy& policy) {
    bool allowed = state == NetworkState::Available ||
                   (state == NetworkState::Constrained && policy.allow_constrained) ||
                   (state == NetworkState::Expensive && policy.allow_expensive);
    if (allowed) return {};
    return std::unexpected(DavError(dav_error::Deferred{state}));
}

}  // namespace kuv::webdav
