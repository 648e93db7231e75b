// The keychain operations over a given library table, so that they can also
// run against a table that failed to load.
#pragma once

#include <kuv/part-keychain/keychain.hpp>

#include "secret_library.hpp"

namespace kuv::keychain::detail {

std::expected<void, KeychainError> store(const SecretLibrary* library, std::string_view account,
                                         const Secret& secret, std::uint8_t protection);
std::expected<void, KeychainError> clear(const SecretLibrary* library, std::string_view account);
// Copies what it needs from the error and frees it; null means "failed
// without an error".
KeychainError map_secret_error(const SecretLibrary& library, GError* error);

// Blocks; runs on the lookup thread.
KeychainResult lookup_now(const SecretLibrary& library, std::string_view account);

}  // namespace kuv::keychain::detail
