/*
 * Carries out store, clear and lookup through a table of libsecret functions passed in by the
 * caller. Each operation builds an attribute table naming the application and the account, makes
 * one blocking libsecret call with the shared schema, and turns the outcome into a KeychainError
 * or a result. Passwords travel as Base64, encoded on store and decoded on lookup. Errors from
 * GLib are freed here, so callers see plain C++ values only.
 */
#include "secret_calls.hpp"

#include "account.hpp"
#include "base64_decode.hpp"

#include <kuv/base/base64.hpp>
#include <kuv/base/utf8.hpp>
#include <kuv/base/utf8_lossy.hpp>

#include <fmt/format.h>

#include <memory>

namespace kuv::keychain::detail {
namespace {

std::unexpected<KeychainError> fail(KeychainError::Kind kind, std::string message = {}) {
    return std::unexpected(KeychainError{kind, std::move(message)});
}

// The attribute table of one call. The texts it points to live on the heap
// beside it, so moving the object leaves the table's pointers valid.
class Attributes final {
public:
    static std::expected<Attributes, KeychainError> build(const SecretLibrary& library, std::string_view account) {
        auto texts = std::make_unique<Texts>(Texts{keychain_application(), std::string(account)});
        // GLib reads the value as a C string, so a NUL would silently cut the application name
        // short.
        if (texts->application.find('\0') != std::string::npos) return fail(KeychainError::Kind::InvalidAccount);
        // No destroy functions are given: the keys are literals and the values belong to Texts, so
        // the table must free neither.
        GHashTable* table = library.hash_table_new_full(library.str_hash, library.str_equal, nullptr, nullptr);
        if (table == nullptr) return fail(KeychainError::Kind::Failed, "g_hash_table_new_full failed");
        // Both keys must match the attribute names in keychain_schema().
        library.hash_table_insert(table, const_cast<char*>("application"), texts->application.data());
        library.hash_table_insert(table, const_cast<char*>("key"), texts->account.data());
        return Attributes(library, std::move(texts), table);
    }
    // The source's table becomes null so that only one destructor releases the reference. The
    // texts stay at their heap address, even for short strings, whose characters would move with
    // the string object itself.
    Attributes(Attributes&& other) noexcept
        : m_library(other.m_library), m_texts(std::move(other.m_texts)), m_table(std::exchange(other.m_table, nullptr)) {}
    Attributes& operator=(Attributes&&) = delete;
    // The table is released here, before the member texts it points to are destroyed.
    ~Attributes() {
        if (m_table != nullptr) m_library->hash_table_unref(m_table);
    }

    GHashTable* table() const { return m_table; }
    const std::string& application() const { return m_texts->application; }

private:
    struct Texts {
        std::string application;
        std::string account;
    };
    Attributes(const SecretLibrary& library, std::unique_ptr<Texts> texts, GHashTable* table)
        : m_library(&library), m_texts(std::move(texts)), m_table(table) {}

    const SecretLibrary* m_library;
    std::unique_ptr<Texts> m_texts;
    GHashTable* m_table;
};

}  // namespace

KeychainError map_secret_error(const SecretLibrary& library, GError* error) {
    if (error == nullptr) return {KeychainError::Kind::Failed, "libsecret failed without an error"};
    // Everything needed is copied before error_free, after which the error's message is gone.
    GQuark domain = error->domain;
    int code = error->code;
    std::string message = error->message != nullptr ? utf8::lossy(error->message) : std::string();
    library.error_free(error);
    // Codes have meaning only within their domain, so the domain is compared first.
    if (domain == library.error_get_quark()) {
        if (code == SECRET_ERROR_IS_LOCKED) return {KeychainError::Kind::Locked, {}};
        if (code == SECRET_ERROR_NO_SUCH_OBJECT) return {KeychainError::Kind::NotFound, {}};
        return {KeychainError::Kind::Failed, std::move(message)};
    }
    // Every error in the D-Bus domain counts as an unreachable service, whatever its code, and its
    // message is dropped.
    if (domain == library.dbus_error_quark()) return {KeychainError::Kind::ServiceUnavailable, {}};
    return {KeychainError::Kind::Failed, std::move(message)};
}

std::expected<void, KeychainError> store(const SecretLibrary* library, std::string_view account,
                                         const Secret& secret, std::uint8_t protection) {
    // The arguments are checked before the library, so a bad account or an oversized secret is
    // reported as such even where libsecret is missing. A secret of exactly 65,536 bytes still
    // passes.
    if (!is_valid_account(account)) return fail(KeychainError::Kind::InvalidAccount);
    if (secret.size() > max_secret_bytes) return fail(KeychainError::Kind::SecretTooLarge);
    if (protection == 2 || library == nullptr) return fail(KeychainError::Kind::Unavailable);
    auto attributes = Attributes::build(*library, account);
    if (!attributes) return std::unexpected(attributes.error());
    auto label = fmt::format("{}: {}", attributes->application(), account);
    // libsecret takes a C string, while a secret may hold NUL bytes or text that is not UTF-8;
    // Base64 carries both. The largest secret, 65,536 bytes, becomes 87,384 characters.
    std::string password = base64::encode(
        std::string_view(reinterpret_cast<const char*>(secret.bytes().data()), secret.size()));
    // The account has no control character and the application no NUL, so
    // neither the label nor the Base64 text can hold one.
    GError* error = nullptr;
    // The null collection selects the default one; the later null means the call cannot be
    // cancelled.
    gboolean stored = library->password_storev_sync(keychain_schema(), attributes->table(), nullptr, label.c_str(),
                                                    password.c_str(), nullptr, &error);
    // Wiped before the result is looked at, so the encoded password is cleared on success and
    // failure alike.
    wipe_string(password);
    if (stored) return {};
    return std::unexpected(map_secret_error(*library, error));
}

std::expected<void, KeychainError> clear(const SecretLibrary* library, std::string_view account) {
    if (!is_valid_account(account)) return fail(KeychainError::Kind::InvalidAccount);
    if (library == nullptr) return fail(KeychainError::Kind::Unavailable);
    auto attributes = Attributes::build(*library, account);
    if (!attributes) return std::unexpected(attributes.error());
    GError* error = nullptr;
    if (library->password_clearv_sync(keychain_schema(), attributes->table(), nullptr, &error)) return {};
    // False without an error means that nothing matched, so this case must not reach
    // map_secret_error, which would report Failed.
    if (error == nullptr) return fail(KeychainError::Kind::NotFound);
    return std::unexpected(map_secret_error(*library, error));
}

KeychainResult lookup_now(const SecretLibrary& library, std::string_view account) {
    auto attributes = Attributes::build(library, account);
    if (!attributes) return std::unexpected(attributes.error());
    GError* error = nullptr;
    gchar* text = library.password_lookupv_sync(keychain_schema(), attributes->table(), nullptr, &error);
    if (text == nullptr) {
        // As in clear, null without an error means no matching entry.
        if (error == nullptr) return fail(KeychainError::Kind::NotFound);
        return std::unexpected(map_secret_error(library, error));
    }
    std::string_view stored(text);
    std::optional<Secret> secret;
    // The view points into libsecret's text, so decoding has to finish before password_free. An
    // empty text decodes to an empty Secret, which is a found entry and not Unreadable.
    if (utf8::is_valid(stored)) secret = decode_base64_secret(stored);
    library.password_free(text);  // libsecret clears the text before freeing it
    if (!secret) return fail(KeychainError::Kind::Unreadable);
    return std::move(*secret);
}

}  // namespace kuv::keychain::detail
