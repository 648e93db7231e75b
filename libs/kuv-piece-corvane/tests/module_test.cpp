// The module's feed state and its throttle, and the piece's catalog. Each
// scenario runs on a thread of its own: the state is per thread.
#include <kuv/piece-corvane/feed_cache.hpp>
#include <kuv/piece-corvane/module.hpp>

#include <kuv/base/log.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/localization/fluent/bundle.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include "corvane_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace kuv::corvane;
using kuv::testing::on_fresh_thread;

class CorvaneModule : public ::testing::Test {
protected:
    // The id doubles as a directory name: the scripted-run test writes its cached feed below the
    // cache path under this same id, so the two must change together.
    kuv::corvane::testing::CorvaneEnv corvane{"dev.test.corvane"};

    // Everything but the token is fixed, so two feeds made with the same token carry equal content
    // and two with different tokens do not.
    static AppsFeed feed_with_app(std::string token) {
        AppsFeed feed;
        FeedApp app;
        app.token = std::move(token);
        app.name["en"] = "Name";
        app.page = "https://example.org/";
        feed.apps.push_back(app);
        return feed;
    }
};

TEST_F(CorvaneModule, OneRefreshAtATimeAndNoneWithinTheIntervalAfterASuccess) {
    on_fresh_thread([] {
        auto first = begin_refresh();
        ASSERT_TRUE(first);
        EXPECT_FALSE(begin_refresh()) << "a second refresh while one runs";
        // No feed stands for a failed fetch. It ends the running refresh without starting the
        // interval, which is why the next begin_refresh is granted.
        EXPECT_FALSE(finish_refresh(std::nullopt));
        auto retry = begin_refresh();
        ASSERT_TRUE(retry) << "a failure before any success allows the next try at once";
        EXPECT_TRUE(finish_refresh(feed_with_app("new")));
        EXPECT_FALSE(begin_refresh()) << "within 900 seconds of a success";
    });
}

TEST_F(CorvaneModule, OnlyAChangedFeedReplacesTheHeldOneAndBumpsTheVersion) {
    on_fresh_thread([] {
        int runs = 0;
        // The effect runs once when it is made, so `runs` starts at 1; reading current_feed inside
        // it is what subscribes it to later changes.
        kuv::create_effect([&] {
            current_feed();
            ++runs;
        });
        ASSERT_TRUE(begin_refresh());
        auto version = finish_refresh(feed_with_app("a"));
        ASSERT_TRUE(version);
        // finish_refresh stores the feed and hands back the version signal, but the caller does
        // the bump. Without this line the effect would not run again and `runs` would stay at 1.
        version->update([](std::uint64_t& count) { ++count; });
        kuv::drain_effects();
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(current_feed()->apps.at(0).token, "a");

        // Only the etag differs from the held feed, and validators do not count as a change.
        // finish_refresh is called without begin_refresh here, since the success above would have
        // it refused.
        AppsFeed same = feed_with_app("a");
        same.validators.etag = "\"v2\"";
        EXPECT_FALSE(finish_refresh(std::move(same)));
        kuv::drain_effects();
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(current_feed()->validators.etag, std::nullopt) << "an equal feed is discarded, validators and all";
    });
}

TEST_F(CorvaneModule, AScriptedRunUsesTheBuiltInFeedAndNeverRefreshes) {
    const std::string_view cached =
        R"({"schema":1,"apps":[{"token":"cached","name":{"en":"C"},"page":"https://c.example/"}]})";
    ASSERT_TRUE(write_file_atomically(corvane.cache.path() / "dev.test.corvane" / "corvane" / "apps.json",
                                      std::span(reinterpret_cast<const std::uint8_t*>(cached.data()), cached.size())));
    // Shows first that the cached file is found and readable, so the different token below comes
    // from the scripted setting and not from a bad file.
    on_fresh_thread([] { EXPECT_EQ(current_feed()->apps.at(0).token, "cached"); });
    kuv::testing::ScopedEnv scripted{{"KUV_SCRIPT", "1"}};
    on_fresh_thread([] {
        EXPECT_EQ(current_feed()->apps.at(0).token, "ostrel");
        refresh_if_due();
        // begin_refresh itself does not look at the scripted setting. It would be refused had
        // refresh_if_due left a refresh running.
        EXPECT_TRUE(begin_refresh()) << "refresh_if_due started nothing";
    });
}

// A toolkit that tells the program when it goes to the background and
// comes back, as a phone's does.
class ForegroundTree final : public kuv::testing::HeadlessTree {
public:
    bool lifecycle_supported(kuv::LifecyclePhase) override { return true; }
};

struct DebugLevel {
    // Initialized before the constructor body runs, so it holds the earlier threshold, which the
    // destructor puts back.
    kuv::log::Level saved = kuv::log::threshold();
    DebugLevel() { kuv::log::set_threshold(kuv::log::Level::Debug); }
    ~DebugLevel() { kuv::log::set_threshold(saved); }
};

// Prepared twice, the module hears each notice once: the handlers of the
// first preparation stay registered but do nothing, and a second launch
// notice is not heard at all.
TEST_F(CorvaneModule, EachNoticeIsHeardOnceByTheLatestPreparationAndLaunchOnlyOnce) {
    on_fresh_thread([] {
        const DebugLevel level;
        const kuv::log::Capture log;
        kuv::install_tree(std::make_unique<ForegroundTree>());
        corvane_prepare();
        corvane_prepare();
        // Two preparations and four notices could give eight messages; three are expected, one per
        // phase, with the second DidLaunch adding none.
        for (const auto phase : {kuv::LifecyclePhase::DidLaunch, kuv::LifecyclePhase::DidLaunch,
                                 kuv::LifecyclePhase::DidEnterBackground, kuv::LifecyclePhase::WillEnterForeground})
            kuv::lifecycle(phase);
        // The texts are compared whole and in order, version included.
        EXPECT_EQ(log.messages("kuv_piece_corvane"),
                  (std::vector<std::string>{"Corvane module heard Launch (kuv-piece-corvane/0.1.2)",
                                            "Corvane module heard Background (kuv-piece-corvane/0.1.2)",
                                            "Corvane module heard Foreground (kuv-piece-corvane/0.1.2)"}));
        kuv::install_tree(nullptr);
    });
}

TEST(CorvaneCatalog, EveryLocaleDefinesTheSameSixteenMessages) {
    const auto& catalog = corvane_catalog();
    EXPECT_EQ(catalog.name, "kuv_piece_corvane");
    EXPECT_EQ(catalog.default_locale, "en");
    std::vector<std::string> tags;
    for (const auto& entry : catalog.entries) tags.emplace_back(entry.tag);
    // The comparison depends on order, so a new locale goes in at its sorted place, and the bundle
    // count at the end of this test rises with it.
    EXPECT_EQ(tags, (std::vector<std::string>{"ar", "de", "en", "es", "fr", "hi", "id", "it", "ja", "ko", "pt-BR",
                                              "ru", "zh-CN"}));
    const auto bundles = kuv::localization::build_bundles(catalog.entries);
    for (const char* key : {"title", "subtitle", "about_header", "about_mission", "about_promise", "website",
                            "support_header", "donate", "donate_caption", "support_footer", "news_header",
                            "apps_header", "apps_footer_ios", "apps_footer_android", "apps_footer_other", "all_apps"})
        for (const auto& [tag, bundle] : bundles) {
            SCOPED_TRACE(tag + " " + key);
            EXPECT_TRUE(bundle.has_message(key));
        }
    // With no bundles the loop above would check nothing and still pass; this count rules that
    // out. Sixteen keys in 13 bundles make 208 checks.
    EXPECT_EQ(bundles.size(), 13u);
}

// The About section opens with the mission and the Support section closes
// with the funding; a few lines apart, the two must not read as one sentence
// said twice.
TEST(CorvaneCatalog, TheSupportFooterDoesNotRepeatTheMissionsOpening) {
    const auto bundles = kuv::localization::build_bundles(corvane_catalog().entries);
    // Formats with no arguments. The message and its value are dereferenced unchecked, so the key
    // must exist in every bundle.
    const auto text = [](const auto& bundle, const char* key) {
        std::vector<std::string> errors;
        return bundle.format_pattern(*bundle.message(key)->value, nullptr, errors);
    };
    for (const auto& [tag, bundle] : bundles) {
        SCOPED_TRACE(tag);
        const std::string mission = text(bundle, "about_mission");
        const std::string footer = text(bundle, "support_footer");
        // Counts the leading bytes both texts share, stopping at the end of the shorter one. These
        // are bytes, not characters: in UTF-8 one common kana is three bytes and passes, but if
        // the next two kana differ and still share their first byte, the count is 4 and the test
        // fails.
        const auto shared = std::mismatch(mission.begin(), mission.end(), footer.begin(), footer.end()).first - mission.begin();
        EXPECT_LT(shared, 4) << mission << " / " << footer;
    }
}

}  // namespace
