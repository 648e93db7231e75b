// The cookie store of a client: Set-Cookie headers stored by RFC 6265 rules
// (a Domain that is a public suffix refused), the Cookie header built for
// each request, and persistent cookies written to a jar file when the jar
// has one (0600, in folders made 0700).
//
//   auto jar = CookieJar::create();
//   jar->store(url, response_headers);
//   if (auto value = jar->cookie_header(url)) headers.emplace_back("Cookie", *value);
//
// The jar file is written through a ".partial" file opened with
// O_EXCL|O_NOFOLLOW after a stale one is removed, so a planted link cannot
// redirect the write.
#pragma once

#include <kuv/part-http/headers.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kuv::http {

using WallTime = std::chrono::system_clock::time_point;

// The parts of a parsed request URL that the cookie rules read.
struct CookieUrl {
    std::string scheme;
    std::optional<std::string> host;
    std::string path;  // serialised, without the query

    bool is_secure() const noexcept { return scheme == "https" || scheme == "wss"; }
};

struct Cookie {
    std::string name;
    std::string value;
    std::string domain;  // lower-case; the request host for a host-only cookie
    std::string path;
    std::optional<WallTime> expires;  // none: lives in memory only
    bool secure = false;
    bool http_only = false;
    bool host_only = true;
    std::uint64_t sequence = 0;

    bool operator==(const Cookie&) const = default;
};

// One Set-Cookie value received for `url` at `now`; none when refused. The
// sequence is left 0.
std::optional<Cookie> parse_set_cookie(const CookieUrl& url, std::string_view value, WallTime now);

bool cookie_matches(const Cookie& cookie, WallTime now, bool secure, std::string_view host, std::string_view path);

class CookieJar final {
public:
    static std::shared_ptr<CookieJar> create(std::optional<std::filesystem::path> file = std::nullopt);

    // Stores every Set-Cookie of a response; saves the jar file when anything changed.
    void store(const CookieUrl& url, const Headers& response_headers);
    void store(const CookieUrl& url, const Headers& response_headers, WallTime now);
    // The value of the Cookie header for a request; none when no cookie goes with it.
    std::optional<std::string> cookie_header(const CookieUrl& url) const;
    std::optional<std::string> cookie_header(const CookieUrl& url, WallTime now) const;
    // Writes the persistent cookies through a ".partial" file renamed over the
    // jar file; failures are ignored, the next change tries again.
    void save() const;

    std::vector<Cookie> cookies() const;

private:
    explicit CookieJar(std::optional<std::filesystem::path> file) : m_file(std::move(file)) {}

    const std::optional<std::filesystem::path> m_file;
    mutable std::mutex m_mutex;
    std::vector<Cookie> m_cookies;
    std::atomic<std::uint64_t> m_next_sequence{0};
};

// Removes the cookies expired at `now`; the others keep their order.
void purge_expired(std::vector<Cookie>& cookies, WallTime now);

}  // namespace kuv::http
