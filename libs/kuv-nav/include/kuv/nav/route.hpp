// Routes: relative paths with an optional query that name a place in the
// interface ("settings/about", "a/b?k=v"). Parsing never fails; any text
// yields a route, and bad escapes decode to U+FFFD instead of failing, so
// routes from outside (KUV_DEEPLINK, KUV_OPEN_URL, deep links) always open
// something. Ill-formed UTF-8 is repaired as ICU does, one U+FFFD per maximal
// ill-formed subpart.
//
//   auto route = kuv::Route::parse("a%2Fb/c?k=v");  // segments "a/b", "c"
//   kuv::Route::to_string(route.segments, route.query) == "a%2Fb/c?k=v"
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv {

using QueryItem = std::pair<std::string, std::string>;

struct Route {
    std::vector<std::string> segments;  // decoded, never empty strings
    std::vector<QueryItem> query;       // decoded, in text order

    static Route parse(std::string_view text);
    // The normal form: only "%", "&", "/", "=" and "?" escaped.
    static std::string to_string(const std::vector<std::string>& segments, const std::vector<QueryItem>& query);

    friend bool operator==(const Route&, const Route&) = default;
};

// Decodes %XX escapes once; ill-formed UTF-8 in the result becomes U+FFFD,
// one per maximal ill-formed subpart.
std::string percent_decode(std::string_view text);
std::string percent_encode_route_component(std::string_view text);

} // namespace kuv
