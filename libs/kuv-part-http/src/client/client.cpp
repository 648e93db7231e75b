/*
 * Collects settings in a builder, turns them into an immutable Client, and derives from that a
 * separate Client for each request. The build step settles which transport is used and who keeps
 * the cookies. A client without a transport of its own holds a registry, and resolve_for_request
 * asks it for the transport to use. The copies share the credential store and the transport cache
 * through pointers, so what one request learns is there for the next.
 */
#include <kuv/part-http/client.hpp>
#include <kuv/part-http/curl_transport.hpp>

#include "linux/curl_library.hpp"

namespace kuv::http {

namespace {

bool keeps_own_cookies(const TransportCapabilities& capabilities) {
    return capabilities.has(TransportCapabilities::own_cookies);
}

}  // namespace

// A builder left alone gives its client a private cookie jar; Automatic has to be asked for.
ClientBuilder::ClientBuilder() : m_cookies(cookie_choice::Jar{CookieJar::create()}) {}

// These setters can be called only on an rvalue, so a chain passes the builder along, and a named
// builder has to be moved into the call.
ClientBuilder ClientBuilder::transport_flag(bool value) && { return std::move(*this).with(&ClientBuilder::m_transport_flag, std::move(value)); }
ClientBuilder ClientBuilder::cookies(CookieChoice value) && { return std::move(*this).with(&ClientBuilder::m_cookies, std::move(value)); }
ClientBuilder ClientBuilder::key_pins(std::vector<KeyPin> value) && { return std::move(*this).with(&ClientBuilder::m_key_pins, std::move(value)); }
ClientBuilder ClientBuilder::default_headers(Headers value) && { return std::move(*this).with(&ClientBuilder::m_default_headers, std::move(value)); }
ClientBuilder ClientBuilder::client_identity(ClientIdentity value) && { return std::move(*this).with(&ClientBuilder::m_client_identity, std::move(value)); }
ClientBuilder ClientBuilder::redirect_policy(RedirectPolicy value) && { return std::move(*this).with(&ClientBuilder::m_redirect_policy, std::move(value)); }
ClientBuilder ClientBuilder::transport_option(std::uint32_t value) && { return std::move(*this).with(&ClientBuilder::m_transport_option, std::move(value)); }
ClientBuilder ClientBuilder::connect_timeout(std::chrono::nanoseconds value) && { return std::move(*this).with(&ClientBuilder::m_connect_timeout, std::move(value)); }
ClientBuilder ClientBuilder::decision_timeout(std::chrono::nanoseconds value) && { return std::move(*this).with(&ClientBuilder::m_decision_timeout, std::move(value)); }
ClientBuilder ClientBuilder::request_timeout(std::chrono::nanoseconds value) && { return std::move(*this).with(&ClientBuilder::m_request_timeout, std::move(value)); }
ClientBuilder ClientBuilder::ca_file(std::filesystem::path value) && { return std::move(*this).with(&ClientBuilder::m_ca_file, std::move(value)); }
ClientBuilder ClientBuilder::proxy(std::string value) && { return std::move(*this).with(&ClientBuilder::m_proxy, std::move(value)); }
ClientBuilder ClientBuilder::transport(std::shared_ptr<Transport> value) && { return std::move(*this).with(&ClientBuilder::m_transport, std::move(value)); }
ClientBuilder ClientBuilder::based_on(std::shared_ptr<TransferRegistry> value) && { return std::move(*this).with(&ClientBuilder::m_registry, std::move(value)); }
ClientBuilder ClientBuilder::extra_flag(bool value) && { return std::move(*this).with(&ClientBuilder::m_extra_flag, std::move(value)); }

ClientBuilder ClientBuilder::redirect_callback(RedirectCallback callback) && {
    // Held by shared pointer, so the Client copies made for each request share one callable and do
    // not copy it.
    m_redirect_callback = std::make_shared<const RedirectCallback>(std::move(callback));
    return std::move(*this);
}

ClientBuilder ClientBuilder::credentials_provider(CredentialsProvider provider) && {
    m_credentials_provider = std::make_shared<const CredentialsProvider>(std::move(provider));
    return std::move(*this);
}

ClientBuilder ClientBuilder::trust_callback(TrustCallback callback) && {
    m_trust_callback = std::make_shared<const TrustCallback>(std::move(callback));
    return std::move(*this);
}

ClientBuilder ClientBuilder::limits(std::uint64_t memory, std::uint64_t disk) && {
    m_memory_limit = memory;
    m_disk_limit = disk;
    return std::move(*this);
}

// Uses the builder up: most members are moved into the client, so it must not be built from twice.
std::shared_ptr<const Client> ClientBuilder::build() && {
    TransportCapabilities capabilities;
    // The cookie choice depends on what the transport can do, so capabilities are looked up before
    // a transport exists. If the curl library is not available they stay at their defaults.
    if (m_transport) {
        capabilities = m_transport->capabilities();
    } else if (const CurlLibrary* library = curl_library()) {
        capabilities = library->capabilities;
    }
    // Automatic survives only when the transport keeps cookies itself. Otherwise it turns into a
    // jar here, so that cookies are still kept by someone.
    const bool keeps_automatic =
        std::holds_alternative<cookie_choice::Automatic>(m_cookies) && keeps_own_cookies(capabilities);
    if (std::holds_alternative<cookie_choice::Automatic>(m_cookies) && !keeps_automatic)
        m_cookies = cookie_choice::Jar{CookieJar::create()};

    auto client = std::shared_ptr<Client>(new Client);
    // The config is filled before key pins and callbacks are moved further down, because
    // has_trust_checks and has_credentials_provider look at those members.
    client->m_config = TransportConfig{.transport_flag = !m_transport_flag,
                                       .memory_limit = m_memory_limit,
                                       .disk_limit = m_disk_limit,
                                       .client_identity = std::move(m_client_identity),
                                       .redirect_policy = m_redirect_policy,
                                       .transport_option = m_transport_option,
                                       .connect_timeout = m_connect_timeout,
                                       .request_timeout = m_request_timeout,
                                       .transport_keeps_cookies = keeps_automatic,
                                       .has_credentials_provider = m_credentials_provider != nullptr,
                                       .has_trust_checks = !m_key_pins.empty() || m_trust_callback != nullptr,
                                       .extra_flag = m_extra_flag,
                                       .ca_file = std::move(m_ca_file),
                                       .proxy = std::move(m_proxy)};
    if (m_transport) {
        // An explicit transport wins over a registry given to based_on(), which is then not used.
        // The empty m_registry is how resolve_for_request later recognises this case.
        client->m_transport = std::move(m_transport);
    } else {
        client->m_registry = m_registry ? std::move(m_registry) : TransferRegistry::shared();
        // Needs the finished config, so it can't move above the assignment of m_config.
        client->m_transport = CurlTransport::create(client->m_config);
    }
    // Stands by for an Automatic client whose request ends up on a transport that keeps no
    // cookies.
    client->m_spare_jar = CookieJar::create();
    client->m_cookies = std::move(m_cookies);
    client->m_key_pins = std::move(m_key_pins);
    client->m_default_headers = std::move(m_default_headers);
    client->m_decision_timeout = m_decision_timeout;
    client->m_transport_cache = std::make_shared<TransportCache>();
    // Read from the transport actually in use, which replaces the estimate made at the top.
    client->m_capabilities = client->m_transport->capabilities();
    client->m_redirect_callback = std::move(m_redirect_callback);
    client->m_credentials_provider = std::move(m_credentials_provider);
    client->m_trust_callback = std::move(m_trust_callback);
    client->m_credential_store = std::make_shared<CredentialStore>();
    return client;
}

const std::shared_ptr<const Client>& Client::global() {
    // Built on the first call and shared from then on; C++ makes the initialisation of a local
    // static safe between threads. Cookies are disabled, so unrelated users of this client don't
    // see each other's.
    static const std::shared_ptr<const Client> client =
        Client::builder().cookies(cookie_choice::Disabled{}).transport_flag(true).build();
    return client;
}

// Works on a copy, so the client itself stays unchanged and can serve several requests at once.
std::shared_ptr<const Client> Client::resolve_for_request(const Request& request) const {
    auto copy = std::shared_ptr<Client>(new Client(*this));
    if (m_registry) {
        const TransportConfig& config = m_config;
        // The factory refers to this client's config and does not copy it, so it is valid only
        // while this client lives.
        auto choice = m_registry->choose(method_name(request.method), request.url,
                                         {*m_transport_cache, config, [&config] { return CurlTransport::create(config); }});
        copy->m_transport = std::move(choice.transport);
        copy->m_clock = std::move(choice.clock);
    } else {
        // A transport supplied by the application is not swapped, only wrapped, with the log of
        // the shared registry.
        copy->m_transport = std::make_shared<RecordingTransport>(m_transport, TransferRegistry::shared()->log(), false);
    }
    // The chosen transport may differ from the one the client was built with, so the capabilities
    // are read again before the cookie choice is checked.
    copy->m_capabilities = copy->m_transport->capabilities();
    if (std::holds_alternative<cookie_choice::Automatic>(m_cookies) && !keeps_own_cookies(copy->m_capabilities))
        copy->m_cookies = cookie_choice::Jar{m_spare_jar};
    return copy;
}

}  // namespace kuv::http
