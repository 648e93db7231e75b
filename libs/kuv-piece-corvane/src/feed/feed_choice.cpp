/*
 * Chooses which text of a feed entry suits a locale, and whether an announcement applies to a
 * platform on a given day. Both work on plain strings, and today_text writes the date in the same
 * ten-character shape that the feed decoder enforces, so dates need no parsing.
 */
#include <kuv/piece-corvane/feed_choice.hpp>

#include <kuv/base/civil_days.hpp>
#include <kuv/spec/calendar.hpp>

#include <algorithm>
#include <fmt/format.h>

namespace kuv::corvane {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// "pt-BR" and "pt_BR" both give "pt"; a tag without a separator is returned whole.
std::string_view language_of(std::string_view tag) { return tag.substr(0, tag.find_first_of("-_")); }

// The result points into the map, so the map must outlive it. Among several matches the first in
// tag order wins.
const std::string* first_where(const FeedTexts& texts, auto wanted) {
    for (const auto& [tag, text] : texts)
        if (wanted(tag)) return &text;
    return nullptr;
}

}  // namespace

// Tries the exact tag, then the same language, the fallback, "en", and last the first text there
// is. With "de-CH" and "en" present, "de-AT" gets "de-CH". None comes back only for an empty map.
std::optional<std::string> pick_localized(const FeedTexts& texts, std::string_view locale, std::string_view fallback) {
    const auto tagged = [&](std::string_view wanted) {
        return first_where(texts, [&](const std::string& tag) { return same_ignoring_case(tag, wanted); });
    };
    const std::string_view language = language_of(locale);
    const std::string* found = tagged(locale);
    if (!found && !language.empty())
        found = first_where(texts, [&](const std::string& tag) { return same_ignoring_case(language_of(tag), language); });
    if (!found) found = tagged(fallback);
    if (!found) found = tagged("en");
    if (!found && !texts.empty()) found = &texts.begin()->second;
    return found ? std::optional(*found) : std::nullopt;
}

// Both end days count as current, a missing date leaves that side open, and an empty platform list
// matches every platform.
bool announcement_is_current(const FeedAnnouncement& announcement, std::string_view platform, std::string_view today) {
    const bool on_platform =
        announcement.platforms.empty() || std::ranges::any_of(announcement.platforms, [&](const std::string& name) {
            return same_ignoring_case(name, platform);
        });
    const bool started = !announcement.from || std::string_view(*announcement.from) <= today;
    const bool not_ended = !announcement.until || today <= std::string_view(*announcement.until);
    return on_platform && started && not_ended;
}

std::string today_text() {
    // The day is a UTC day, 86400 seconds long. A clock set before 1970 is held at day 0.
    const CivilDay day = civil_from_days(std::max<std::int64_t>(unix_now_seconds(), 0) / 86400);
    return fmt::format("{:04}-{:02}-{:02}", day.year, static_cast<int>(day.month), static_cast<int>(day.day));
}

}  // namespace kuv::corvane
