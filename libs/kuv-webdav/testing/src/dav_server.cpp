/*
 * Sets up a temporary folder with a collection, an optional user file and a generated server.conf,
 * then runs the chosen server on it as a child process. The configuration is written once, by the
 * constructor, with a port picked before it; that is why a stop() and start() pair brings back the
 * same address and files. While the server runs, the folder is also the channel to it: requests()
 * reads the log written there, and set_unavailable() adds or removes a flag file that Apache looks
 * for.
 */
#include <kuv/webdav/testing/dav_server.hpp>

#include <fmt/format.h>

#include <signal.h>

#include <fstream>
#include <stdexcept>

namespace kuv::webdav::testing {
namespace {

namespace fs = std::filesystem;

// Apache drops its privileges to "nobody", which must be able to write.
void open_to_everyone(const fs::path& folder) { fs::permissions(folder, fs::perms::all); }

std::string lighttpd_configuration(const fs::path& dir, int port, const DavServerOptions& options) {
    // Each option puts its modules in front, so with TLS and a user the list reads mod_auth,
    // mod_authn_file, mod_openssl, mod_webdav, mod_accesslog.
    std::string modules = "\"mod_webdav\", \"mod_accesslog\"";
    std::string extra;
    if (options.authority) {
        modules = "\"mod_openssl\", " + modules;
        extra += fmt::format("ssl.engine = \"enable\"\nssl.pemfile = \"{}\"\nssl.privkey = \"{}\"\n",
                             options.authority->server_certificate().string(),
                             options.authority->server_key().string());
    }
    if (options.user) {
        // mod_auth runs before mod_webdav only when it is listed first.
        modules = "\"mod_auth\", \"mod_authn_file\", " + modules;
        extra += fmt::format(
            "auth.backend = \"plain\"\nauth.backend.plain.userfile = \"{}/users\"\n"
            "auth.require = ( \"/dav/\" => ( \"method\" => \"basic\", \"realm\" => \"dav\", \"require\" => \"valid-user\" ) )\n",
            dir.string());
    }
    // The access log format "%m %U" gives the "METHOD /path" lines that requests() returns as they
    // are; the Apache and nginx formats must keep the same shape.
    return fmt::format(R"(server.document-root = "{0}/root"
server.bind = "127.0.0.1"
server.port = {1}
server.modules = ({2})
server.errorlog = "{0}/error.log"
accesslog.filename = "{0}/requests.log"
accesslog.format = "%m %U"
webdav.activate = "enable"
webdav.is-readonly = "disable"
mimetype.assign = ("" => "application/octet-stream")
{3})",
                       dir.string(), port, modules, extra);
}

// The rewrite condition tests the flag file at each request, so set_unavailable() works without a
// restart. "Header always" is needed because plain "Header set" leaves error answers alone, and
// the expression keeps Retry-After off other answers. Braces meant for Apache are doubled in the
// text, as fmt reads single ones as its own fields.
std::string apache_configuration(const fs::path& dir, int port, const DavServerOptions& options) {
    std::string tls;
    if (options.authority)
        tls = fmt::format("LoadModule ssl_module /usr/lib/apache2/modules/mod_ssl.so\nSSLEngine on\n"
                          "SSLCertificateFile {}\nSSLCertificateKeyFile {}\n",
                          options.authority->server_certificate().string(), options.authority->server_key().string());
    // A user replaces this line instead of adding to it: Apache treats Require lines side by side
    // as alternatives, so "all granted" left in place would let requests in without credentials.
    std::string auth = "  Require all granted\n";
    if (options.user)
        auth = fmt::format("  AuthType Basic\n  AuthName dav\n  AuthBasicProvider file\n  AuthUserFile {}/users\n"
                           "  Require valid-user\n",
                           dir.string());
    // The flag file "unavailable" turns every answer into 503 with Retry-After.
    return fmt::format(R"(ServerName 127.0.0.1
LoadModule mpm_event_module /usr/lib/apache2/modules/mod_mpm_event.so
LoadModule authz_core_module /usr/lib/apache2/modules/mod_authz_core.so
LoadModule authz_user_module /usr/lib/apache2/modules/mod_authz_user.so
LoadModule authn_core_module /usr/lib/apache2/modules/mod_authn_core.so
LoadModule authn_file_module /usr/lib/apache2/modules/mod_authn_file.so
LoadModule auth_basic_module /usr/lib/apache2/modules/mod_auth_basic.so
LoadModule dav_module /usr/lib/apache2/modules/mod_dav.so
LoadModule dav_fs_module /usr/lib/apache2/modules/mod_dav_fs.so
LoadModule rewrite_module /usr/lib/apache2/modules/mod_rewrite.so
LoadModule headers_module /usr/lib/apache2/modules/mod_headers.so
User nobody
Group nogroup
PidFile {0}/httpd.pid
ErrorLog {0}/error.log
Listen 127.0.0.1:{1}
{2}DocumentRoot {0}/root
DavLockDB {0}/DavLock
FileETag {4}
LogFormat "%m %U" requests
CustomLog {0}/requests.log requests
RewriteEngine On
RewriteCond {0}/unavailable -f
RewriteRule ^ - [R=503]
Header always set Retry-After "1" "expr=%{{REQUEST_STATUS}} == 503"
<Directory {0}/root>
  Dav On
  DavDepthInfinity On
{3}</Directory>
)",
                       dir.string(), port, tls, auth,
                       options.apache_tags == ApacheTags::Digest ? "Digest" : "MTime Size");
}

std::string nginx_configuration(const fs::path& dir, int port, const DavServerOptions& options) {
    std::string listen = fmt::format("listen 127.0.0.1:{};", port);
    if (options.authority)
        listen = fmt::format("listen 127.0.0.1:{} ssl;\n    ssl_certificate {};\n    ssl_certificate_key {};", port,
                             options.authority->server_certificate().string(),
                             options.authority->server_key().string());
    // "daemon off" and "master_process off" keep nginx a single foreground process, the one the
    // ChildProcess started. PROPFIND and OPTIONS come from the loaded dav_ext module, since
    // nginx's own dav module handles just the five methods in dav_methods. "create_full_put_path"
    // lets a PUT make missing parent folders.
    return fmt::format(R"(daemon off;
master_process off;
pid {0}/nginx.pid;
error_log {0}/error.log;
load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;
events {{ worker_connections 64; }}
http {{
  log_format requests '$request_method $uri';
  access_log {0}/requests.log requests;
  client_body_temp_path {0}/body;
  server {{
    {1}
    root {0}/root;
    dav_methods PUT DELETE MKCOL COPY MOVE;
    dav_ext_methods PROPFIND OPTIONS;
    create_full_put_path on;
  }}
}}
)",
                       dir.string(), listen);
}

// The user file: "name:password" for lighttpd's plain backend, an APR1 hash for Apache.
void write_users(const fs::path& file, ServerKind kind, const BasicUser& user) {
    std::string secret = user.password;
    if (kind == ServerKind::Apache) {
        auto hashed = kuv::testing::ChildProcess::run({"openssl", "passwd", "-apr1", user.password});
        if (hashed.status != 0) throw std::runtime_error("openssl passwd failed");
        // Keeps the first line of the output without its newline, so the entry stays one
        // "name:hash" line.
        secret = hashed.output.substr(0, hashed.output.find('\n'));
    }
    std::ofstream(file) << user.name << ':' << secret << '\n';
}

}  // namespace

std::string_view server_name(ServerKind kind) {
    switch (kind) {
    case ServerKind::Lighttpd: return "lighttpd";
    case ServerKind::Apache: return "apache";
    case ServerKind::Nginx: return "nginx";
    }
    return "?";
}

DavServer::DavServer(ServerKind kind, DavServerOptions options)
    : m_kind(kind), m_options(std::move(options)), m_port(kuv::testing::free_loopback_port()) {
    // Both checks come before anything is written or started. The configuration names the
    // authority's certificate and key by path, so those files must still exist at every later
    // start(), not just here.
    if (m_options.authority && !m_options.authority->is_made()) throw std::runtime_error("no test authority");
    if (m_options.user && kind == ServerKind::Nginx) throw std::runtime_error("nginx takes no users here");
    auto root = m_dir.path() / "root";
    fs::create_directories(root / "dav");
    // The temporary folder is opened as well as the two below it: Apache keeps its DavLock
    // database there, and has to pass through it to reach root/dav.
    open_to_everyone(m_dir.path());
    open_to_everyone(root);
    open_to_everyone(root / "dav");
    if (m_options.user) write_users(m_dir.path() / "users", kind, *m_options.user);
    // The unnamed stream is closed at the end of this statement, so the whole file is on disk
    // before start() runs the server.
    std::ofstream(m_dir.path() / "server.conf") << configuration();
    start();
}

std::string DavServer::base_url() const {
    return fmt::format("{}://127.0.0.1:{}/dav/", m_options.authority ? "https" : "http", m_port);
}

// Clearing the optional destroys the ChildProcess and lets a later start() go ahead; m_dir and
// m_port are untouched by it.
void DavServer::stop() { m_process.reset(); }

// Does nothing while a process is held. Otherwise it returns only after await_port() has
// succeeded, so a caller can send requests at once.
void DavServer::start() {
    if (m_process) return;
    m_process.emplace(kuv::testing::ChildProcess::start(command(m_dir.path() / "server.conf")));
    if (!m_process->await_port(m_port)) throw std::runtime_error(fmt::format("{} did not start", server_name(m_kind)));
}

// Reads the log from its beginning at each call, so earlier requests are returned again. A log
// that does not exist yet gives an empty list.
std::vector<std::string> DavServer::requests() const {
    std::ifstream log(m_dir.path() / "requests.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
}

void DavServer::set_unavailable(bool unavailable) {
    if (m_kind != ServerKind::Apache) throw std::runtime_error("only Apache can be made unavailable");
    // Only the file's existence counts, not its content. Clearing the flag twice is harmless, as
    // fs::remove just returns false for a missing file.
    auto flag = m_dir.path() / "unavailable";
    if (unavailable) std::ofstream(flag) << "1";
    else fs::remove(flag);
}

void DavServer::set_paused(bool paused) {
    // A negative number makes kill() signal the whole process group with that id, so the child
    // must lead its own group. SIGSTOP leaves the listening socket open, and the kernel goes on
    // completing connections from its backlog.
    if (m_process) ::kill(-m_process->pid(), paused ? SIGSTOP : SIGCONT);
}

std::string DavServer::configuration() const {
    switch (m_kind) {
    case ServerKind::Lighttpd: return lighttpd_configuration(m_dir.path(), m_port, m_options);
    case ServerKind::Apache: return apache_configuration(m_dir.path(), m_port, m_options);
    case ServerKind::Nginx: return nginx_configuration(m_dir.path(), m_port, m_options);
    }
    return {};
}

// The process started must stay in the foreground to be the one m_process holds: "-D" does that
// for lighttpd, "-X" for Apache, and nginx has it in its configuration.
std::vector<std::string> DavServer::command(const fs::path& config) const {
    switch (m_kind) {
    case ServerKind::Lighttpd: return {"lighttpd", "-D", "-f", config.string()};
    case ServerKind::Apache: return {"apache2", "-X", "-f", config.string()};
    case ServerKind::Nginx: return {"nginx", "-c", config.string(), "-p", m_dir.path().string()};
    }
    return {};
}

}  // namespace kuv::webdav::testing
