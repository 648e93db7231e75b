// Authentication challenges (WWW-Authenticate, Proxy-Authenticate), the
// credentials that answer them, and the Basic, Bearer and Digest values.
//
// A user name and password answer a challenge with Basic only when the chosen
// challenge is Basic and the URL is https or a loopback address; otherwise the
// 401 or 407 is delivered. Basic is never a fallback for Bearer, NTLM,
// Negotiate or an unknown scheme: it sends the password itself.
#pragma once

#include <kuv/part-http/transport.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kuv::http {

struct Challenge {
    std::vector<std::pair<std::string, std::string>> params;  // names lower-cased, values unquoted
    AuthScheme scheme;

    std::optional<std::string> param(std::string_view name) const;
};

// Appends the challenges of one header value; a leading parameter extends the last challenge already there.
void parse_challenges(std::string_view value, std::vector<Challenge>& challenges);
AuthScheme auth_scheme(std::string_view token);

// What the credentials provider is told: the server's question and the URL it came from.
struct ChallengeQuery : TransportQuery::Credentials {
    std::string url;
};

namespace credential {
struct Default {};
struct Proceed {};
struct Stop {};
struct UserPassword {
    std::string user;
    std::string password;
};
struct Bearer {
    std::string token;
};
struct Cancel {};
struct Trust {};
struct Reject {};
}  // namespace credential
using Credential = std::variant<credential::Default, credential::Proceed, credential::Stop, credential::UserPassword,
                                credential::Bearer, credential::Cancel, credential::Trust, credential::Reject>;

std::string basic_credentials(std::string_view user, std::string_view password);
// The lower-case hex digest for "MD5" or "SHA-256" (any letter case); none for other algorithms.
std::optional<std::string> digest_hex(std::string_view algorithm, std::string_view text);
// The Digest value for a request; none without realm or nonce or with an unsupported algorithm.
std::optional<std::string> digest_credentials(const Challenge& challenge, std::string_view method, std::string_view uri,
                                              std::string_view user, std::string_view password);

// Credentials that a server accepted, per origin and realm; shared by a client's exchanges.
class CredentialStore final {
public:
    struct Entry {
        std::string origin;
        std::optional<std::string> realm;
        Credential credential;
    };
    std::optional<Credential> find(std::string_view origin, const std::optional<std::string>& realm) const;
    // Replaces the entry of the same origin and realm.
    void remember(Entry entry);

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

}  // namespace kuv::http
