/*
 * Makes one certificate authority on the first call and registers it with the shared transfer
 * registry; later calls return the same object, and a failed creation throws.
 */
#include "trusted_authority.hpp"

#include <kuv/part-http/transfer_registry.hpp>

#include <stdexcept>

namespace ostrel::testing {

const kuv::http::testing::TestAuthority& trusted_authority() {
    static const kuv::http::testing::TestAuthority authority;
    static const bool trusted = [] {
        if (!authority.is_made()) throw std::runtime_error("openssl could not make the test authority");
        kuv::http::testing::trust_authority(*kuv::http::TransferRegistry::shared(), authority);
        return true;
    }();
    (void)trusted;
    return authority;
}

} // namespace ostrel::testing
