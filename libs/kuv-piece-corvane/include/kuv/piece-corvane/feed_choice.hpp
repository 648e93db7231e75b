// What of the feed a reader sees: one text of a feed entry for the reader's
// locale, and whether an announcement is shown on this platform today.
//
//   auto title = kuv::corvane::pick_localized(announcement.title, "pt-BR", "en");
//   if (announcement_is_current(announcement, "linux", "2026-12-14")) ...
#pragma once

#include <kuv/piece-corvane/apps_feed.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kuv::corvane {

// The text for `locale`: its exact tag, else the first tag of the same
// language, else `fallback`, else "en", else the first tag; none when the
// map is empty. Tags compare ignoring ASCII case; "first" is key order.
std::optional<std::string> pick_localized(const FeedTexts& texts, std::string_view locale, std::string_view fallback);

// Shown when it names no platform or names `platform` (ignoring ASCII
// case), and today lies within its "from" and "until" dates. Dates compare
// as texts, byte by byte.
bool announcement_is_current(const FeedAnnouncement& announcement, std::string_view platform, std::string_view today);

// Today's date in UTC as "YYYY-MM-DD", from the system clock (1970-01-01
// when the clock reads before it).
std::string today_text();

}  // namespace kuv::corvane
