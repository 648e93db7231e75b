// The About and Support group and the feed's News and Apps sections: what a
// settings window lists for the Corvane piece, in order, in the active locale.
#include <kuv/piece-corvane/about_group.hpp>
#include <kuv/piece-corvane/feed_choice.hpp>
#include <kuv/piece-corvane/module.hpp>

#include <kuv/core/app_config.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include "corvane_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace kuv::corvane;
using kuv::settings::SettingsRow;
using kuv::settings::SettingsSection;
using kuv::testing::on_fresh_thread;

std::string text_of(const kuv::Text& text) { return text.get_untracked(); }

// A row that is not a link yields a marker text instead of throwing, so a wrong row kind shows up
// as a readable mismatch in the string comparison.
std::string url_of(const SettingsRow& row) {
    const auto* link = std::get_if<kuv::settings::row_kind::Link>(&row.kind);
    return link ? link->url : "<not a link>";
}

// "id: title" per row, a section per line.
std::vector<std::string> describe(const std::vector<SettingsSection>& sections) {
    std::vector<std::string> lines;
    for (const SettingsSection& section : sections) {
        // A section without a header starts with a bare bar, so a missing header is visible in the
        // expected line. A row without an id shows as "?". With header "News" and one row the line
        // reads "News | corvane_news:launch=Launch", which lets one comparison check headers,
        // order, ids and titles together.
        std::string line = section.header ? text_of(*section.header) + " |" : "|";
        for (const SettingsRow& row : section.rows) line += " " + row.id.value_or("?") + "=" + text_of(row.title);
        lines.push_back(line);
    }
    return lines;
}

TEST(PickLocalized, ExactTagThenLanguageThenFallbackThenEnglishThenFirst) {
    struct Case {
        const char* label;
        kuv::corvane::FeedTexts texts;
        std::string locale;
        std::string fallback;
        std::optional<std::string> picked;
    };
    // Each case leaves the earlier rules without a match, so the next rule has to decide. In the
    // first, "pt-PT" sorts before "pt-br" because capitals come before small letters, so only
    // trying the exact tag first gives "PT". In the second, '-' sorts before '_', so "pt-PT" comes
    // ahead of "pt_AO" and "PP" is picked, although "pt_AO" is written first. The fallback "IT"
    // finds the key "it", so case does not count there either.
    const std::vector<Case> cases = {
        {"exact tag, any case", {{"pt-br", "PT"}, {"pt-PT", "PP"}, {"en", "EN"}}, "pt-BR", "en", "PT"},
        {"first of the language in key order", {{"pt_AO", "AO"}, {"pt-PT", "PP"}, {"en", "EN"}}, "pt-BR", "en", "PP"},
        {"language of a bare tag", {{"de-AT", "AT"}, {"en", "EN"}}, "de", "en", "AT"},
        {"the fallback", {{"fr", "FR"}, {"it", "IT"}}, "ja", "IT", "IT"},
        {"english", {{"en", "EN"}, {"fr", "FR"}}, "ja", "ko", "EN"},
        {"first in key order", {{"zh", "ZH"}, {"fr", "FR"}}, "ja", "ko", "FR"},
        {"nothing", {}, "en", "en", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(pick_localized(c.texts, c.locale, c.fallback), c.picked);
    }
}

TEST(AnnouncementIsCurrent, PlatformAndDateWindow) {
    struct Case {
        const char* label;
        std::vector<std::string> platforms;
        std::optional<std::string> from;
        std::optional<std::string> until;
        bool current;
    };
    // Both ends of the window are inclusive: with today fixed at 2026-12-14, a start or an end on
    // that very day still counts as current. Dates compare as text, so "2026-12", a prefix of
    // "2026-12-14", is the smaller and has already begun. An empty platform list means every
    // platform.
    const std::vector<Case> cases = {
        {"no platforms, no dates", {}, std::nullopt, std::nullopt, true},
        {"linux in any case", {"ios", "Linux"}, std::nullopt, std::nullopt, true},
        {"other platforms only", {"ios", "android"}, std::nullopt, std::nullopt, false},
        {"starts today", {}, "2026-12-14", std::nullopt, true},
        {"starts tomorrow", {}, "2026-12-15", std::nullopt, false},
        {"ends today", {}, std::nullopt, "2026-12-14", true},
        {"ended yesterday", {}, std::nullopt, "2026-12-13", false},
        {"a shorter date text is the earlier", {}, "2026-12", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FeedAnnouncement announcement;
        announcement.platforms = c.platforms;
        announcement.from = c.from;
        announcement.until = c.until;
        EXPECT_EQ(announcement_is_current(announcement, "linux", "2026-12-14"), c.current);
    }
}

TEST(TodayText, IsAPaddedDate) {
    const std::string today = today_text();
    // The value depends on the clock, so only its shape is checked. The size has to be asserted
    // first, because the index reads below need ten characters.
    ASSERT_EQ(today.size(), 10u) << today;
    EXPECT_EQ(today[4], '-');
    EXPECT_EQ(today[7], '-');
}

// The environment is a member, so it is in place before a test body starts a thread and stays
// until that body is done. The identifier ends in "self", which makes a feed app with the token
// "self" the running program.
class CorvaneGroup : public ::testing::Test {
protected:
    kuv::corvane::testing::CorvaneEnv corvane{"org.corvane.app.self"};

    // Makes `feed` the current one; the throttle then holds further refreshes.
    static void show_feed(AppsFeed feed) {
        // Call this at most once per fresh thread: after a finished refresh the throttle makes
        // begin_refresh return nothing and this assertion fails. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(begin_refresh());
        auto version = finish_refresh(std::move(feed));
        ASSERT_TRUE(version);
        // finish_refresh hands back the version counter, and the count is raised here by its
        // caller.
        version->update([](std::uint64_t& count) { ++count; });
    }

    static FeedApp app(std::string token, std::map<std::string, std::string> name) {
        FeedApp made;
        made.token = std::move(token);
        made.name = std::move(name);
        made.page = "https://apps.example/" + made.token;
        return made;
    }
};

TEST_F(CorvaneGroup, AboutAndSupportThenCurrentNewsThenTheOtherApps) {
    // Refresh state belongs to the thread, so a fresh one lets show_feed begin a refresh whatever
    // an earlier test did.
    on_fresh_thread([] {
        AppsFeed feed;
        // This token matches the running identifier org.corvane.app.self, so the app must be
        // absent from the last section.
        feed.apps.push_back(app("self", {{"en", "This app"}}));
        feed.apps.push_back(app("notes", {{"en", "Notes"}, {"de", "Notizen"}}));
        FeedApp store_only = app("maps", {{"en", "Maps"}});
        // Without a page the row has to fall back to the store address set on the next line.
        store_only.page.reset();
        store_only.android = FeedStoreLink{.id = "org.example.maps", .store = "https://play.example/maps"};
        feed.apps.push_back(store_only);
        FeedAnnouncement current;
        current.id = "launch";
        current.title["en"] = "Launch";
        current.body["en"] = "Out now";
        current.url = "https://corvane.org/news";
        // A copy that differs only in id and end date, so the date window is the one reason for it
        // to be left out. It is put ahead of the current one in the list, so being first does not
        // help it.
        FeedAnnouncement ended = current;
        ended.id = "old";
        ended.until = "2000-01-01";
        feed.announcements = {ended, current};
        show_feed(std::move(feed));

        const auto group = corvane_group();
        EXPECT_EQ(group.id, "corvane");
        EXPECT_EQ(text_of(group.title), "Corvane");
        EXPECT_EQ(std::get<kuv::Symbol>(group.icon), kuv::Symbol::Star);
        EXPECT_TRUE(group.subpage) << "one entry that opens a page of its own";
        const auto resolved = group.resolve().sections;
        // The mission and promise titles are taken from the result itself: the test fixes their
        // ids and places but leaves their wording free.
        EXPECT_EQ(describe(resolved),
                  (std::vector<std::string>{
                      "About the Corvane | corvane_mission=" + text_of(resolved[0].rows[0].title) +
                          " corvane_promise=" + text_of(resolved[0].rows[1].title) + " corvane_website=Corvane website",
                      "Support the Corvane | corvane_donate=Donate",
                      "News | corvane_news:launch=Launch",
                      "More Corvane apps | corvane_app:notes=Notes corvane_app:maps=Maps corvane_all_apps=All Corvane apps",
                  }));
        EXPECT_EQ(url_of(resolved[0].rows[2]), "https://corvane.org/");
        EXPECT_EQ(url_of(resolved[1].rows[0]), "https://corvane.org/donate/");
        EXPECT_EQ(text_of(*resolved[1].rows[0].subtitle), "Opens corvane.org in your browser");
        EXPECT_EQ(url_of(resolved[2].rows[0]), "https://corvane.org/news");
        EXPECT_EQ(text_of(*resolved[2].rows[0].subtitle), "Out now");
        EXPECT_EQ(url_of(resolved[3].rows[1]), "https://play.example/maps") << "the store link when there is no page";
        EXPECT_EQ(url_of(resolved[3].rows[2]), "https://apps.corvane.org/");
    });
}

// A program that runs under the framework's own application identifier and
// is known to the feed by its listing identifier does not list itself.
TEST_F(CorvaneGroup, TheRunningProgramIsRecognisedByItsListingIdentifier) {
    // Removes the identifier the fixture has set, so that at first nothing ties the running
    // program to an app of the feed.
    kuv::testing::ScopedEnv default_id{{"KUV_APP_ID", std::nullopt}};
    on_fresh_thread([] {
        AppsFeed feed;
        feed.apps.push_back(app("planner", {{"en", "Planner"}}));
        feed.apps.push_back(app("notes", {{"en", "Notes"}}));
        show_feed(std::move(feed));
        // Builds the group anew on each call, so the second check sees the configuration set in
        // between. The feed has no announcements, and the apps section is the last one.
        const auto apps_rows = [] { return describe(corvane_group().resolve().sections).back(); };
        EXPECT_EQ(apps_rows(), "More Corvane apps | corvane_app:planner=Planner corvane_app:notes=Notes "
                               "corvane_all_apps=All Corvane apps")
            << "without a listing identifier every app of the feed is another";
        kuv::AppConfig config;
        // The last part differs from the token "planner" only in case, which the match ignores,
        // while running_app_id returns the identifier as written.
        config.listing_id = "org.corvane.app.Planner";
        kuv::windows::set_app_config(config);
        EXPECT_EQ(running_app_id(), "org.corvane.app.Planner");
        EXPECT_EQ(apps_rows(), "More Corvane apps | corvane_app:notes=Notes corvane_all_apps=All Corvane apps");
    });
}

// The row carries the bytes the feed holds, whether or not a cache file of
// them exists; an app without them shows the mark's bytes (read once per
// thread, so kept when the file goes), or nothing without a mark.
TEST_F(CorvaneGroup, AnAppShowsTheIconBytesTheFeedHoldsElseTheMark) {
    kuv::testing::TempDir assets;
    // Opening an output stream creates no folders, so the mark's folder must exist before the file
    // is written further down.
    std::filesystem::create_directories(assets.path() / "kuv-piece-corvane");
    const auto mark_file = assets.path() / mark_asset;
    // The hex escape ends at the P, which is no hex digit, so this is four bytes: 0x89, P, N, G.
    const auto icon = kuv::SharedBytes::copy_of(std::string_view("\x89PNG"));
    // Gives three entries in row order: notes with held bytes, maps without, and the closing row
    // for all apps. It goes through show_feed, so it too can run only once per thread.
    const auto app_icons = [&] {
        AppsFeed feed;
        feed.apps.push_back(app("notes", {{"en", "Notes"}}));
        feed.apps.push_back(app("maps", {{"en", "Maps"}}));
        feed.icons["notes"] = FeedIcon{"https://apps.example/notes.png", icon};
        show_feed(std::move(feed));
        // Copied by value, because the sections belong to a temporary that ends with this
        // statement.
        const SettingsSection apps = corvane_group().resolve().sections.back();
        std::vector<std::optional<kuv::ImageSource>> icons;
        for (const SettingsRow& row : apps.rows) icons.push_back(row.icon);
        return icons;
    };
    using Icons = std::vector<std::optional<kuv::ImageSource>>;
    // Runs under the fixture's asset root, before the mark file is written; the empty icon for
    // maps rests on that root giving no mark.
    on_fresh_thread([&] {
        EXPECT_EQ(app_icons(), (Icons{kuv::ImageSource(icon), std::nullopt, std::nullopt}))
            << "the held bytes, not a file; no mark to stand in; all apps";
    });

    std::ofstream(mark_file, std::ios::binary) << "\x89PNG mark";
    kuv::testing::ScopedEnv root{{"KUV_PIECE_ASSET_ROOT", assets.path().string()}};
    // The mark is read once per thread and refreshes are throttled per thread, so the new asset
    // root needs a thread that has done neither.
    on_fresh_thread([&] {
        const auto mark = mark_image();
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->text(), "\x89PNG mark");
        EXPECT_EQ(app_icons(), (Icons{kuv::ImageSource(icon), kuv::ImageSource(*mark), std::nullopt}))
            << "the one shared buffer of the mark";
        // With the file gone, an equal result below can only come from what the thread has kept.
        std::filesystem::remove(mark_file);
        EXPECT_EQ(mark_image(), mark) << "read once";
        EXPECT_EQ(corvane_group().resolve().sections.back().rows[1].icon, kuv::ImageSource(*mark));
    });
}

TEST_F(CorvaneGroup, WithoutCurrentNewsOnlyTheAppsFollowAndTextsFollowTheLocale) {
    on_fresh_thread([] {
        AppsFeed feed;
        feed.apps.push_back(app("notes", {{"en", "Notes"}, {"de", "Notizen"}}));
        show_feed(std::move(feed));
        // Made once and used again after the locale changes, which shows that a group already
        // built follows the locale.
        const auto group = corvane_group();
        EXPECT_EQ(group.resolve().sections.size(), 3u) << "About, Support and Apps";

        kuv::localization::set_locale("de");
        const auto resolved = group.resolve().sections;
        EXPECT_NE(text_of(group.title), "") << "the group's texts are read again";
        // Only the difference from the English header is fixed, so the translation may be
        // reworded.
        EXPECT_NE(text_of(*resolved[0].header), "About the Corvane");
        EXPECT_EQ(text_of(resolved[2].rows[0].title), "Notizen");
    });
}

}  // namespace
