/*
 * Reads a window size from KUV_WINDOW and puts it in place of the configured default. Text that
 * does not parse completely is ignored without a message, and the default stays.
 */
#include <kuv/base/utf8.hpp>
#include <kuv/startup/startup.hpp>

#include <charconv>
#include <cmath>

namespace kuv::startup {
namespace {

std::optional<double> positive_number(std::string_view text) {
    text = utf8::trim(text);
    // from_chars accepts no leading plus sign, so one is dropped here: "+800 x 600" gives 800 by
    // 600.
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text. "800x600x2" fails here, because its second side is
    // "600x2".
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    // An infinite size would only be clamped to a window no display can show.
    if (!std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

} // namespace

std::optional<Size> parse_window_size(std::string_view text) {
    const auto separator = text.find('x');
    if (separator == std::string_view::npos) return std::nullopt;
    const auto width = positive_number(text.substr(0, separator));
    const auto height = positive_number(text.substr(separator + 1));
    if (!width || !height) return std::nullopt;
    return Size{*width, *height};
}

void apply_window_size(AppConfig& config, const env::Reader& env) {
    const auto value = env("KUV_WINDOW");
    if (!value || !utf8::is_valid(*value)) return;
    if (const auto size = parse_window_size(*value)) config.default_size = *size;
}

} // namespace kuv::startup
