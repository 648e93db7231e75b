/*
 * Turns the XML body of a WebDAV multistatus answer into resources with their properties and an
 * optional sync token. MultiStatus::parse checks size and encoding, has read_xml build the tree,
 * and then reads each response element through read_response, read_propstat and read_property.
 * Each href is resolved against the request URL and must stay under the endpoint. The first error
 * ends the whole parse, so a caller gets a complete result or none.
 */
#include <kuv/webdav/dav_error.hpp>
#include <kuv/webdav/endpoint.hpp>
#include <kuv/webdav/multistatus.hpp>

#include "multistatus/xml_reader.hpp"

#include <kuv/base/utf8.hpp>

#include <string.h>

#include <unordered_set>
#include <vector>

namespace kuv::webdav {
namespace {

using detail::XmlTree;

// Helpers hand errors up in this type; nothing is skipped or repaired on the way.
template <class T>
using Parsed = std::expected<T, DavError>;

std::unexpected<DavError> xml_error() { return std::unexpected(DavError(dav_error::Xml{})); }
std::unexpected<DavError> limit_error() { return std::unexpected(DavError(dav_error::Limit{})); }

// A string_view must not be built from a null pointer, so null becomes an empty view. The view is
// valid only while the tree is.
std::string_view as_view(const xmlChar* text) {
    return text == nullptr ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(text));
}

// Compares the namespace URI and not the prefix, so "D:href" and an unprefixed "href" both match
// when they are bound to the same namespace.
bool is_dav(xmlNodePtr node, std::string_view local) {
    return node->type == XML_ELEMENT_NODE && node->ns != nullptr && as_view(node->ns->href) == dav_namespace &&
           as_view(node->name) == local;
}

PropertyName name_of(xmlNodePtr element) {
    return PropertyName{element->ns != nullptr ? std::string(as_view(element->ns->href)) : std::string(),
                        std::string(as_view(element->name))};
}

// Looks at direct children only and keeps document order.
std::vector<xmlNodePtr> dav_children(xmlNodePtr element, std::string_view local) {
    std::vector<xmlNodePtr> found;
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next)
        if (is_dav(child, local)) found.push_back(child);
    return found;
}

// The text of the element's first child when that child is a text node.
std::optional<std::string_view> first_text(xmlNodePtr element) {
    // An empty element has no text node, so it gives nothing rather than an empty string; the same
    // holds when a comment or element comes first.
    xmlNodePtr first = element->children;
    if (first == nullptr || first->type != XML_TEXT_NODE) return std::nullopt;
    return as_view(first->content);
}

void collect_text(xmlNodePtr node, std::string& out) {
    // Iterative walk: depth is already bounded, but no recursion is needed.
    std::vector<xmlNodePtr> stack{node};
    while (!stack.empty()) {
        xmlNodePtr current = stack.back();
        stack.pop_back();
        if (current->type == XML_TEXT_NODE) out += as_view(current->content);
        std::vector<xmlNodePtr> children;
        for (xmlNodePtr child = current->children; child != nullptr; child = child->next) children.push_back(child);
        // The children go on in reverse so that the first is popped next, which keeps the text in
        // document order.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

// Counts the root as depth 1 and includes text and comment nodes. The check inside read_xml counts
// elements alone, so text in an element at the deepest allowed level is caught here.
bool deeper_than(xmlNodePtr root, std::uint64_t max_depth) {
    std::vector<std::pair<xmlNodePtr, std::uint64_t>> stack{{root, 1}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > max_depth) return true;
        for (xmlNodePtr child = node->children; child != nullptr; child = child->next) stack.emplace_back(child, depth + 1);
    }
    return false;
}

Property read_property(const XmlTree& tree, xmlNodePtr element) {
    // The xml field takes the element's original source text, not a new serialization of the tree.
    Property property{.name = name_of(element), .text = {}, .children = {}, .xml = std::string(tree.source(element))};
    collect_text(element, property.text);
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE) property.children.push_back(name_of(child));
    return property;
}

// Missing and repeated elements are both errors, so callers never have to choose between two
// candidates.
Parsed<xmlNodePtr> unique_dav_child(xmlNodePtr element, std::string_view local) {
    auto found = dav_children(element, local);
    if (found.size() != 1) return xml_error();
    return found.front();
}

Parsed<std::uint16_t> status_of(xmlNodePtr status_element) {
    // Missing text becomes an empty line, which parse_status_line rejects.
    return parse_status_line(first_text(status_element).value_or(std::string_view{}));
}

// Needs exactly one status and one prop element. An empty prop is accepted and gives an empty
// property list.
Parsed<PropertyStatus> read_propstat(const XmlTree& tree, xmlNodePtr propstat) {
    auto status_element = unique_dav_child(propstat, "status");
    if (!status_element) return std::unexpected(status_element.error());
    auto text = first_text(*status_element);
    if (!text) return xml_error();
    auto status = parse_status_line(*text);
    if (!status) return std::unexpected(status.error());
    auto prop = unique_dav_child(propstat, "prop");
    if (!prop) return std::unexpected(prop.error());
    PropertyStatus result{.status = *status, .properties = {}};
    for (xmlNodePtr child = (*prop)->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE) result.properties.push_back(read_property(tree, child));
    return result;
}

Parsed<Resource> read_response(const XmlTree& tree, xmlNodePtr response, const http::Url& endpoint,
                               std::string_view request_url) {
    auto href_element = unique_dav_child(response, "href");
    if (!href_element) return std::unexpected(href_element.error());
    auto href_text = first_text(*href_element);
    if (!href_text) return xml_error();
    // Whitespace around the href, such as a line break from indented XML, is not part of the
    // reference and would fail the control character check.
    auto href = resolve_href(endpoint, request_url, utf8::trim(*href_text));
    if (!href) return std::unexpected(href.error());
    Resource resource{.href = std::move(*href), .status = std::nullopt, .properties = {}};

    auto own_status = dav_children(response, "status");
    if (own_status.size() > 1) return xml_error();
    if (own_status.size() == 1) {
        auto status = status_of(own_status.front());
        if (!status) return std::unexpected(status.error());
        resource.status = *status;
    }
    for (xmlNodePtr propstat : dav_children(response, "propstat")) {
        auto read = read_propstat(tree, propstat);
        if (!read) return std::unexpected(read.error());
        resource.properties.push_back(std::move(*read));
    }
    // A response carries either its own status or propstat elements. The two sides are equal
    // exactly when both or neither are there, and both cases are errors.
    if (resource.status.has_value() == !resource.properties.empty()) return xml_error();
    return resource;
}

}  // namespace

// Reads the first two words and ignores the rest: "HTTP/1.1 200 OK" gives 200, and the reason
// phrase may be missing.
Parsed<std::uint16_t> parse_status_line(std::string_view text) {
    std::vector<std::string_view> pieces;
    constexpr std::string_view ascii_space = " \t\n\f\r";
    for (std::size_t at = 0; at < text.size();) {
        auto begin = text.find_first_not_of(ascii_space, at);
        if (begin == std::string_view::npos) break;
        auto end = text.find_first_of(ascii_space, begin);
        // When no space follows, end is npos and the large count is cut by substr to what is left
        // of the text.
        pieces.push_back(text.substr(begin, end - begin));
        if (pieces.size() == 2 || end == std::string_view::npos) break;
        at = end;
    }
    if (pieces.size() < 2) return xml_error();
    auto protocol = pieces[0];
    if (protocol != "HTTP/1.0" && protocol != "HTTP/1.1" && protocol != "HTTP/2.0" && protocol != "HTTP/2")
        return xml_error();
    auto code = pieces[1];
    // Exactly three digits keep the value at 999 or below, so it fits 16 bits before the range
    // check.
    if (code.size() != 3) return xml_error();
    std::uint16_t value = 0;
    for (char c : code) {
        if (c < '0' || c > '9') return xml_error();
        value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
    }
    if (value < 100 || value > 599) return xml_error();
    return value;
}

// Returns the absolute, normalized URL of an href, or UnsafeHref. The endpoint's path must already
// be normalized and end in "/", as parse_endpoint leaves it, because it is compared as text.
Parsed<std::string> resolve_href(const http::Url& endpoint, std::string_view request_url, std::string_view href) {
    auto unsafe = [] { return std::unexpected(DavError(dav_error::UnsafeHref{})); };
    // Has to look at the raw href: resolving would remove ".." segments and leave no trace of
    // them.
    if (!check_reference(href)) return unsafe();
    auto base = http::Url::parse(request_url);
    if (!base) return unsafe();
    auto resolved = base->resolve(href);
    if (!resolved || !normalize_path(*resolved)) return unsafe();
    // An absolute href or one starting with "//" can name another server, so scheme, host and port
    // must equal the endpoint's.
    if (resolved->opaque || resolved->origin() != endpoint.origin()) return unsafe();
    if (!resolved->username.empty() || resolved->password || resolved->query || resolved->fragment) return unsafe();
    std::string_view endpoint_path = endpoint.path;
    std::string_view trimmed = endpoint_path;
    while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
    // For the endpoint path "/dav/" this accepts "/dav/x" and the collection itself written as
    // "/dav", but not "/davx".
    if (!resolved->path.starts_with(endpoint_path) && resolved->path != trimmed) return unsafe();
    return resolved->serialize();
}

Parsed<MultiStatus> MultiStatus::parse(std::span<const std::uint8_t> body, const http::Url& endpoint,
                                       std::string_view request_url, const MultiStatusLimits& limits) {
    // The size is checked before the body is scanned or a tree is built.
    if (body.size() > limits.max_bytes) return limit_error();
    std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    // read_xml parses the text as UTF-8 and uses byte positions in it to cut out element sources,
    // so invalid text must not reach it.
    if (!utf8::is_valid(text)) return xml_error();
    auto tree = detail::read_xml(text, limits.max_nodes, limits.max_depth);
    if (!tree) return tree.error() == detail::XmlReadError::Limit ? limit_error() : xml_error();
    xmlNodePtr root = tree->root();
    if (root == nullptr || !is_dav(root, "multistatus")) return xml_error();
    if (deeper_than(root, limits.max_depth)) return limit_error();

    MultiStatus result;
    std::unordered_set<std::string> seen;
    for (xmlNodePtr response : dav_children(root, "response")) {
        // Checked before the next response is read: exactly max_responses are accepted, and one
        // more is an error.
        if (result.resources.size() >= limits.max_responses) return limit_error();
        auto resource = read_response(*tree, response, endpoint, request_url);
        if (!resource) return std::unexpected(resource.error());
        // The hrefs are already normalized, so two spellings of the same URL count as a duplicate.
        if (!seen.insert(resource->href).second) return xml_error();
        result.resources.push_back(std::move(*resource));
    }
    auto tokens = dav_children(root, "sync-token");
    if (!tokens.empty()) {
        // An empty sync-token element has no text node and leaves the token unset.
        if (auto token = first_text(tokens.front())) result.sync_token = std::string(*token);
    }
    return result;
}

}  // namespace kuv::webdav
