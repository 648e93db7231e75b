/*
 * Turns WWW-Authenticate style header values into Challenge lists, builds the Basic and Digest
 * values that answer them, and keeps credentials that worked. A value is cut at top-level commas,
 * and each piece either opens a challenge or adds a parameter to the last one. Parameter names are
 * lower-cased on the way in, so that later lookups can compare exactly. The Digest code reads its
 * inputs from those parameters and gives no value when one it needs is absent or the algorithm is
 * not supported. The store is guarded by its own mutex, and the cnonce counter is atomic.
 */
#include <kuv/part-http/auth.hpp>

#include <kuv/base/base64.hpp>
#include <kuv/base/utf8.hpp>
#include <kuv/part-http/hex.hpp>
#include <kuv/part-http/md5.hpp>
#include <kuv/part-http/sha256.hpp>

#include "client/ascii_case.hpp"

#include <fmt/format.h>

#include <atomic>
#include <chrono>

namespace kuv::http {

namespace {

// Top-level pieces of a header value: commas inside quotes do not split.
std::vector<std::string> split_pieces(std::string_view value) {
    // Starts with one empty piece so that back() is valid from the first character. "a,,b" gives
    // "a", "" and "b"; parse_challenges skips the empty one.
    std::vector<std::string> pieces(1);
    bool quoted = false;
    bool escaped = false;
    for (const char c : value) {
        // The escaped state is tested first, so a \" inside quotes does not end them. Quotes and
        // backslashes stay in the piece, since unquoted() needs them later.
        if (escaped) {
            escaped = false;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (quoted && c == '\\') {
            escaped = true;
        } else if (!quoted && c == ',') {
            pieces.emplace_back();
            continue;
        }
        pieces.back() += c;
    }
    return pieces;
}

std::string unquoted(std::string_view value) {
    // The size test matters for a lone quote character, which is both front and back. Text without
    // a quote at both ends is returned as it stands.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
    std::string text;
    const auto inner = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\\') {
            // A backslash with nothing after it is dropped; otherwise it gives way to the
            // character it escapes, so "a\"b" in quotes becomes a"b.
            if (++i == inner.size()) break;
        }
        text += inner[i];
    }
    return text;
}

std::pair<std::string, std::string> parse_auth_param(std::string_view text) {
    // Only the first equals sign splits, so nonce="ab==" gives the name nonce and the value ab==.
    if (const auto equals = text.find('='); equals != std::string_view::npos) {
        const auto name = utf8::trim(text.substr(0, equals));
        if (!name.empty()) return {ascii_lowercase(name), unquoted(utf8::trim(text.substr(equals + 1)))};
    }
    // Text with no equals sign, or with nothing before it, is kept whole under the name token68.
    return {"token68", std::string(text)};
}

// The first white-space character, by code point.
std::size_t first_white_space(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto decoded = utf8::decode(text, i);
        if (decoded && utf8::is_white_space(decoded->code_point)) return i;
        // A byte that does not decode counts as one step, so the loop moves on even through
        // malformed UTF-8.
        i += decoded ? decoded->length : 1;
    }
    return std::string_view::npos;
}

std::atomic<std::uint64_t> cnonce_counter{1};

std::string next_cnonce() {
    // The counter keeps the hashed text different for two calls that read the same clock value.
    // fetch_add gives concurrent callers different numbers without a lock.
    const auto count = cnonce_counter.fetch_add(1);
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // A system clock set before the epoch would give a negative count, which is raised to zero.
    const auto nanoseconds = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
    const auto digest = Sha256::digest(fmt::format("{}:{}", count, nanoseconds));
    // Eight bytes of the digest become 16 hex digits.
    return to_hex(std::span(digest).first(8));
}

// The qop parameter is a comma-separated list. For "auth-int, auth" the first item fails the exact
// comparison and the second, once trimmed, passes. An absent qop counts as not offered.
bool offers_auth_qop(const std::optional<std::string>& qop) {
    if (!qop) return false;
    std::string_view rest = *qop;
    for (;;) {
        const auto comma = rest.find(',');
        if (utf8::trim(rest.substr(0, comma)) == "auth") return true;
        if (comma == std::string_view::npos) return false;
        rest.remove_prefix(comma + 1);
    }
}

}  // namespace

// The comparison is exact and stored names are lower case, so callers must pass lower case. With
// duplicates the first one wins.
std::optional<std::string> Challenge::param(std::string_view name) const {
    for (const auto& [key, value] : params)
        if (key == name) return value;
    return std::nullopt;
}

// Matches without regard to ASCII case but keeps the token as the server spelled it, also for
// schemes that end up as Other.
AuthScheme auth_scheme(std::string_view token) {
    const auto lower = ascii_lowercase(token);
    if (lower == "basic") return {AuthScheme::Kind::Basic, std::string(token)};
    if (lower == "bearer") return {AuthScheme::Kind::Bearer, std::string(token)};
    if (lower == "digest") return {AuthScheme::Kind::Digest, std::string(token)};
    if (lower == "ntlm") return {AuthScheme::Kind::Ntlm, std::string(token)};
    if (lower == "negotiate") return {AuthScheme::Kind::Negotiate, std::string(token)};
    return {AuthScheme::Kind::Other, std::string(token)};
}

// Appends to the list, so a caller can feed several header lines into one vector. Digest
// realm="a", nonce="b", Basic realm="c" splits into three pieces: the first opens a Digest
// challenge, the second has an equals sign in its token and joins that challenge, and the third
// opens a Basic one.
void parse_challenges(std::string_view value, std::vector<Challenge>& challenges) {
    for (const auto& piece : split_pieces(value)) {
        const auto trimmed = utf8::trim(piece);
        if (trimmed.empty()) continue;
        const auto space = first_white_space(trimmed);
        const auto token = trimmed.substr(0, space);
        const auto rest = space == std::string_view::npos ? std::string_view() : utf8::trim(trimmed.substr(space));
        if (token.find('=') != std::string_view::npos) {
            // A parameter that comes before any scheme has no challenge to belong to and is
            // dropped.
            if (!challenges.empty()) challenges.back().params.push_back(parse_auth_param(trimmed));
            continue;
        }
        challenges.push_back(Challenge{{}, auth_scheme(token)});
        // The first parameter shares a piece with the scheme name, as no comma stands between
        // them.
        if (!rest.empty()) challenges.back().params.push_back(parse_auth_param(rest));
    }
}

// User a and password b are joined as a:b and give "Basic YTpi".
std::string basic_credentials(std::string_view user, std::string_view password) {
    return fmt::format("Basic {}", base64::encode(fmt::format("{}:{}", user, password)));
}

// Gives nothing for a name other than sha-256 or md5, in any ASCII case. digest_credentials relies
// on this to refuse algorithms it can't compute, such as MD5-sess.
std::optional<std::string> digest_hex(std::string_view algorithm, std::string_view text) {
    const auto name = ascii_lowercase(algorithm);
    if (name == "sha-256") {
        const auto digest = Sha256::digest(text);
        return to_hex(digest);
    }
    if (name == "md5") {
        const auto digest = Md5::digest(text);
        return to_hex(digest);
    }
    return std::nullopt;
}

std::optional<std::string> digest_credentials(const Challenge& challenge, std::string_view method, std::string_view uri,
                                              std::string_view user, std::string_view password) {
    const auto realm = challenge.param("realm");
    const auto nonce = challenge.param("nonce");
    if (!realm || !nonce) return std::nullopt;
    // A challenge that names no algorithm is answered with MD5, and the answer then states
    // algorithm=MD5 as well.
    const auto algorithm = challenge.param("algorithm").value_or("MD5");
    const auto ha1 = digest_hex(algorithm, fmt::format("{}:{}:{}", user, *realm, password));
    const auto ha2 = digest_hex(algorithm, fmt::format("{}:{}", method, uri));
    // Once both hashes exist the algorithm is known to be supported, which is why the later
    // digest_hex results are dereferenced without a test.
    if (!ha1 || !ha2) return std::nullopt;
    auto value = fmt::format(R"(Digest username="{}", realm="{}", nonce="{}", uri="{}", algorithm={})", user, *realm,
                             *nonce, uri, algorithm);
    if (offers_auth_qop(challenge.param("qop"))) {
        // The count stays at one because each call makes a new cnonce. The same nc and cnonce must
        // go into both the hash and the header, or the server computes another response.
        const std::string nc = "00000001";
        const auto cnonce = next_cnonce();
        const auto response = digest_hex(algorithm, fmt::format("{}:{}:{}:{}:auth:{}", *ha1, *nonce, nc, cnonce, *ha2));
        fmt::format_to(std::back_inserter(value), R"(, response="{}", qop=auth, nc={}, cnonce="{}")", *response, nc, cnonce);
    } else {
        // Without an auth qop the response covers only the two hashes and the nonce, and the
        // header carries no nc or cnonce.
        fmt::format_to(std::back_inserter(value), R"(, response="{}")", *digest_hex(algorithm, fmt::format("{}:{}:{}", *ha1, *nonce, *ha2)));
    }
    // The server expects its opaque value back unchanged, and only if it sent one.
    if (const auto opaque = challenge.param("opaque")) fmt::format_to(std::back_inserter(value), R"(, opaque="{}")", *opaque);
    return value;
}

// A missing realm is a key of its own: it matches only an entry that also has none. The credential
// is copied out under the lock.
std::optional<Credential> CredentialStore::find(std::string_view origin, const std::optional<std::string>& realm) const {
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_entries)
        if (entry.origin == origin && entry.realm == realm) return entry.credential;
    return std::nullopt;
}

void CredentialStore::remember(Entry entry) {
    std::lock_guard lock(m_mutex);
    // Removing the old entry first leaves at most one for each pair of origin and realm, so find()
    // can't return an outdated one.
    std::erase_if(m_entries, [&](const Entry& old) { return old.origin == entry.origin && old.realm == entry.realm; });
    m_entries.push_back(std::move(entry));
}

}  // namespace kuv::http
