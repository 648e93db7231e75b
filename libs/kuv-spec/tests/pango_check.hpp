// What Pango makes of a markup text: whether it parses, the plain text, and
// which bytes of it carry bold or italic.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::spec_test {

struct ParsedMarkup {
    std::string text;
    std::vector<bool> bold;    // per byte of `text`
    std::vector<bool> italic;  // per byte of `text`
};

// None when Pango refuses the markup; `error` then holds its message.
std::optional<ParsedMarkup> parse_pango_markup(std::string_view markup, std::string* error = nullptr);

// GLib's own escaping, for comparison.
std::string glib_escape(std::string_view text);

} // namespace kuv::spec_test
