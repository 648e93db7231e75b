// Cache validators kept between fetches, so that a GET can be repeated as a
// conditional request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kuv::http {

struct Response;

// The header-value rule: the trimmed text (Unicode white space) when it is 1
// to 8192 bytes long and holds no byte below 0x20 and no 0x7F.
std::optional<std::string_view> usable_header_value(std::string_view value);

struct Validators {
    std::optional<std::string> etag;
    std::optional<std::string> last_modified;

    // 2xx: exactly the response's usable values; 304: each usable value, else
    // the previous one; any other status: the previous validators.
    static Validators from_response(const Validators& previous, const Response& response);

    // True when nothing usable is stored (send the request unconditionally).
    static bool check(const Validators& validators);

    bool operator==(const Validators&) const = default;
};

}  // namespace kuv::http
