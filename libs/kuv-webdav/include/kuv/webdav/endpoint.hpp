// Endpoints: the base URL of one WebDAV server account. Every request URL is
// the endpoint's text followed by a relative path, and every href a server
// returns must stay inside it. Unsafe text (dot segments, encoded solidus,
// reverse solidus, control characters) is refused, never repaired.
//
//   auto endpoint = parse_endpoint("https://dav.example.org/remote.php/dav/files/me");
//   auto path = relative_path({"ostrel-v1", "a"}, PathKind::Collection);   // "ostrel-v1/a/"
//   request_url(endpoint->serialize(), *path);
#pragma once

#include <kuv/webdav/dav_error.hpp>
#include <kuv/part-http/percent.hpp>
#include <kuv/part-http/url.hpp>

#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace kuv::webdav {

using Endpoint = http::Url;

enum class LoopbackHttp { Refused, Allowed };
enum class PathKind { File, Collection };

// The rule the application uses: https only.
std::expected<Endpoint, DavError> parse_endpoint(std::string_view text);
// Also allows plain http when the host is exactly "127.0.0.1" or "[::1]".
std::expected<Endpoint, DavError> parse_endpoint_with(std::string_view text, LoopbackHttp loopback);

// Refuses control characters, a reverse solidus, dot segments (also encoded)
// and pieces that are not UTF-8 once decoded (`UnsafeHref`).
std::expected<void, DavError> check_reference(std::string_view text);

// Rewrites the URL's path into canonical segment encoding, or refuses it
// (`UnsafeHref`) and leaves the URL unchanged.
std::expected<void, DavError> normalize_path(http::Url& url);

// The encoded relative path of the names, ending in "/" for a collection;
// `InvalidPath` for an empty, dot or unsafe name.
std::expected<std::string, DavError> relative_path(std::span<const std::string_view> segments, PathKind kind);
std::expected<std::string, DavError> relative_path(std::initializer_list<std::string_view> segments, PathKind kind);

using http::percent_decode;

// The endpoint's text directly followed by the relative path.
std::string request_url(std::string_view endpoint_text, std::string_view relative);

// The text without its trailing "/" characters: collections compare equal with or without them.
std::string_view without_trailing_slashes(std::string_view text);

}  // namespace kuv::webdav
