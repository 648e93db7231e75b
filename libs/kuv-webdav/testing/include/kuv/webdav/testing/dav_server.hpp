// Real WebDAV servers for the peer tests, each on a free loopback port in a
// temporary directory with its own configuration: lighttpd (mod_webdav),
// Apache (mod_dav_fs, FileETag Digest, or the common MTime Size) and nginx
// (dav and dav_ext), each logging the requests it answers. Plain
// http by default; over TLS with a certificate of a test authority, with
// Basic authentication, when the options ask for it.
//
//   http::testing::TestAuthority authority;
//   DavServer server(ServerKind::Lighttpd, {.authority = &authority});
//   server.base_url();   // "https://127.0.0.1:40123/dav/"
//   server.stop();  ...  server.start();   // same port, same files
#pragma once

#include <kuv/part-http/testing/test_authority.hpp>
#include <kuv/testing/child_process.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::webdav::testing {

enum class ServerKind { Lighttpd, Apache, Nginx };

std::string_view server_name(ServerKind kind);

struct BasicUser {
    std::string name;
    std::string password;
};

// How Apache makes entity tags: from the content, or from the time and size
// of the last change, which it tags weakly within a second of that change.
enum class ApacheTags { Digest, MTimeSize };

struct DavServerOptions {
    // TLS with the authority's certificate for 127.0.0.1; plain http without one.
    const http::testing::TestAuthority* authority = nullptr;
    // Requests without these credentials are answered 401 (lighttpd and Apache).
    std::optional<BasicUser> user;
    ApacheTags apache_tags = ApacheTags::Digest;
};

class DavServer {
public:
    explicit DavServer(ServerKind kind, DavServerOptions options = {});

    ServerKind kind() const { return m_kind; }
    // The WebDAV collection "dav/" of the server, ending in "/".
    std::string base_url() const;
    // The folder the collection's files are in.
    std::filesystem::path collection_folder() const { return m_dir.path() / "root" / "dav"; }

    // Stops the server; its files stay.
    void stop();
    // Starts it again on the same port with the same files.
    void start();

    // The requests answered so far, oldest first, as "METHOD /path" with the
    // path percent-decoded. lighttpd writes its log only when it stops.
    std::vector<std::string> requests() const;

    // While set, Apache answers every request with 503 and "Retry-After: 1".
    void set_unavailable(bool unavailable);
    // While set, the server's processes are stopped: connections are still
    // taken, but nothing is answered, so a request stays in flight.
    void set_paused(bool paused);

private:
    std::string configuration() const;
    std::vector<std::string> command(const std::filesystem::path& config) const;

    ServerKind m_kind;
    DavServerOptions m_options;
    kuv::testing::TempDir m_dir;
    int m_port;
    std::optional<kuv::testing::ChildProcess> m_process;
};

}  // namespace kuv::webdav::testing
