/*
 * Reads language tags in two ways: read_locale lets ICU parse the tag into a locale, while
 * parse_language_id checks the shape by hand and returns a string. Both accept '_' as well as '-'
 * and return nullopt for a tag they reject.
 */
#include "icu_locale.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace kuv::localization {
namespace {

std::vector<std::string_view> subtags(std::string_view tag) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the end to push the last part. Even an empty tag gives one part, so
    // parse_language_id may read parts[0] unchecked.
    for (std::size_t i = 0; i <= tag.size(); ++i) {
        if (i == tag.size() || tag[i] == '-' || tag[i] == '_') {
            parts.push_back(tag.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool all_of(std::string_view text, int (*predicate)(int)) {
    // The ctype functions are undefined for negative values, hence the cast. Empty text passes, so
    // callers check the length too.
    return std::all_of(text.begin(), text.end(), [&](char c) { return predicate(static_cast<unsigned char>(c)) != 0; });
}

bool is_language(std::string_view s) {
    return ((s.size() >= 2 && s.size() <= 3) || (s.size() >= 5 && s.size() <= 8)) && all_of(s, std::isalpha);
}
bool is_script(std::string_view s) { return s.size() == 4 && all_of(s, std::isalpha); }
bool is_region(std::string_view s) {
    return (s.size() == 2 && all_of(s, std::isalpha)) || (s.size() == 3 && all_of(s, std::isdigit));
}
bool is_variant(std::string_view s) {
    if (!all_of(s, std::isalnum)) return false;
    // A four-character variant must start with a digit: "1996" passes, "abcd" does not.
    return (s.size() >= 5 && s.size() <= 8) || (s.size() == 4 && std::isdigit(static_cast<unsigned char>(s[0])));
}

} // namespace

std::optional<icu::Locale> read_locale(std::string_view tag) {
    if (tag.empty()) return std::nullopt;
    std::string bcp47(tag);
    std::replace(bcp47.begin(), bcp47.end(), '_', '-');
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(bcp47, status);
    if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
    return locale;
}

std::optional<std::string> parse_language_id(std::string_view tag) {
    auto parts = subtags(tag);
    std::size_t i = 0;
    if (!is_language(parts[i]) && parts[i] != "root") return std::nullopt;
    ++i;
    if (i < parts.size() && is_script(parts[i])) ++i;
    if (i < parts.size() && is_region(parts[i])) ++i;
    while (i < parts.size() && is_variant(parts[i])) ++i;
    // Leftover parts reject the tag, so extensions as in "en-u-hc-h12" fail here.
    if (i != parts.size()) return std::nullopt;
    // Only separators change and case is kept: "en_us" becomes "en-us".
    std::string normalized(tag);
    std::replace(normalized.begin(), normalized.end(), '_', '-');
    return normalized;
}

} // namespace kuv::localization
