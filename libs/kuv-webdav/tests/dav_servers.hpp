// Real WebDAV servers for the peer tests, each on a free loopback port in a
// temporary directory with its own configuration: lighttpd (mod_webdav),
// Apache (mod_dav_fs, FileETag Digest) and nginx (dav and dav_ext), and a
// blocking exchange over the libcurl transport to talk to them.
//
// Stock Apache serves a weak entity tag while a file's modification time lies
// within the last second, so a read right after a write may need a second read
// for a strong tag. nginx ignores "If-None-Match: *" and a stale "If-Match"
// (it keeps "Overwrite: F" and answers a MOVE with 204): the connection test
// must refuse it. lighttpd needs a catch-all mimetype.assign so that files
// without an extension get entity tags.
#pragma once

#include <kuv/part-http/curl_transport.hpp>
#include <kuv/testing/child_process.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <condition_variable>
#include <fmt/format.h>
#include <fstream>
#include <mutex>

namespace kuv::webdav::testing {

enum class ServerKind { Lighttpd, Apache, Nginx };

inline std::string_view server_name(ServerKind kind) {
    switch (kind) {
    case ServerKind::Lighttpd: return "lighttpd";
    case ServerKind::Apache: return "apache";
    case ServerKind::Nginx: return "nginx";
    }
    return "?";
}

using kuv::testing::free_loopback_port;

struct Reply {
    std::uint16_t status = 0;
    http::Headers headers;
    std::string body;
    std::optional<std::string> header(std::string_view name) const { return http::header_value(headers, name); }
};

// Sends one request and waits for the whole answer.
inline std::optional<Reply> exchange(http::Transport& transport, std::string method, std::string url,
                                     http::Headers headers = {}, std::string body = {}) {
    struct State {
        std::mutex mutex;
        std::condition_variable done_signal;
        Reply reply;
        bool done = false;
        bool failed = false;
        std::shared_ptr<http::TransferHandle> handle;
    };
    auto state = std::make_shared<State>();
    http::PreparedRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    if (!body.empty())
        request.body = http::prepared::SharedBytes{std::make_shared<const http::Bytes>(body.begin(), body.end())};
    request.connect_timeout = std::chrono::seconds(10);
    auto sink = std::make_shared<const std::function<void(http::TransportEvent)>>([state](http::TransportEvent event) {
        std::shared_ptr<http::TransferHandle> grant;
        {
            std::lock_guard lock(state->mutex);
            if (auto* head = std::get_if<http::event::Head>(&event)) {
                state->reply.status = head->status;
                state->reply.headers = head->headers;
                grant = state->handle;
            } else if (auto* chunk = std::get_if<http::event::Chunk>(&event)) {
                state->reply.body.append(chunk->bytes.begin(), chunk->bytes.end());
                grant = state->handle;
            } else if (std::holds_alternative<http::event::End>(event) ||
                       std::holds_alternative<http::event::Failed>(event)) {
                state->failed = std::holds_alternative<http::event::Failed>(event);
                state->done = true;
                state->done_signal.notify_all();
            }
        }
        if (grant) grant->grant(1);
    });
    auto handle = transport.start(std::move(request), sink);
    {
        std::unique_lock lock(state->mutex);
        state->handle = handle;
    }
    handle->grant(1);
    std::unique_lock lock(state->mutex);
    if (!state->done_signal.wait_for(lock, std::chrono::seconds(30), [&] { return state->done; })) return std::nullopt;
    if (state->failed) return std::nullopt;
    return state->reply;
}

class DavServer {
public:
    explicit DavServer(ServerKind kind) : m_kind(kind), m_port(free_loopback_port()) {
        auto root = m_dir.path() / "root";
        std::filesystem::create_directories(root / "dav");
        // Apache drops its privileges to "nobody", which must be able to write.
        std::filesystem::permissions(m_dir.path(), std::filesystem::perms::all);
        std::filesystem::permissions(root, std::filesystem::perms::all);
        std::filesystem::permissions(root / "dav", std::filesystem::perms::all);
        auto config = m_dir.path() / "server.conf";
        std::ofstream(config) << configuration();
        m_process.emplace(kuv::testing::ChildProcess::start(command(config)));
        wait_until_listening();
    }

    ServerKind kind() const { return m_kind; }
    std::string base_url() const { return fmt::format("http://127.0.0.1:{}/dav/", m_port); }

private:
    std::string configuration() const {
        auto dir = m_dir.path().string();
        switch (m_kind) {
        case ServerKind::Lighttpd:
            return fmt::format(R"(server.document-root = "{0}/root"
server.bind = "127.0.0.1"
server.port = {1}
server.modules = ("mod_webdav")
server.errorlog = "{0}/error.log"
webdav.activate = "enable"
webdav.is-readonly = "disable"
mimetype.assign = ("" => "application/octet-stream")
)",
                               dir, m_port);
        case ServerKind::Apache:
            return fmt::format(R"(ServerName 127.0.0.1
LoadModule mpm_event_module /usr/lib/apache2/modules/mod_mpm_event.so
LoadModule authz_core_module /usr/lib/apache2/modules/mod_authz_core.so
LoadModule dav_module /usr/lib/apache2/modules/mod_dav.so
LoadModule dav_fs_module /usr/lib/apache2/modules/mod_dav_fs.so
User nobody
Group nogroup
PidFile {0}/httpd.pid
ErrorLog {0}/error.log
Listen 127.0.0.1:{1}
DocumentRoot {0}/root
DavLockDB {0}/DavLock
FileETag Digest
<Directory {0}/root>
  Dav On
  Require all granted
</Directory>
)",
                               dir, m_port);
        case ServerKind::Nginx:
            return fmt::format(R"(daemon off;
master_process off;
pid {0}/nginx.pid;
error_log {0}/error.log;
load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;
events {{ worker_connections 64; }}
http {{
  access_log off;
  client_body_temp_path {0}/body;
  server {{
    listen 127.0.0.1:{1};
    root {0}/root;
    dav_methods PUT DELETE MKCOL COPY MOVE;
    dav_ext_methods PROPFIND OPTIONS;
    create_full_put_path on;
  }}
}}
)",
                               dir, m_port);
        }
        return {};
    }

    std::vector<std::string> command(const std::filesystem::path& config) const {
        switch (m_kind) {
        case ServerKind::Lighttpd: return {"lighttpd", "-D", "-f", config.string()};
        case ServerKind::Apache: return {"apache2", "-X", "-f", config.string()};
        case ServerKind::Nginx: return {"nginx", "-c", config.string(), "-p", m_dir.path().string()};
        }
        return {};
    }

    void wait_until_listening() {
        if (!m_process->await_port(m_port)) throw std::runtime_error(fmt::format("{} did not start", server_name(m_kind)));
    }

    ServerKind m_kind;
    kuv::testing::TempDir m_dir;
    int m_port;
    std::optional<kuv::testing::ChildProcess> m_process;
};

}  // namespace kuv::webdav::testing
