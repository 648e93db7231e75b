/*
 * Reads a `Retry-After` value as the time still to wait, given either as seconds or as an HTTP
 * date. None means there is no usable value, which differs from zero, meaning the wait is already
 * over.
 */
#include <kuv/webdav/retry_after.hpp>

#include <kuv/base/utf8.hpp>
#include <kuv/part-http/http_date.hpp>

#include <charconv>
#include <limits>

namespace kuv::webdav {

std::optional<std::chrono::nanoseconds> parse_retry_after(std::optional<std::string_view> header,
                                                          std::chrono::system_clock::time_point now) {
    if (!header) return std::nullopt;
    auto text = utf8::trim(*header);
    auto number = text.starts_with('+') ? text.substr(1) : text;
    // Only plain digits count as seconds; other text, such as `-5`, goes on to the date parser.
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos) {
        std::uint64_t seconds = 0;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), seconds);
        if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
        constexpr auto max_seconds = std::numeric_limits<std::chrono::nanoseconds::rep>::max() / 1'000'000'000;
        // Nanoseconds hold at most 9223372036 whole seconds, so a larger number becomes the
        // maximum instead of overflowing. A number too large even for 64 bits was already dropped
        // as none above.
        if (seconds > static_cast<std::uint64_t>(max_seconds)) return std::chrono::nanoseconds::max();
        return std::chrono::seconds(seconds);
    }
    auto date = http::parse_http_date(text);
    if (!date) return std::nullopt;
    const auto until = http::to_system_time(*date);
    // A date in the past gives zero, so the result is never negative.
    if (until <= now) return std::chrono::nanoseconds(0);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(until - now);
}

}  // namespace kuv::webdav
