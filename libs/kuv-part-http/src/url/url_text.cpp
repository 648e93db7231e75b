#include <kuv/part-http/url.hpp>

#include <fmt/format.h>

#include <arpa/inet.h>

namespace kuv::http {

std::string Url::serialize() const {
    if (opaque) return fmt::format("{}:{}", scheme, path);
    std::string text = fmt::format("{}://", scheme);
    if (!username.empty() || password) {
        text += username;
        if (password) fmt::format_to(std::back_inserter(text), ":{}", *password);
        text += '@';
    }
    text += host;
    if (port) fmt::format_to(std::back_inserter(text), ":{}", *port);
    text += path;
    if (query) fmt::format_to(std::back_inserter(text), "?{}", *query);
    if (fragment) fmt::format_to(std::back_inserter(text), "#{}", *fragment);
    return text;
}

std::string Url::origin() const {
    if (opaque) return "null";
    return port ? fmt::format("{}://{}:{}", scheme, host, *port) : fmt::format("{}://{}", scheme, host);
}

std::string_view Url::bare_host() const {
    std::string_view bare = host;
    if (bare.starts_with('[')) bare = bare.substr(1, bare.size() - 2);
    return bare;
}

bool Url::is_loopback() const {
    std::string_view name = bare_host();
    while (name.ends_with('.')) name.remove_suffix(1);
    if (name == "localhost") return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, std::string(name).c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, std::string(name).c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace kuv::http
