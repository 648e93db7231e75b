// A certificate authority made with openssl at run time and a certificate for
// 127.0.0.1 that it signed, kept in a temporary folder for the object's life;
// and the way to make clients trust it without turning verification off.
#pragma once

#include <kuv/part-http/transfer_registry.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <filesystem>

namespace kuv::http::testing {

class TestAuthority {
public:
    TestAuthority();

    // False when openssl could not make the files.
    bool is_made() const noexcept { return m_made; }
    std::filesystem::path ca_file() const { return m_dir.path() / "ca.pem"; }
    std::filesystem::path server_certificate() const { return m_dir.path() / "server.pem"; }
    std::filesystem::path server_key() const { return m_dir.path() / "server.key"; }

private:
    kuv::testing::TempDir m_dir;
    bool m_made = false;
};

// From now on every client of the registry that makes its own transport
// makes a libcurl transport trusting the authority's CA file in place of the
// system's (certificates are still verified). The authority must outlive
// those clients' transfers.
void trust_authority(TransferRegistry& registry, const TestAuthority& authority);

}  // namespace kuv::http::testing
