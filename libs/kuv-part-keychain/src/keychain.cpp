/*
 * Connects the public keychain calls to the operations in secret_calls, handing them the
 * process-wide libsecret table. Store and delete run on the calling thread, while a lookup moves
 * its account and callback to a detached worker. The pollable form is built on the callback form:
 * its callback fills a oneshot slot that the returned handle reads.
 */
#include <kuv/part-keychain/keychain.hpp>

#include "account.hpp"
#include "secret_calls.hpp"
#include "secret_library.hpp"

#include <kuv/async/worker_thread.hpp>

#include <array>
#include <cstdio>

namespace kuv::keychain {

std::string_view keychain_error_name(KeychainError::Kind kind) noexcept {
    // The order must follow KeychainError::Kind, whose value is the index. A value outside the
    // enum would make at() throw, which ends the program because the function is noexcept.
    static constexpr std::array<std::string_view, 9> names = {
        "InvalidAccount", "EmptyReason",        "SecretTooLarge", "NotFound", "Unreadable",
        "Locked",         "ServiceUnavailable", "Unavailable",    "Failed"};
    return names.at(static_cast<std::size_t>(kind));
}

std::expected<void, KeychainError> Keychain::store(std::string_view account, const Secret& secret,
                                                   std::uint8_t protection) {
    return detail::store(detail::secret_library(), account, secret, protection);
}

std::expected<void, KeychainError> Keychain::delete_entry(std::string_view account) {
    return detail::clear(detail::secret_library(), account);
}

void Keychain::lookup(std::string account, std::string reason, OnceFn<void(KeychainResult)> callback) {
    const detail::SecretLibrary* library = detail::secret_library();
    if (library == nullptr) {
        std::move(callback)(std::unexpected(KeychainError{KeychainError::Kind::Unavailable, {}}));
        return;
    }
    // The reason was checked by the caller; libsecret is given no prompt text.
    (void)reason;
    // The thread may outlive the caller, so it owns the account and the callback; the library
    // table can be held by plain pointer because it is never freed.
    auto started = async::start_worker_thread(
        "kuv-keychain", [library, account = std::move(account), callback = std::move(callback)]() mutable {
            std::move(callback)(detail::lookup_now(*library, account));
        });
    if (!started)
        std::fprintf(stderr, "kuv-part-keychain: could not start the lookup thread: %s\n",
                     started.error().message().c_str());
}

KeychainLookup Keychain::lookup_async(std::string_view account, std::string_view reason) {
    auto [slot, completer] = async::make_oneshot<KeychainResult>();
    // The handle is made first, so errors found below are already in the slot when the caller
    // polls for the first time.
    KeychainLookup handle(slot);
    if (!detail::is_valid_account(account)) {
        std::move(completer)(std::unexpected(KeychainError{KeychainError::Kind::InvalidAccount, {}}));
    } else if (detail::is_blank(reason)) {
        std::move(completer)(std::unexpected(KeychainError{KeychainError::Kind::EmptyReason, {}}));
    } else {
        // Both views are copied into strings, as the caller's text may be gone before the worker
        // reads it. If the thread cannot start, the completer is dropped with the callback and the
        // handle reports `Closed`.
        lookup(std::string(account), std::string(reason),
               [completer = std::move(completer)](KeychainResult result) mutable {
                   std::move(completer)(std::move(result));
               });
    }
    return handle;
}

}  // namespace kuv::keychain
