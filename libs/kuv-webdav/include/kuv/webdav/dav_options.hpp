// The settings of one WebDAV server, and the requests built from them: every
// request to the server carries the same headers, credentials, limits and
// network allowances.
//
//   auto options = DavOptions::create(*parse_endpoint(address))
//                      .with_auth(dav_auth::Basic{user, password});
//   auto request = make_request(options, http::Method::Propfind, "ostrel-v1/");
#pragma once

#include <kuv/part-http/clock.hpp>
#include <kuv/part-http/request.hpp>
#include <kuv/part-http/transfer_registry.hpp>
#include <kuv/webdav/dav_error.hpp>
#include <kuv/webdav/endpoint.hpp>
#include <kuv/webdav/multistatus.hpp>
#include <kuv/webdav/transfer_policy.hpp>

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace kuv::webdav {

namespace dav_auth {
struct None {};
struct Basic {
    std::string username;
    std::string password;
};
struct Bearer {
    std::string token;
};
}  // namespace dav_auth
using DavAuth = std::variant<dav_auth::None, dav_auth::Basic, dav_auth::Bearer>;

struct DavOptions {
    Endpoint endpoint;
    DavAuth auth;
    TransferPolicy policy;
    std::shared_ptr<http::TransferRegistry> registry;
    std::shared_ptr<http::Clock> clock;
    MultiStatusLimits limits;

    // The process-wide registry, a new system clock, the default policy
    // seeded from that clock, no credentials and the default limits.
    static DavOptions create(Endpoint endpoint);
    // The same options with other credentials; the previous ones are dropped.
    DavOptions with_auth(DavAuth credentials) &&;
};

// The request for the endpoint's text followed by `path` (a relative path),
// not yet sent: the policy's timeout and allowances, no deadline, and the
// headers Accept-Encoding "identity", User-Agent "kuv-webdav/0.1" and the
// authorization, in that order.
http::Request make_request(const Endpoint& endpoint, const TransferPolicy& policy, const DavAuth& auth,
                           http::Method method, std::string_view path);

// Passes on an available network, or a restricted one the policy allows;
// `Deferred` with the state otherwise.
std::expected<void, DavError> check_network(NetworkState state, const TransferPolicy& policy);

}  // namespace kuv::webdav
