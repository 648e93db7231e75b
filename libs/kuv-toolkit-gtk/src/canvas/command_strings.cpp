/*
 * Turns the text operands of drawing commands into numbers and path steps. Point, stop and dash
 * lists are cut at blanks, and each item is parsed by itself, so one bad item costs only itself.
 * Path data is instead cut at any white space and read by a cursor that commands and their numbers
 * advance together. The intermediate pieces are views into the caller's text, while the returned
 * vectors hold plain values and do not depend on it.
 */
#include "command_strings.hpp"

#include <charconv>
#include <string>

namespace kuv::gtk::vector {
namespace {

// The items between single blanks; empty ones are dropped.
std::vector<std::string_view> blank_items(std::string_view text) {
    // Only the space character separates items, so a tab stays inside its item and makes the
    // number parse fail.
    std::vector<std::string_view> items;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view item = text.substr(0, blank);
        if (!item.empty()) items.push_back(item);
        if (blank == std::string_view::npos) break;
        text.remove_prefix(blank + 1);
    }
    return items;
}

std::vector<std::string_view> white_space_tokens(std::string_view text) {
    constexpr std::string_view white = " \t\n\r\f\v";
    std::vector<std::string_view> tokens;
    std::size_t start = text.find_first_not_of(white);
    while (start != std::string_view::npos) {
        const std::size_t end = text.find_first_of(white, start);
        // When no white space follows, `end` is npos and substr takes the rest of the text.
        tokens.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        start = end == std::string_view::npos ? end : text.find_first_not_of(white, end);
    }
    return tokens;
}

std::optional<std::pair<std::string_view, std::string_view>> split_at_comma(std::string_view item) {
    // Further commas stay in the second half: "1,2,3" splits into "1" and "2,3", which then fails
    // to parse as a number.
    const std::size_t comma = item.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    return std::pair{item.substr(0, comma), item.substr(comma + 1)};
}

std::optional<std::uint32_t> parse_colour(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    // Requiring the parse to stop at the end rejects "0x12", where it halts at the "x". A value
    // above 32 bits is refused through the error code.
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

} // namespace

std::optional<double> parse_decimal(std::string_view text) {
    // from_chars takes no leading plus sign; the written forms may carry one.
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // A partial match such as "1.5px" is refused. from_chars also accepts "inf" and "nan", so the
    // result need not be finite.
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

std::vector<Point> parse_point_list(std::string_view text) {
    std::vector<Point> points;
    for (const std::string_view item : blank_items(text)) {
        const auto halves = split_at_comma(item);
        if (!halves) continue;
        const auto x = parse_decimal(halves->first);
        const auto y = parse_decimal(halves->second);
        if (x && y) points.push_back({*x, *y});
    }
    return points;
}

std::vector<PathStep> parse_path_data(std::string_view text) {
    const std::vector<std::string_view> tokens = white_space_tokens(text);
    std::vector<PathStep> steps;
    std::size_t next = 0;
    // The next `count` tokens as points; none when one does not parse.
    const auto read_points = [&](std::size_t count) -> std::optional<std::vector<Point>> {
        std::vector<Point> points;
        bool complete = true;
        for (std::size_t i = 0; i < count; ++i) {
            std::optional<double> x, y;
            // The cursor moves on even when a token is no number, so a command consumes its full
            // count of tokens. In "L 1 M 2 3" the L takes "1" and "M" and is dropped, and "2" and
            // "3" are then ignored as unknown commands.
            if (next < tokens.size()) x = parse_decimal(tokens[next++]);
            if (next < tokens.size()) y = parse_decimal(tokens[next++]);
            if (x && y) points.push_back({*x, *y});
            else complete = false;
        }
        // Checked only after the loop, so that the remaining numbers of a broken command are
        // consumed and not read as commands.
        if (!complete) return std::nullopt;
        return points;
    };
    while (next < tokens.size()) {
        const std::string_view token = tokens[next++];
        // Commands must stand alone as tokens and in upper case; "M10" or "m" matches no branch
        // and is passed over.
        if (token == "M") {
            if (auto p = read_points(1)) steps.push_back(MoveTo{(*p)[0]});
        } else if (token == "L") {
            if (auto p = read_points(1)) steps.push_back(LineTo{(*p)[0]});
        } else if (token == "C") {
            if (auto p = read_points(3)) steps.push_back(CubicTo{(*p)[0], (*p)[1], (*p)[2]});
        } else if (token == "Q") {
            // The control point comes first in the text and the end point second.
            if (auto p = read_points(2)) steps.push_back(QuadTo{(*p)[0], (*p)[1]});
        } else if (token == "Z") {
            steps.push_back(Close{});
        }
    }
    return steps;
}

std::vector<GradientStop> parse_stop_list(std::string_view text) {
    std::vector<GradientStop> stops;
    for (const std::string_view item : blank_items(text)) {
        const auto halves = split_at_comma(item);
        if (!halves) continue;
        const auto offset = parse_decimal(halves->first);
        const auto colour = parse_colour(halves->second);
        // "0.5,+80ff0000" gives offset 0.5 and colour 0x80ff0000. Stops keep their written order,
        // and offsets are neither sorted nor limited to 0 to 1.
        if (offset && colour) stops.push_back({*offset, *colour});
    }
    return stops;
}

std::vector<double> parse_dash_list(std::string_view text) {
    std::vector<double> dashes;
    for (const std::string_view item : blank_items(text))
        if (const auto length = parse_decimal(item)) dashes.push_back(*length);
    // Lengths are passed on as written, zero and negative ones included; an empty text gives an
    // empty list.
    return dashes;
}

} // namespace kuv::gtk::vector
