/*
 * Keeps the ETag and Last-Modified values of a response for later use and decides which survive
 * the next response. Values pass one filter, which trims them and refuses those that are empty,
 * too long or contain control characters; a refused header is treated like a missing one.
 */
#include <kuv/part-http/validators.hpp>

#include <kuv/base/utf8.hpp>
#include <kuv/part-http/response.hpp>

#include <algorithm>

namespace kuv::http {
namespace {

constexpr std::size_t max_header_value = 8192;

std::optional<std::string> candidate(const Response& response, std::string_view name) {
    const auto value = response.header(name);
    if (!value) return std::nullopt;
    const auto usable = usable_header_value(*value);
    return usable ? std::optional<std::string>(*usable) : std::nullopt;
}

}  // namespace

std::optional<std::string_view> usable_header_value(std::string_view value) {
    const auto trimmed = utf8::trim(value);
    // The limit applies after trimming, and exactly 8192 bytes still pass.
    if (trimmed.empty() || trimmed.size() > max_header_value) return std::nullopt;
    const bool clean = std::ranges::none_of(trimmed, [](char c) {
        // Without the cast, non-ASCII bytes would be negative where char is signed and be refused
        // as controls.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
    return clean ? std::optional(trimmed) : std::nullopt;
}

Validators Validators::from_response(const Validators& previous, const Response& response) {
    auto etag = candidate(response, "etag");
    auto last_modified = candidate(response, "last-modified");
    if (response.status == 304) {
        // A 304 may repeat only some headers, so each missing one falls back to its previous value
        // on its own.
        return {etag ? std::move(etag) : previous.etag, last_modified ? std::move(last_modified) : previous.last_modified};
    }
    // A success replaces both values, even with none, since the old ones belong to an earlier
    // response.
    if (response.status >= 200 && response.status <= 299) return {std::move(etag), std::move(last_modified)};
    return previous;
}

// True when neither value would pass as a header; a blank stored value counts as absent.
bool Validators::check(const Validators& validators) {
    const auto usable = [](const std::optional<std::string>& value) {
        return value && usable_header_value(*value).has_value();
    };
    return !usable(validators.etag) && !usable(validators.last_modified);
}

}  // namespace kuv::http
