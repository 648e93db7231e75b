// A parsed 207 Multi-Status body: one `Resource` per DAV:response, each with
// its own status or its property statuses. Only DAV:resourcetype and
// DAV:getetag are ever interpreted; every other property is kept as read.
//
//   auto parsed = MultiStatus::parse(body, endpoint, request_url, limits);
//   for (const auto& resource : parsed->resources)
//       if (resource.is_collection()) ...
#pragma once

#include <kuv/part-http/url.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::webdav {

class DavError;

struct PropertyName {
    std::string namespace_uri;  // empty when the element has none
    std::string local;
    bool operator==(const PropertyName&) const = default;
};

struct Property {
    PropertyName name;
    std::string text;                    // every text node inside, in document order, untrimmed
    std::vector<PropertyName> children;  // direct element children only
    std::string xml;                     // the element's exact source text
    bool operator==(const Property&) const = default;
};

struct PropertyStatus {
    std::uint16_t status = 0;
    std::vector<Property> properties;
    bool operator==(const PropertyStatus&) const = default;
};

struct Resource {
    std::string href;  // resolved absolute URL, unique within its multistatus
    // Exactly one of the two: an own status with no properties, or properties.
    std::optional<std::uint16_t> status;
    std::vector<PropertyStatus> properties;

    // Whether the first DAV:resourcetype of a 2xx propstat has a DAV:collection child.
    bool is_collection() const;
    // The first DAV:getetag of a 2xx propstat, trimmed of white space.
    std::optional<std::string_view> etag() const;

    bool operator==(const Resource&) const = default;
};

struct MultiStatusLimits {
    std::uint64_t max_bytes = 8'388'608;
    std::uint64_t max_depth = 64;       // ancestors of any node, the document node included
    std::uint64_t max_responses = 10'000;
    std::uint32_t max_nodes = 400'000;  // nodes the XML reader may create
};

struct MultiStatus {
    std::vector<Resource> resources;
    std::optional<std::string> sync_token;

    // Reads a 207 body strictly: `Limit`, `Xml` or `UnsafeHref` on failure.
    static std::expected<MultiStatus, DavError> parse(std::span<const std::uint8_t> body, const http::Url& endpoint,
                                                      std::string_view request_url, const MultiStatusLimits& limits);

    bool operator==(const MultiStatus&) const = default;
};

// The code of a DAV:status text ("HTTP/1.1 200 OK"), or `Xml`.
std::expected<std::uint16_t, DavError> parse_status_line(std::string_view text);

// Resolves a trimmed href against the request URL; it must stay inside the endpoint.
std::expected<std::string, DavError> resolve_href(const http::Url& endpoint, std::string_view request_url,
                                                  std::string_view href);

}  // namespace kuv::webdav
