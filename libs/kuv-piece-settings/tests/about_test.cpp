// The About record's version line, the About page's parts and the About
// command, each on a thread of its own.
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/piece-settings/about.hpp>
#include <kuv/piece-settings/registry.hpp>
#include <kuv/piece-settings/window.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/window/windows.hpp>

#include <gmock/gmock.h>

#include <string>

namespace kuv::settings {
namespace {

using testing::FreshCore;
using testing::with_fresh_core;

// Installs a registry that holds the given record and leaves linked providers out, so the outcome
// depends on the record alone. The description is moved from and is spent after the return.
std::shared_ptr<SettingsRegistry> installed_with(AboutInfo about) {
    Preferences description;
    description.without_linked_providers = true;
    description.presentation = SettingsPresentation::Window;
    return std::move(description).with_about(std::move(about)).install();
}

std::string shown(FreshCore& core, std::string_view element_id) {
    const auto node = tree::find_by_element_id(element_id);
    if (!node) return "<none>";
    return core.tree->node_text(*node).value();
}

// The message isolates the version it is given, as every placeable.
TEST(AboutRecord, TheVersionLineNamesVersionAndBuild) {
    struct Case {
        const char* name;
        std::optional<std::string> version, build, app_version;
        std::optional<std::string> line, native;
    };
    // Each case has two results: the localized line, where the invisible marks U+2068 and U+2069
    // enclose the version, and the plain form without them. In the third case the version is
    // absent, so the application's 2.0 is used and build 7 follows it. In the last case both
    // results are nullopt, not empty texts.
    const std::vector<Case> cases{
        {"version and build", "1.0.2", "63", std::nullopt, "Version \u20681.0.2\u2069 (63)", "1.0.2 (63)"},
        {"an empty build is left out", "1.0.2", "", std::nullopt, "Version \u20681.0.2\u2069", "1.0.2"},
        {"the application's version stands in", std::nullopt, "7", "2.0", "Version \u20682.0\u2069 (7)", "2.0 (7)"},
        {"no version: no line, whatever the build", std::nullopt, "7", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh core for every case keeps the 2.0 set for the third from serving as the version
        // of the fourth.
        with_fresh_core([&](FreshCore&) {
            localization::set_locale("en");
            if (c.app_version) windows::set_app_config(AppConfig{}.with_version(*c.app_version));
            AboutInfo about;
            about.version = c.version;
            about.build = c.build;
            EXPECT_EQ(version_line(about), c.line);
            EXPECT_EQ(version_with_build(about), c.native);
        });
    }
}

TEST(AboutPage, ShowsTheNameVersionLinksInOrderAndTheCopyright) {
    with_fresh_core([](FreshCore& core) {
        localization::set_locale("en");
        AboutInfo about = AboutInfo::of_build("1.0.2", "63")
                              .link(std::string("Website"), "https://example.org")
                              .link(std::string("Source"), "https://example.org/source")
                              .link(std::string("Forum"), "https://example.org/forum");
        about.privacy = "https://example.org/privacy";
        about.copyright = Text(std::string("© The authors"));
        const auto registry = installed_with(std::move(about));
        // Mounting consumes the piece, hence the move out of the returned box. The drain after it
        // runs the queued effects before the tree is read.
        std::move(*about_page(registry)).mount(core.window);
        drain_effects();

        EXPECT_EQ(shown(core, "about_name"), "Kuv") << "no name of its own: the application's";
        EXPECT_EQ(shown(core, "about_version"), "Version \u20681.0.2\u2069 (63)");
        // A tagline that was not given has no element at all, rather than an empty label.
        EXPECT_EQ(shown(core, "about_tagline"), "<none>");
        // Link ids count from 0 in the order the links were added, so the third one, Forum, is
        // about_link:2.
        EXPECT_EQ(shown(core, "about_link:0"), "Website");
        EXPECT_EQ(shown(core, "about_link:2"), "Forum");
        EXPECT_EQ(shown(core, "about_privacy"), "Privacy Policy");
        EXPECT_EQ(shown(core, "about_copyright"), "© The authors");
        const auto third = tree::find_by_element_id("about_link:2");
        ASSERT_TRUE(third);
        // The tap goes to the third link, so opening the first by mistake would show. The match
        // below covers the whole list of opened addresses: a second opening would fail it too.
        testing::HeadlessTree::inject(*third, ev::Tap{});
        drain_effects();
        EXPECT_THAT(core.record->opened_urls, ::testing::ElementsAre("https://example.org/forum"));
    });
}

// Every text the node and the nodes below it show, depth first.
std::vector<std::string> texts_under(FreshCore& core, NodeId node) {
    std::vector<std::string> texts;
    // The node's own text comes before those of its children, which gives the depth-first order. A
    // node without text adds nothing, but its children are still visited.
    if (auto text = core.tree->node_text(node)) texts.push_back(std::move(*text));
    for (const NodeId child : core.tree->node(node)->children) {
        for (std::string& text : texts_under(core, child)) texts.push_back(std::move(text));
    }
    return texts;
}

// A record without a name shows the name the application runs under, on
// the About page, in the settings screen's About entry and in the dialog.
TEST(AboutPage, WithoutANameTheApplicationsOwnIsShown) {
    struct Case {
        const char* name;
        std::optional<std::string> title, display_name, record_name;
        std::string shown;
    };
    // Each case adds one source that beats the ones before it: the default title, then the
    // configured title, the display name and last the record's own name. With "Jotter", "Jotter
    // Notes" and "Planner" all set, "Planner" is shown.
    const std::vector<Case> cases{
        {"no configuration: the framework's title", std::nullopt, std::nullopt, std::nullopt, "Kuv"},
        {"the application's title", "Jotter", std::nullopt, std::nullopt, "Jotter"},
        {"its display name before its title", "Jotter", "Jotter Notes", std::nullopt, "Jotter Notes"},
        {"the record's own name first", "Jotter", "Jotter Notes", "Planner", "Planner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        with_fresh_core([&](FreshCore& core) {
            localization::set_locale("en");
            // Without a title no configuration is set at all, so the first case sees the
            // framework's own default. A display name in a case therefore takes effect only
            // together with a title.
            if (c.title) {
                AppConfig config;
                config.title = *c.title;
                config.display_name = c.display_name;
                windows::set_app_config(config);
            }
            AboutInfo about;
            if (c.record_name) about.name = Text(*c.record_name);
            const auto registry = installed_with(std::move(about));
            EXPECT_EQ(about_name(*registry->about), c.shown);

            // The page and the settings window are both brought up in one core, so one drain
            // serves both before their elements are looked up.
            std::move(*about_page(registry)).mount(core.window);
            show_settings_window(registry);
            drain_effects();
            EXPECT_EQ(shown(core, "about_name"), c.shown);
            const auto entry = tree::find_by_element_id("settings_about");
            ASSERT_TRUE(entry);
            // The name need not be the text of the entry node itself: it may sit on a node below
            // it, beside other texts.
            EXPECT_THAT(texts_under(core, *entry), ::testing::Contains(c.shown));
        });
    }
}

TEST(AboutPage, AnOwnPageReplacesTheStandardOneUnlessItMakesNone) {
    for (const bool makes_one : {true, false}) {
        SCOPED_TRACE(makes_one);
        with_fresh_core([&](FreshCore& core) {
            AboutInfo about;
            // The function may decline by returning nullopt. The standard page then takes its
            // place, so the two checks below expect exactly one of the two ids in either pass.
            about.page = std::make_shared<const std::function<std::optional<AnyPieceBox>()>>(
                [makes_one]() -> std::optional<AnyPieceBox> {
                    if (!makes_one) return std::nullopt;
                    return erase(label(std::string("own")) | id("own_about"));
                });
            std::move(*about_page(installed_with(std::move(about)))).mount(core.window);
            drain_effects();
            EXPECT_EQ(tree::find_by_element_id("own_about").has_value(), makes_one);
            EXPECT_EQ(tree::find_by_element_id("about_name").has_value(), !makes_one);
        });
    }
}

// Without a dialog of the toolkit linked in, the About command opens a window.
TEST(AboutSurface, TheAboutCommandOpensTheAboutWindowTitledWithTheName) {
    with_fresh_core([](FreshCore& core) {
        localization::set_locale("en");
        AboutInfo about = AboutInfo::of_build("1.0.2", "63");
        about.name = Text(std::string("Planner"));
        // The returned pointer is dropped here, so the command has to work without the caller
        // keeping the registry.
        installed_with(std::move(about));
        ASSERT_TRUE(about_command());
        (*menu::action_handler(*about_command()))();
        drain_effects();
        // The window is looked up by its fixed id, not by its title, which changes with the
        // record's name.
        const auto window = windows::find("kuv.about");
        ASSERT_TRUE(window);
        EXPECT_EQ(shown(core, "about_name"), "Planner");
        EXPECT_FALSE(tree::find_by_element_id("about_done")) << "windows stand beside each other: no Done";
    });
}

TEST(AboutSurface, NoRecordRegistersNoAboutCommand) {
    with_fresh_core([](FreshCore&) {
        // The same setup as installed_with, short of a record. Linked providers stay out here as
        // well, so the missing command follows from the description alone.
        Preferences description;
        description.without_linked_providers = true;
        std::move(description).install();
        EXPECT_FALSE(about_command());
    });
}

} // namespace
} // namespace kuv::settings
