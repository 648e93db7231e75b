/*
 * Stores cookies from response headers, picks those that fit a request, and writes lasting ones to
 * an optional file. The cookie list is read and changed under the jar's mutex, while file work
 * happens after it is released. The sequence number given to a cookie when it first appears
 * decides its place among cookies with paths of equal length. Callers may pass the current time
 * themselves; the shorter overloads take it from the system clock.
 */
#include "ascii_case.hpp"

#include <kuv/base/app_dirs.hpp>
#include <kuv/part-http/cookie_jar.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace kuv::http {

namespace {

// A tab or line break inside a field would be read back as a separator, so such a cookie is left
// out of the file. It stays usable in memory.
bool fits_a_line(const Cookie& cookie) {
    const auto clean = [](std::string_view text) { return text.find_first_of("\t\n\r") == std::string_view::npos; };
    return clean(cookie.name) && clean(cookie.value) && clean(cookie.domain) && clean(cookie.path);
}

// A cookie that is secure and host-only gives "so"; one with no flag gives an empty last field.
std::string flag_letters(const Cookie& cookie) {
    std::string letters;
    if (cookie.secure) letters += 's';
    if (cookie.http_only) letters += 'h';
    if (cookie.host_only) letters += 'o';
    return letters;
}

std::string jar_text(const std::vector<Cookie>& cookies) {
    std::string text;
    for (const auto& cookie : cookies) {
        // Cookies without an expiry last only for the session and are not written. Times before
        // the epoch are left out too.
        if (!cookie.expires || *cookie.expires < WallTime{} || !fits_a_line(cookie)) continue;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(cookie.expires->time_since_epoch());
        fmt::format_to(std::back_inserter(text), "{}\t{}\t{}\t{}\t{}\t{}\n", cookie.name, cookie.value, cookie.domain,
                       cookie.path, seconds.count(), flag_letters(cookie));
    }
    return text;
}

// The old file is unlinked first because O_EXCL refuses an existing path. Creating it anew means
// that mode 0600 applies, which it would not for a file that already exists.
bool write_private_file(const std::filesystem::path& path, std::string_view text) {
    ::unlink(path.c_str());
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) return false;
    bool written = true;
    while (written && !text.empty()) {
        const ssize_t count = ::write(descriptor, text.data(), text.size());
        written = count > 0;
        // write() may take only part of the text, so the loop goes on with the rest. A result of
        // zero or less ends it as a failure.
        if (written) text.remove_prefix(static_cast<std::size_t>(count));
    }
    // close() comes first in the condition so that the descriptor is released even after a failed
    // write. Its own error also counts as failure.
    return ::close(descriptor) == 0 && written;
}

}  // namespace

std::shared_ptr<CookieJar> CookieJar::create(std::optional<std::filesystem::path> file) {
    return std::shared_ptr<CookieJar>(new CookieJar(std::move(file)));
}

void purge_expired(std::vector<Cookie>& cookies, WallTime now) {
    // A cookie that expires exactly now is already gone, which agrees with the test in store().
    std::erase_if(cookies, [now](const Cookie& cookie) { return cookie.expires && *cookie.expires <= now; });
}

void CookieJar::store(const CookieUrl& url, const Headers& response_headers) {
    store(url, response_headers, std::chrono::system_clock::now());
}

void CookieJar::store(const CookieUrl& url, const Headers& response_headers, WallTime now) {
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [name, value] : response_headers) {
            if (!header_name_equals(name, "set-cookie")) continue;
            auto cookie = parse_set_cookie(url, value, now);
            if (!cookie) continue;
            // Name, domain and path together identify a cookie; a new one with the same three
            // replaces the old.
            const auto same = std::ranges::find_if(m_cookies, [&](const Cookie& kept) {
                return kept.name == cookie->name && kept.domain == cookie->domain && kept.path == cookie->path;
            });
            if (same != m_cookies.end()) {
                // The replacement inherits the sequence number, so updating a value does not move
                // the cookie in the request header.
                cookie->sequence = same->sequence;
                m_cookies.erase(same);
            } else {
                cookie->sequence = m_next_sequence.fetch_add(1);
            }
            // An expiry that has passed is how a server deletes a cookie: the old entry is erased
            // above and nothing is put back.
            if (!cookie->expires || *cookie->expires > now) m_cookies.push_back(std::move(*cookie));
            changed = true;
        }
        purge_expired(m_cookies, now);
    }
    // save() locks the same mutex, so it has to run after the block above has let go of it.
    if (changed) save();
}

std::optional<std::string> CookieJar::cookie_header(const CookieUrl& url) const {
    return cookie_header(url, std::chrono::system_clock::now());
}

std::optional<std::string> CookieJar::cookie_header(const CookieUrl& url, WallTime now) const {
    if (!url.host) return std::nullopt;
    const std::string host = ascii_lowercase(*url.host);
    std::vector<const Cookie*> chosen;
    // The lock is held until the return, because chosen points into m_cookies and a concurrent
    // store() could move or erase those entries.
    std::lock_guard lock(m_mutex);
    for (const auto& cookie : m_cookies)
        if (cookie_matches(cookie, now, url.is_secure(), host, url.path)) chosen.push_back(&cookie);
    if (chosen.empty()) return std::nullopt;
    // Longer paths come first, so a cookie for /docs stands before one for /. Equal lengths go by
    // age.
    std::ranges::stable_sort(chosen, [](const Cookie* a, const Cookie* b) {
        if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
        return a->sequence < b->sequence;
    });
    std::string header;
    for (const Cookie* cookie : chosen)
        fmt::format_to(std::back_inserter(header), "{}{}={}", header.empty() ? "" : "; ", cookie->name, cookie->value);
    return header;
}

void CookieJar::save() const {
    if (!m_file) return;
    std::string text;
    {
        // Only the text is made under the lock, so slow disk work does not hold up requests that
        // need cookies.
        std::lock_guard lock(m_mutex);
        text = jar_text(m_cookies);
    }
    if (m_file->has_parent_path()) (void)create_private_dirs(m_file->parent_path());
    auto partial = *m_file;
    // The text goes to a sibling file, such as cookies.partial for cookies.txt, and is then
    // renamed over the real one. A failed write leaves the previous file in place.
    partial.replace_extension("partial");
    if (write_private_file(partial, text)) std::rename(partial.c_str(), m_file->c_str());
}

std::vector<Cookie> CookieJar::cookies() const {
    std::lock_guard lock(m_mutex);
    return m_cookies;
}

}  // namespace kuv::http
