#include <kuv/webdav/retry_after.hpp>

#include <kuv/base/utf8.hpp>

#include <array>
#include <charconv>
#include <ctime>
#include <limits>

namespace kuv::webdav {
namespace {

constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> short_days = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> long_days = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                       "Friday", "Saturday", "Sunday"};

// A small cursor over the date text; every reader fails the whole parse.
class Cursor {
public:
    explicit Cursor(std::string_view text) : m_rest(text) {}

    bool literal(std::string_view expected) {
        if (!m_rest.starts_with(expected)) return false;
        m_rest.remove_prefix(expected.size());
        return true;
    }
    template <std::size_t N>
    std::optional<int> one_of(const std::array<std::string_view, N>& names) {
        for (std::size_t i = 0; i < N; ++i)
            if (literal(names[i])) return static_cast<int>(i);
        return std::nullopt;
    }
    std::optional<int> digits(std::size_t count) {
        if (m_rest.size() < count) return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            char c = m_rest[i];
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        m_rest.remove_prefix(count);
        return value;
    }
    bool done() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

struct Parts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

std::optional<Parts> read_time(Cursor& cursor, Parts parts) {
    auto hour = cursor.digits(2);
    if (!hour || !cursor.literal(":")) return std::nullopt;
    auto minute = cursor.digits(2);
    if (!minute || !cursor.literal(":")) return std::nullopt;
    auto second = cursor.digits(2);
    if (!second) return std::nullopt;
    parts.hour = *hour;
    parts.minute = *minute;
    parts.second = *second;
    return parts;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<Parts> imf_fixdate(std::string_view text) {
    Cursor cursor(text);
    Parts parts;
    if (!cursor.one_of(short_days) || !cursor.literal(", ")) return std::nullopt;
    auto day = cursor.digits(2);
    if (!day || !cursor.literal(" ")) return std::nullopt;
    auto month = cursor.one_of(months);
    if (!month || !cursor.literal(" ")) return std::nullopt;
    auto year = cursor.digits(4);
    if (!year || !cursor.literal(" ")) return std::nullopt;
    parts = Parts{*year, *month, *day};
    auto timed = read_time(cursor, parts);
    if (!timed || !cursor.literal(" GMT") || !cursor.done()) return std::nullopt;
    return timed;
}

// "Sunday, 06-Nov-94 08:49:37 GMT"; two-digit years count from 1970 on.
std::optional<Parts> rfc850(std::string_view text) {
    Cursor cursor(text);
    if (!cursor.one_of(long_days) || !cursor.literal(", ")) return std::nullopt;
    auto day = cursor.digits(2);
    if (!day || !cursor.literal("-")) return std::nullopt;
    auto month = cursor.one_of(months);
    if (!month || !cursor.literal("-")) return std::nullopt;
    auto year = cursor.digits(2);
    if (!year || !cursor.literal(" ")) return std::nullopt;
    auto timed = read_time(cursor, Parts{*year < 70 ? 2000 + *year : 1900 + *year, *month, *day});
    if (!timed || !cursor.literal(" GMT") || !cursor.done()) return std::nullopt;
    return timed;
}

// "Sun Nov  6 08:49:37 1994"
std::optional<Parts> asctime_form(std::string_view text) {
    Cursor cursor(text);
    if (!cursor.one_of(short_days) || !cursor.literal(" ")) return std::nullopt;
    auto month = cursor.one_of(months);
    if (!month || !cursor.literal(" ")) return std::nullopt;
    std::optional<int> day = cursor.literal(" ") ? cursor.digits(1) : cursor.digits(2);
    if (!day || !cursor.literal(" ")) return std::nullopt;
    auto timed = read_time(cursor, Parts{0, *month, *day});
    if (!timed || !cursor.literal(" ")) return std::nullopt;
    auto year = cursor.digits(4);
    if (!year || !cursor.done()) return std::nullopt;
    timed->year = *year;
    return timed;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> parse_http_date(std::string_view text) {
    auto parts = imf_fixdate(text);
    if (!parts) parts = rfc850(text);
    if (!parts) parts = asctime_form(text);
    if (!parts || parts->day < 1 || parts->day > 31 || parts->hour > 23 || parts->minute > 59 || parts->second > 60)
        return std::nullopt;
    std::tm fields{};
    fields.tm_year = parts->year - 1900;
    fields.tm_mon = parts->month;
    fields.tm_mday = parts->day;
    fields.tm_hour = parts->hour;
    fields.tm_min = parts->minute;
    fields.tm_sec = parts->second;
    std::time_t seconds = timegm(&fields);
    if (fields.tm_mday != parts->day) return std::nullopt;  // 31 Feb and the like
    return std::chrono::system_clock::from_time_t(seconds);
}

std::optional<std::chrono::nanoseconds> parse_retry_after(std::optional<std::string_view> header,
                                                          std::chrono::system_clock::time_point now) {
    if (!header) return std::nullopt;
    auto text = utf8::trim(*header);
    auto number = text.starts_with('+') ? text.substr(1) : text;
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos) {
        std::uint64_t seconds = 0;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), seconds);
        if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
        constexpr auto max_seconds = std::numeric_limits<std::chrono::nanoseconds::rep>::max() / 1'000'000'000;
        if (seconds > static_cast<std::uint64_t>(max_seconds)) return std::chrono::nanoseconds::max();
        return std::chrono::seconds(seconds);
    }
    auto date = parse_http_date(text);
    if (!date) return std::nullopt;
    if (*date <= now) return std::chrono::nanoseconds(0);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(*date - now);
}

}  // namespace kuv::webdav
