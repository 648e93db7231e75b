// A configured HTTP client: which transport carries its requests, which
// cookie store they use, which registry it belongs to. Built once from a
// `ClientBuilder`, then shared read-only by any thread.
//
//   auto client = http::ClientBuilder()
//                     .cookies(http::cookie_choice::Disabled{})
//                     .based_on(registry)
//                     .build();
//   auto future = client->send(http::Request("https://example.org/"));
#pragma once

#include <kuv/part-http/clock.hpp>
#include <kuv/part-http/cookie_jar.hpp>
#include <kuv/part-http/decision.hpp>
#include <kuv/part-http/fetch.hpp>
#include <kuv/part-http/response_future.hpp>
#include <kuv/part-http/transfer_registry.hpp>
#include <kuv/part-http/transport.hpp>
#include <kuv/part-http/transport_config.hpp>

#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace kuv::http {

namespace cookie_choice {
// The transport keeps cookies when it can; otherwise an in-memory jar.
struct Automatic {};
struct Jar {
    std::shared_ptr<CookieJar> jar;
};
struct Disabled {};
}  // namespace cookie_choice
using CookieChoice = std::variant<cookie_choice::Automatic, cookie_choice::Jar, cookie_choice::Disabled>;

// A server key pin: the SHA-256 of a certificate's public key for hosts matching the pattern.
struct KeyPin {
    struct Pin {
        bool flag = false;
        std::array<std::uint8_t, 32> sha256{};
    };
    std::string host_pattern;
    std::optional<Pin> pin;
};

class Client;

class ClientBuilder {
public:
    ClientBuilder();

    ClientBuilder limits(std::uint64_t memory, std::uint64_t disk) &&;
    ClientBuilder transport_flag(bool flag) &&;
    ClientBuilder cookies(CookieChoice choice) &&;
    ClientBuilder key_pins(std::vector<KeyPin> pins) &&;
    ClientBuilder default_headers(Headers headers) &&;
    ClientBuilder client_identity(ClientIdentity identity) &&;
    ClientBuilder redirect_policy(RedirectPolicy policy) &&;
    ClientBuilder transport_option(std::uint32_t option) &&;
    ClientBuilder connect_timeout(std::chrono::nanoseconds timeout) &&;
    ClientBuilder decision_timeout(std::chrono::nanoseconds timeout) &&;
    ClientBuilder request_timeout(std::chrono::nanoseconds timeout) &&;
    ClientBuilder ca_file(std::filesystem::path file) &&;
    // Every request goes through this proxy ("http://host:port"); without it
    // libcurl follows the environment (http_proxy, https_proxy, no_proxy).
    ClientBuilder proxy(std::string url) &&;
    ClientBuilder transport(std::shared_ptr<Transport> transport) &&;
    ClientBuilder based_on(std::shared_ptr<TransferRegistry> registry) &&;
    ClientBuilder extra_flag(bool flag) &&;
    ClientBuilder redirect_callback(RedirectCallback callback) &&;
    ClientBuilder credentials_provider(CredentialsProvider provider) &&;
    ClientBuilder trust_callback(TrustCallback callback) &&;

    std::shared_ptr<const Client> build() &&;

private:
    friend class Client;

    template <class Field, class Value>
    ClientBuilder with(Field ClientBuilder::*field, Value value) && {
        this->*field = std::move(value);
        return std::move(*this);
    }

    std::uint64_t m_memory_limit = 8 * 1024 * 1024;
    std::uint64_t m_disk_limit = 64 * 1024 * 1024;
    bool m_transport_flag = false;
    CookieChoice m_cookies;
    std::vector<KeyPin> m_key_pins;
    Headers m_default_headers;
    std::optional<ClientIdentity> m_client_identity;
    RedirectPolicy m_redirect_policy;
    std::uint32_t m_transport_option = 0;
    std::chrono::nanoseconds m_connect_timeout = std::chrono::seconds(30);
    std::chrono::nanoseconds m_decision_timeout = std::chrono::seconds(120);
    std::optional<std::chrono::nanoseconds> m_request_timeout;
    std::optional<std::filesystem::path> m_ca_file;
    std::optional<std::string> m_proxy;
    std::shared_ptr<Transport> m_transport;
    std::shared_ptr<TransferRegistry> m_registry;
    bool m_extra_flag = false;
    std::shared_ptr<const RedirectCallback> m_redirect_callback;
    std::shared_ptr<const CredentialsProvider> m_credentials_provider;
    std::shared_ptr<const TrustCallback> m_trust_callback;
};

class Client final {
public:
    static ClientBuilder builder() { return ClientBuilder(); }
    // The process-wide default client (no cookies), built on first use.
    static const std::shared_ptr<const Client>& global();
    // The process-wide registry that clients join unless given another.
    static std::shared_ptr<TransferRegistry> shared() { return TransferRegistry::shared(); }

    const TransportConfig& transport_config() const noexcept { return m_config; }
    const CookieChoice& cookies() const noexcept { return m_cookies; }
    const std::vector<KeyPin>& key_pins() const noexcept { return m_key_pins; }
    const Headers& default_headers() const noexcept { return m_default_headers; }
    const RedirectPolicy& redirect_policy() const noexcept { return m_config.redirect_policy; }
    std::chrono::nanoseconds connect_timeout() const noexcept { return m_config.connect_timeout; }
    std::chrono::nanoseconds decision_timeout() const noexcept { return m_decision_timeout; }
    std::optional<std::chrono::nanoseconds> request_timeout() const noexcept { return m_config.request_timeout; }
    const std::shared_ptr<Transport>& transport() const noexcept { return m_transport; }
    // None when the client was given its transport.
    const std::shared_ptr<TransferRegistry>& registry() const noexcept { return m_registry; }
    // A simulation's clock in a per-request copy; none in a built client.
    const std::shared_ptr<Clock>& clock() const noexcept { return m_clock; }
    const TransportCapabilities& capabilities() const noexcept { return m_capabilities; }
    const std::shared_ptr<const RedirectCallback>& redirect_callback() const noexcept { return m_redirect_callback; }
    const std::shared_ptr<const CredentialsProvider>& credentials_provider() const noexcept { return m_credentials_provider; }
    const std::shared_ptr<const TrustCallback>& trust_callback() const noexcept { return m_trust_callback; }
    // Credentials that servers accepted, shared with the per-request copies.
    CredentialStore& credential_store() const noexcept { return *m_credential_store; }

    // Sends the request: redirects are followed and authentication
    // challenges answered before the head reaches the future.
    ResponseFuture send(Request request) const;
    // The whole answer, its body read into memory up to `body_limit` bytes.
    async::Awaitable<FetchResult> fetch(Request request, std::uint64_t body_limit) const;
    // Opens a WebSocket connection to the request's "ws:" or "wss:" URL,
    // asking for its `protocols`; what happens reaches the sink. A request
    // that cannot be sent, or a transport that cannot do WebSocket (libcurl
    // older than 8.11, such as Debian 12's), ends it at once with an Error
    // event, and the handle's sends fail with the same error. The request's
    // `timeout` limits connecting; a connection has no overall limit.
    std::shared_ptr<WebSocketHandle> open_websocket(Request request, WebSocketSink sink) const;

    // The copy that carries one request: the transport its registry routes the
    // request to, always wrapped in a recording transport.
    std::shared_ptr<const Client> resolve_for_request(const Request& request) const;

private:
    friend class ClientBuilder;
    Client() = default;

    TransportConfig m_config;
    std::shared_ptr<CookieJar> m_spare_jar;
    CookieChoice m_cookies;
    std::vector<KeyPin> m_key_pins;
    Headers m_default_headers;
    std::chrono::nanoseconds m_decision_timeout{};
    // Shared by the per-request copies, so the registry's cache outlives each of them.
    std::shared_ptr<TransportCache> m_transport_cache;
    std::shared_ptr<Transport> m_transport;
    std::shared_ptr<TransferRegistry> m_registry;
    std::shared_ptr<Clock> m_clock;
    TransportCapabilities m_capabilities;
    std::shared_ptr<const RedirectCallback> m_redirect_callback;
    std::shared_ptr<const CredentialsProvider> m_credentials_provider;
    std::shared_ptr<const TrustCallback> m_trust_callback;
    std::shared_ptr<CredentialStore> m_credential_store;
};

}  // namespace kuv::http
