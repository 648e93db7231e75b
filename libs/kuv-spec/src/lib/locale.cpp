/*
 * Collects the user's locales from the environment as unique tags, in order of preference.
 */
#include <kuv/spec/locale.hpp>

#include <kuv/base/env.hpp>

#include <algorithm>
#include <ranges>

namespace kuv {

// "de_DE.UTF-8" becomes "de-DE", and "C.UTF-8" is dropped as "C". A repeated tag keeps its earlier
// place.
void push_normalized_locale(std::vector<std::string>& tags, std::string_view locale) {
    std::string tag(locale.substr(0, locale.find('.')));
    std::ranges::replace(tag, '_', '-');
    if (tag.empty() || tag == "C" || tag == "POSIX") return;
    if (std::ranges::find(tags, tag) != tags.end()) return;
    tags.push_back(std::move(tag));
}

std::vector<std::string> system_locales() {
    std::vector<std::string> tags;
    // LANGUAGE is a colon-separated list and goes first, ahead of the single-valued variables.
    if (const auto language = env::get_text("LANGUAGE")) {
        for (const auto piece : std::views::split(*language, ':'))
            push_normalized_locale(tags, std::string_view(piece.begin(), piece.end()));
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const auto value = env::get_text(name)) push_normalized_locale(tags, *value);
    }
    return tags;
}

} // namespace kuv
