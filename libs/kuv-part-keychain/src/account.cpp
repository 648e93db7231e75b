/*
 * Derives the account name from a server URL and user, and holds the text checks the keychain
 * operations run before they reach libsecret. Both checks work on decoded Unicode text rather than
 * on single bytes.
 */
#include <kuv/part-keychain/keychain.hpp>

#include "account.hpp"

#include <kuv/base/app_dirs.hpp>
#include <kuv/base/utf8.hpp>
#include <kuv/part-http/hex.hpp>
#include <kuv/part-http/sha256.hpp>

namespace kuv::keychain {

std::string keychain_account(std::string_view server_url, std::string_view user) {
    http::Sha256 hasher;
    hasher.update(server_url);
    // The NUL marks the join: without it "ab" with "c" and "a" with "bc" would hash alike.
    hasher.update(std::string_view("\0", 1));
    hasher.update(user);
    auto digest = std::move(hasher).finalize();
    return "planner-" + http::to_hex(digest);
}

std::string keychain_application() { return raw_app_id(); }

namespace detail {

bool is_valid_account(std::string_view account) {
    // The limit counts bytes, not characters. The UTF-8 check must come first, because the loop
    // below uses each decoded result without testing it.
    if (account.empty() || account.size() > 128 || !utf8::is_valid(account)) return false;
    for (std::size_t offset = 0; offset < account.size();) {
        auto decoded = utf8::decode(account, offset);
        char32_t c = decoded->code_point;
        // Code points are compared because single bytes would mislead: "À" is C3 80 in UTF-8, and
        // its second byte falls in the 7F–9F range.
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return false;
        offset += decoded->length;
    }
    return true;
}

bool is_blank(std::string_view reason) {
    if (!utf8::is_valid(reason)) return false;
    return utf8::trim(reason).empty();
}

}  // namespace detail
}  // namespace kuv::keychain
