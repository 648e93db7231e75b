// The settings a client hands to the transport it is made with.
//
// A client names no proxy by default, and libcurl then follows the
// environment (http_proxy, https_proxy, no_proxy). A proxy given here carries
// every transfer of the client and the environment's exceptions do not apply
// to it (CURLOPT_NOPROXY empty), so it sees exactly the client's traffic.
#pragma once

#include <kuv/part-http/request.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kuv::http {

// A client certificate: a PKCS#12 bundle and its password.
struct ClientIdentity {
    SharedBytes pkcs12;
    std::string password;
};

struct RedirectPolicy {
    enum class Kind : std::uint8_t { Follow, Never };
    Kind kind = Kind::Follow;
    std::uint32_t limit = 10;
};

struct TransportConfig {
    bool transport_flag = true;  // the inverse of the builder's flag
    std::uint64_t memory_limit = 8 * 1024 * 1024;
    std::uint64_t disk_limit = 64 * 1024 * 1024;
    std::optional<ClientIdentity> client_identity;
    RedirectPolicy redirect_policy;
    std::uint32_t transport_option = 0;
    std::chrono::nanoseconds connect_timeout = std::chrono::seconds(30);
    std::optional<std::chrono::nanoseconds> request_timeout;
    bool transport_keeps_cookies = false;
    bool has_credentials_provider = false;
    bool has_trust_checks = false;
    bool extra_flag = false;
    // Certificate authorities (a PEM file) trusted in place of the system's;
    // server certificates are verified whatever this holds.
    std::optional<std::filesystem::path> ca_file;
    // The proxy every transfer goes through; none: the environment's, if any.
    std::optional<std::string> proxy;
};

}  // namespace kuv::http
