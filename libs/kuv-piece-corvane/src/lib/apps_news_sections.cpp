/*
 * Turns the current feed into settings sections, news first and then apps. corvane_sections takes
 * one feed and one locale for the whole build and passes both down, and every feed text shown goes
 * through pick_localized. The news section appears only when an announcement is current, while the
 * apps section is present even without apps because it ends with a fixed link.
 */
#include <kuv/piece-corvane/about_group.hpp>
#include <kuv/piece-corvane/feed_choice.hpp>
#include <kuv/piece-corvane/module.hpp>

#include "lib/group_texts.hpp"

#include <kuv/localization/localizer.hpp>
#include <kuv/pieces/identifiers.hpp>


namespace kuv::corvane {
namespace {

using settings::SettingsRow;
using settings::SettingsSection;

// An announcement with an address becomes a link, one without becomes an info row with an empty
// value. The body is optional and only adds a subtitle.
std::optional<SettingsRow> news_row(const FeedAnnouncement& announcement, const std::string& locale) {
    auto title = pick_localized(announcement.title, locale, "en");
    if (!title) return std::nullopt;
    SettingsRow row = announcement.url ? SettingsRow::link(Text(std::move(*title)), *announcement.url)
                                       : SettingsRow::info(Text(std::move(*title)), Text(std::string()));
    if (auto body = pick_localized(announcement.body, locale, "en")) row = std::move(row).subtitle_text(Text(std::move(*body)));
    // The id is keyed by the announcement's own id rather than its position, so it stays the same
    // when the list is reordered.
    return std::move(row).id_text(keyed_element_id("corvane_news", announcement.id));
}

std::optional<SettingsSection> news_section(const AppsFeed& feed, const std::string& locale) {
    // Read once, so all announcements are judged against the same day even if midnight passes
    // during the loop.
    const std::string today = today_text();
    SettingsSection section = SettingsSection{}.header_text(corvane_text("news_header"));
    bool any = false;
    for (const FeedAnnouncement& announcement : feed.announcements) {
        // The platform is matched without regard to case, so "Linux" in the feed counts too.
        if (!announcement_is_current(announcement, "linux", today)) continue;
        any = true;
        if (auto row = news_row(announcement, locale)) section = std::move(section).row(std::move(*row));
    }
    return any ? std::optional(std::move(section)) : std::nullopt;
}

// The app's page, else its iOS store address, else its Android one.
std::string app_link(const FeedApp& app) {
    if (app.page) return *app.page;
    if (app.ios) return app.ios->store;
    // The empty string is out of reach for apps from the decoder, which drops those without any
    // address.
    return app.android ? app.android->store : std::string();
}

// The picture of an app's row: the icon's bytes the feed holds, else the
// piece's mark, else none.
std::optional<ImageSource> app_picture(const AppsFeed& feed, const FeedApp& app,
                                       const std::optional<SharedBytes>& mark) {
    // Looked up by token without comparing addresses, so a previous icon kept by obtain_icon is
    // shown until the new one arrives.
    if (const auto icon = feed.icons.find(app.token); icon != feed.icons.end()) return ImageSource(icon->second.bytes);
    if (mark) return ImageSource(*mark);
    return std::nullopt;
}

SettingsSection apps_section(const AppsFeed& feed, const std::string& locale) {
    const std::string running = running_app_id();
    // Fetched once before the loop and shared by all rows that have no icon of their own.
    const auto mark = mark_image();
    SettingsSection section = SettingsSection{}.header_text(corvane_text("apps_header")).footer_text(corvane_text("apps_footer_other"));
    for (const FeedApp& app : feed.apps) {
        if (!app_is_listed(app, running)) continue;
        // The app's own locale is tried before "en": for a French user, an app with locale "de"
        // and texts in "de" and "en" shows the German name.
        auto name = pick_localized(app.name, locale, app.locale);
        if (!name) continue;
        SettingsRow row = SettingsRow::link(Text(std::move(*name)), app_link(app)).id_text(keyed_element_id("corvane_app", app.token));
        if (auto picture = app_picture(feed, app, mark)) row = std::move(row).icon_image(std::move(*picture));
        if (auto summary = pick_localized(app.summary, locale, app.locale))
            row = std::move(row).subtitle_text(Text(std::move(*summary)));
        section = std::move(section).row(std::move(row));
    }
    // Added after the loop, so it closes the section and is there even when no app is listed.
    return std::move(section).row(SettingsRow::link(corvane_text("all_apps"), apps_site("/")).id_text("corvane_all_apps"));
}

}  // namespace

std::vector<SettingsSection> corvane_sections() {
    // The shared pointer keeps this feed alive for the whole build, even if a refresh replaces the
    // module's feed.
    const SharedFeed feed = current_feed();
    // Starts a refresh without waiting for it; the sections below use the feed taken above.
    refresh_if_due();
    const std::string locale = localization::locale_signal().get();
    std::vector<SettingsSection> sections;
    if (auto news = news_section(*feed, locale)) sections.push_back(std::move(*news));
    sections.push_back(apps_section(*feed, locale));
    return sections;
}

}  // namespace kuv::corvane
