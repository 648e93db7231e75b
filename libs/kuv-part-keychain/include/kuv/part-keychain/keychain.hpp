// App passwords in the desktop keychain (the Secret Service, through
// libsecret opened at run time). Store and delete block the calling thread;
// a lookup runs on a "kuv-keychain" thread of its own and hands its result
// back through a pollable handle. Without libsecret every operation fails
// with `Unavailable` and the program goes on.
//
//   auto account = keychain_account(url, user);
//   Keychain::store(account, Secret::from_text(password), 0);
//   auto lookup = Keychain::lookup_async(account, reason);
//   ... lookup.poll(waker) ...
//
// Lookup threads are started with kuv::async::start_worker_thread (the
// workers' 2 MiB stack) and detached. gnome-keyring without a prompter dismisses
// the unlock prompt of a locked collection, and libsecret then reports the
// entry as missing; a locked keyring therefore reaches callers as NotFound, and
// Locked comes only from an explicit "is locked" error.
#pragma once

#include <kuv/async/oneshot_slot.hpp>
#include <kuv/base/once_fn.hpp>
#include <kuv/base/secret.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace kuv::keychain {

struct KeychainError {
    enum class Kind : std::uint8_t {
        InvalidAccount,      // account rule broken, or a NUL in text handed to libsecret
        EmptyReason,         // lookup reason empty or white space only
        SecretTooLarge,      // more than 65,536 bytes
        NotFound,            // no matching entry
        Unreadable,          // the stored text is not UTF-8 or not Base64
        Locked,              // the keychain is locked
        ServiceUnavailable,  // no Secret Service answered on the bus
        Unavailable,         // libsecret could not be loaded; protection 2
        Failed,              // any other failure, with its message
    };
    Kind kind = Kind::Failed;
    std::string message;  // only for Failed

    bool operator==(const KeychainError&) const = default;
};

std::string_view keychain_error_name(KeychainError::Kind kind) noexcept;

using KeychainResult = std::expected<Secret, KeychainError>;
using LookupPoll = async::SlotPoll<KeychainResult>;

// The handle of a running lookup. Dropping it lets the lookup finish; its
// secret is then wiped when the worker lets go.
class KeychainLookup final {
public:
    explicit KeychainLookup(std::shared_ptr<async::OneshotSlot<KeychainResult>> slot) : m_slot(std::move(slot)) {}
    // The result once there (taken out), `Closed` when the lookup ended without
    // one or the result was taken, else `Pending` with the waker kept.
    LookupPoll poll(const async::Waker& waker) { return m_slot->poll(waker); }

private:
    std::shared_ptr<async::OneshotSlot<KeychainResult>> m_slot;
};

constexpr std::size_t max_secret_bytes = 65'536;

class Keychain final {
public:
    // Creates the entry or replaces its password. Protection 0 and 1 store
    // alike; 2 is refused with `Unavailable`.
    static std::expected<void, KeychainError> store(std::string_view account, const Secret& secret,
                                                    std::uint8_t protection);
    // Removes the account's entries; `NotFound` when there were none.
    static std::expected<void, KeychainError> delete_entry(std::string_view account);
    // Never blocks and never fails by itself: every error arrives through the handle.
    static KeychainLookup lookup_async(std::string_view account, std::string_view reason);
    // The callback runs exactly once on the lookup thread (or on the calling
    // thread when libsecret is missing), or is dropped uncalled when the
    // thread cannot be started.
    static void lookup(std::string account, std::string reason, OnceFn<void(KeychainResult)> callback);
};

// "planner-" and the SHA-256 of the URL, one NUL byte and the user name, in hex.
// Two servers share a name only when a NUL moves across the join, which
// needs a NUL in the URL: a parsed endpoint never holds one.
std::string keychain_account(std::string_view server_url, std::string_view user);

// `KUV_APP_ID` when set, valid and not empty; else the built-in identifier.
std::string keychain_application();

}  // namespace kuv::keychain
