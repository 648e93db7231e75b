// The test certificate authority of this test process, trusted by every
// WebDAV client the process makes (through the process-wide transfer
// registry, never by turning verification off), and the user of the servers.
#pragma once

#include <kuv/part-http/testing/test_authority.hpp>
#include <kuv/webdav/testing/dav_server.hpp>

namespace ostrel::testing {

// Made on first use and kept for the life of the process.
const kuv::http::testing::TestAuthority& trusted_authority();

inline const kuv::webdav::testing::BasicUser planner_user{"planner", "app-password-1"};

// A server over TLS with the planner user.
inline kuv::webdav::testing::DavServerOptions tls_server() {
    return {.authority = &trusted_authority(), .user = planner_user};
}

} // namespace ostrel::testing
