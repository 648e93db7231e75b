// Decoding the feed document: refusals, value rules, limits, comparison and
// the apps that are listed.
#include <kuv/piece-corvane/apps_feed.hpp>

#include <kuv/testing/scoped_env.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using kuv::corvane::AppsFeed;
using kuv::corvane::FeedApp;
using Json = nlohmann::json;

// The span borrows the characters of `text`, so they have to stay alive until the call returns.
std::expected<AppsFeed, std::string> parse(std::string_view text) {
    return AppsFeed::parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The explicit string_view selects the overload above; a plain std::string converts to both
// parameter types and would be ambiguous. The dumped text is a temporary that lives until the end
// of the full expression, which is long enough for the borrowed span.
std::expected<AppsFeed, std::string> parse(const Json& document) { return parse(std::string_view(document.dump())); }

// The least an entry needs to be listed: a token, a name and a target. Tests remove or replace one
// part at a time. A braced list of pairs that start with a string becomes a JSON object.
Json app(std::string token) {
    return {{"token", std::move(token)}, {"name", {{"en", "Name"}}}, {"page", "https://example.org/app"}};
}

TEST(FeedDocument, RefusalsNameTheFault) {
    struct Case {
        std::string document;
        std::string error_start;
    };
    // The schema counts only as a non-negative whole number: -1, 1.5, a missing key and a root
    // that is not an object all read as None, while 2 is understood and refused as Some(2). Only
    // the start of the message is compared, since the text after "not JSON: " comes from the
    // parser.
    const Case cases[] = {
        {"{", "not JSON: "},
        {R"({"schema": 2, "apps": []})", "schema Some(2), expected 1"},
        {R"({"schema": -1, "apps": []})", "schema None, expected 1"},
        {R"({"schema": 1.5, "apps": []})", "schema None, expected 1"},
        {R"({"apps": []})", "schema None, expected 1"},
        {R"([1])", "schema None, expected 1"},
        {R"({"schema": 1, "apps": {}})", "no apps array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const auto parsed = parse(std::string_view(c.document));
        ASSERT_FALSE(parsed);
        EXPECT_TRUE(parsed.error().starts_with(c.error_start)) << parsed.error();
    }
}

TEST(FeedDocument, AppsKeepOrderAndSkipWhatCannotBeShown) {
    Json no_target = app("c");
    no_target.erase("page");
    Json store_only = app("d");
    store_only.erase("page");
    store_only["android"] = {{"store", "https://play.example/d"}, {"id", "  org.example.d "}};
    Json bad_store = app("e");
    bad_store.erase("page");
    bad_store["ios"] = {{"id", "123"}, {"store", "http://insecure.example/e"}};
    // Of eight entries three survive. The number 7, the entry without a token, "c" without any
    // target, "e" whose only store address is not https, and "f" with a blank name are each
    // skipped without failing the document.
    const Json document = {{"schema", 1},
                           {"apps", {app("a"), 7, {{"name", {{"en", "x"}}}}, app("b"), no_target, store_only,
                                     bad_store, {{"token", "f"}, {"name", {{"en", " "}}}, {"page", "https://x.y"}}}}};
    const auto parsed = parse(document);
    ASSERT_TRUE(parsed) << parsed.error();
    std::vector<std::string> tokens;
    for (const FeedApp& entry : parsed->apps) tokens.push_back(entry.token);
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "d"}));
    // Index 2 is "d", the third entry kept; the blanks around its id are gone.
    EXPECT_EQ(parsed->apps[2].android->id, "org.example.d");
    // The entry names no locale, so this is the default.
    EXPECT_EQ(parsed->apps[0].locale, "en");
    EXPECT_TRUE(parsed->announcements.empty());
}

TEST(FeedDocument, TextsAreTrimmedAndCutAfterTrimming) {
    Json entry = app("  tok  ");
    // The order of the two steps shows in the length: cutting to 240 first would count the two
    // leading blanks and leave 238 letters after trimming. The number under "de" is not a text, so
    // that one language is dropped and the app stays.
    entry["name"] = {{"fr", "  " + std::string(300, 'x') + "  "}, {"de", 5}, {"en", "\u00e9t\u00e9"}};
    const auto parsed = parse(Json{{"schema", 1}, {"apps", {entry}}});
    ASSERT_TRUE(parsed);
    const FeedApp& decoded = parsed->apps.at(0);
    EXPECT_EQ(decoded.token, "tok");
    EXPECT_EQ(decoded.name.at("fr"), std::string(240, 'x'));
    EXPECT_EQ(decoded.name.at("en"), "\u00e9t\u00e9");
    EXPECT_FALSE(decoded.name.contains("de"));
}

TEST(FeedDocument, AddressRule) {
    const std::pair<std::string, bool> cases[] = {
        {"https://example.org/a?b#c", true},
        {"https://example.org", true},
        {"http://example.org/", false},
        {"HTTPS://example.org/", false},
        {"https:///path", false},
        {"https://user@example.org/", false},
        {"https://example.org/a b", false},
        {" https://example.org/", false},
        {"https://example.org/\x7f", false},
        {"https://example.org/\u00a0", false},
        {"https://example.org/" + std::string(2028, 'a'), true},
        {"https://example.org/" + std::string(2029, 'a'), false},
    };
    for (const auto& [url, accepted] : cases) {
        // Cut short so that the two addresses of about 2048 characters do not flood the trace.
        SCOPED_TRACE(url.substr(0, 40));
        EXPECT_EQ(kuv::corvane::accept_feed_url(url), accepted);
    }
}

TEST(FeedDocument, AnnouncementsFollowTheDateRuleAndTheLimits) {
    Json announcements = Json::array();
    // A one-digit month breaks the date form, and that drops the whole announcement.
    announcements.push_back({{"id", "bad-date"}, {"title", {{"en", "t"}}}, {"from", "2026-1-01"}});
    announcements.push_back({{"id", "no-title"}, {"title", {{"en", ""}}}});
    // Null counts as no date. The end date is checked for its form only, so the impossible
    // 2026-99-99 is kept once trimmed. Bad platforms and a bad address are dropped alone, and the
    // announcement stays.
    announcements.push_back({{"id", "ok"}, {"title", {{"en", "t"}}}, {"from", nullptr}, {"until", " 2026-99-99 "},
                             {"platforms", {"linux", 3, " ", "ios"}}, {"url", "ftp://x"}});
    // Fifteen announcements in all. The two refused ones do not use up the limit of ten: "ok" and
    // "0" to "8" are kept.
    for (int i = 0; i < 12; ++i) announcements.push_back({{"id", std::to_string(i)}, {"title", {{"en", "t"}}}});
    Json apps = Json::array();
    for (int i = 0; i < 205; ++i) apps.push_back(app(std::to_string(i)));
    Json many_texts = Json::object();
    // Two-digit padding makes key order equal number order, so the first 64 of 70 keys end at
    // "l63". Without it "l10" would sort before "l2".
    for (int i = 0; i < 70; ++i) many_texts[fmt::format("l{:02}", i)] = "text";
    apps[0]["summary"] = many_texts;

    const auto parsed = parse(Json{{"schema", 1}, {"apps", apps}, {"announcements", announcements}});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->apps.size(), 200u);
    EXPECT_EQ(parsed->apps.back().token, "199");
    EXPECT_EQ(parsed->apps[0].summary.size(), 64u);
    EXPECT_EQ(parsed->apps[0].summary.rbegin()->first, "l63");
    ASSERT_EQ(parsed->announcements.size(), 10u);
    const auto& ok = parsed->announcements[0];
    EXPECT_EQ(ok.id, "ok");
    EXPECT_EQ(ok.from, std::nullopt);
    EXPECT_EQ(ok.until, "2026-99-99");
    EXPECT_EQ(ok.platforms, (std::vector<std::string>{"linux", "ios"}));
    EXPECT_EQ(ok.url, std::nullopt);
}

TEST(FeedComparison, IgnoresValidatorsAndIconBytesButNotIconAddresses) {
    // The copy is taken before any change, so each check below depends only on what is altered
    // after this line.
    auto a = *parse(Json{{"schema", 1}, {"apps", {app("a")}}});
    auto b = a;
    b.validators.etag = "\"v2\"";
    a.icons["a"] = {"https://example.org/i.png", kuv::SharedBytes::copy_of("one")};
    b.icons["a"] = {"https://example.org/i.png", kuv::SharedBytes::copy_of("two")};
    EXPECT_FALSE(AppsFeed::differs(a, b));
    b.icons["a"].url = "https://example.org/j.png";
    EXPECT_TRUE(AppsFeed::differs(a, b));
    // Brings both back to equal, icon address included, so that the summary alone makes the next
    // difference.
    b = a;
    b.apps[0].summary["en"] = "new";
    EXPECT_TRUE(AppsFeed::differs(a, b));
}

TEST(ListedApps, TheRunningAppAndAppsWithoutTargetsAreNotListed) {
    FeedApp store_app;
    store_app.token = "notes";
    // There is no page, but a store link is target enough. Normalising ignores case and the
    // hyphen, so this id equals "org.example.notesapp"; an underscore also counts like a dot in
    // the organisation's form.
    store_app.ios = kuv::corvane::FeedStoreLink{"org.Example.Notes-App", "https://apps.example/notes"};
    const std::pair<std::string, bool> cases[] = {
        {"dev.other.app", true},
        {"org.example.notesapp", false},   // the ios id, normalised
        {"ORG.CORVANE.APP.NOTES", false},  // the organisation's id for the token
        {"org_corvane_app_notes", false},
    };
    for (const auto& [running, listed] : cases) {
        SCOPED_TRACE(running);
        EXPECT_EQ(kuv::corvane::app_is_listed(store_app, running), listed);
    }
    // The running id is unrelated here, so the missing page and store links are the only reason to
    // leave this app out.
    FeedApp nowhere;
    nowhere.token = "x";
    EXPECT_FALSE(kuv::corvane::app_is_listed(nowhere, "dev.other.app"));
}

TEST(BuiltInFeed, ComesFromTheAssetsAndIsEmptyWithoutThem) {
    {
        // The inner block ends this change before the second ScopedEnv sets the same variables.
        kuv::testing::ScopedEnv env{{"KUV_PIECE_ASSET_ROOT", KUV_CORVANE_ASSETS}, {"KUV_ASSET_ROOT", std::nullopt}};
        const AppsFeed feed = AppsFeed::built_in();
        ASSERT_FALSE(feed.apps.empty());
        EXPECT_EQ(feed.validators, kuv::http::Validators{});
    }
    kuv::testing::TempDir empty;
    // Missing assets are no error: the result is a feed without apps and icons.
    kuv::testing::ScopedEnv env{{"KUV_PIECE_ASSET_ROOT", empty.path().string()}, {"KUV_ASSET_ROOT", std::nullopt}};
    const AppsFeed feed = AppsFeed::built_in();
    EXPECT_TRUE(feed.apps.empty());
    EXPECT_TRUE(feed.icons.empty());
}

}  // namespace
