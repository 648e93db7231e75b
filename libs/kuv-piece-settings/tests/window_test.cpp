// The ways to the settings (the Preferences and About commands, routes and
// deep links) and what they open, each on a thread of its own so the
// window, route and settings state start empty.
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/base/log.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/piece-settings/about.hpp>
#include <kuv/piece-settings/window.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/window/windows.hpp>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace kuv::settings {
namespace {

using testing::FreshCore;
using testing::with_fresh_core;

// Installs preferences descriptions on a fresh core, opens them through commands, routes, page
// names and taps, and reads back the windows, element ids and registry signals that result.
// Descriptions are assembled by two helpers and installed by each test, which may still change
// them before that. The command and tap helpers drain the effects themselves; after a route, a
// page name or a direct signal write, a test drains them before it looks for the elements that
// follow.
void set_capability(FreshCore& core, Cap cap, SupportLevel level) {
    core.record->capabilities[static_cast<std::size_t>(cap)] = level;
}

// The id yields every name the tests look up: "sync" gives the title "Title of sync", the row text
// "in sync" and the element id "caption_sync". An invisible group gets a predicate that returns
// false; otherwise the group's default visibility stays untouched.
SettingsGroup shown_group(std::string id, bool visible = true) {
    SettingsGroup group(id, std::string("Title of " + id));
    group = std::move(group).row(SettingsRow::caption(std::string("in " + id)).id_text("caption_" + id));
    if (!visible) group.visible = std::make_shared<const std::function<bool()>>([] { return false; });
    return group;
}

// Adds the groups in the order given, which decides the first visible group, and always attaches
// About information. The result is not installed yet, so a caller can still set fields such as the
// width.
Preferences described(std::vector<SettingsGroup> groups, SettingsPresentation presentation) {
    Preferences description;
    description.presentation = presentation;
    description.without_linked_providers = true;
    description.title = Text(std::string("Preferences"));
    for (auto& group : groups) description = std::move(description).group(std::move(group));
    return std::move(description).with_about(AboutInfo::of_build("1.0.2", "63"));
}

// Tells whether an element with this id exists in the tree; its visibility and position are not
// looked at.
bool shown(std::string_view element_id) { return tree::find_by_element_id(element_id).has_value(); }

// Looks up the handler by the command's number and calls it directly, with no menu involved. A
// failed assertion ends this helper only, and the calling test goes on.
void run_command(std::optional<std::uint64_t> command) {
    ASSERT_TRUE(command);
    const auto handler = menu::action_handler(*command);
    ASSERT_TRUE(handler);
    (*handler)();
    drain_effects();
}

// Injects the tap straight into the node with this id, so no coordinates matter, then drains the
// effects so the caller sees the pages or windows it opened.
void tap(std::string_view element_id) {
    const auto node = tree::find_by_element_id(element_id);
    ASSERT_TRUE(node) << element_id;
    testing::HeadlessTree::inject(*node, ev::Tap{});
    drain_effects();
}

TEST(SettingsWindow, ThePreferencesCommandOpensTheWindowOnceAndBringsItForward) {
    with_fresh_core([](FreshCore&) {
        localization::set_locale("en");
        const auto registry = described({shown_group("general")}, SettingsPresentation::Window).install();
        EXPECT_FALSE(windows::find("kuv.preferences"));
        run_command(preferences_command());
        const auto window = windows::find("kuv.preferences");
        ASSERT_TRUE(window);
        EXPECT_TRUE(shown("settings_stack"));
        EXPECT_TRUE(shown("settings_about"));
        EXPECT_TRUE(shown("caption_general")) << "the one group's rows sit on the root page";
        EXPECT_FALSE(shown("prefs_group:general")) << "no row for the only group";
        run_command(preferences_command());
        EXPECT_EQ(windows::root_nodes().size(), 1u) << "one settings window";
        // The same node as before, so the second command did not close the window and open
        // another.
        EXPECT_EQ(windows::find("kuv.preferences"), window);
    });
}

// The settings window keeps the size it is described with, however short
// its first page: the pages opened next may need the whole height.
TEST(SettingsWindow, TheSettingsWindowKeepsItsDescribedSizeOverAShortFirstPage) {
    with_fresh_core([](FreshCore& core) {
        localization::set_locale("en");
        Preferences description = described({shown_group("general")}, SettingsPresentation::Window);
        // The described size is that of the whole window. The content below is therefore narrower
        // by two frame widths, and lower by two frame widths plus the title bar.
        description.width = 560;
        description.height = 640;
        std::move(description).install();
        run_command(preferences_command());
        const auto window = windows::find("kuv.preferences");
        ASSERT_TRUE(window);
        const auto content = tree::frame(*window);
        ASSERT_TRUE(content);
        // What the window shows inside its title bar and frame.
        const double frames = 2 * core.record->window_frame;
        EXPECT_EQ(content->width, 560 - frames);
        EXPECT_EQ(content->height, 640 - frames - core.record->title_bar_height);
    });
}

// Where no settings stack can take a sub-page, its row opens a window of its
// own, 480 by 560, and only once; a page shorter than that window shrinks
// it to the page's height.
TEST(SettingsWindow, ASubpageWithoutAStackOpensOneWindowOfItsOwn) {
    struct Case {
        const char* name;
        double page_height;
        bool fitted;  // the window ends at the page's bottom
    };
    // A page of 900 exceeds the window's 560, so the window keeps its size; a page of 120 is
    // lower, so the content height becomes exactly 120.
    for (const Case& c : {Case{"taller page", 900, false}, Case{"short page", 120, true}}) {
        SCOPED_TRACE(c.name);
        with_fresh_core([&](FreshCore& core) {
            localization::set_locale("en");
            SettingsGroup group("general", std::string("General"));
            // As the only group, its rows sit on the root page, so "advanced" can be tapped
            // without pushing a group page first.
            group = std::move(group).row(SettingsRow::subpage(std::string("Advanced"), [&] {
                                             return erase(label(std::string("deep")) | frame(200, c.page_height) | id("deep"));
                                         }).id_text("advanced"));
            described({std::move(group)}, SettingsPresentation::Window).install();
            run_command(preferences_command());
            tap("advanced");
            // The window's name ends in the row's title, "Advanced", not in its element id
            // "advanced".
            const auto window = windows::find("kuv.settings.Advanced");
            ASSERT_TRUE(window);
            EXPECT_TRUE(shown("deep"));
            const auto content = tree::frame(*window);
            ASSERT_TRUE(content);
            // What the window shows inside its title bar and frame.
            const double frames = 2 * core.record->window_frame;
            if (c.fitted) {
                EXPECT_EQ(content->height, c.page_height);
            } else {
                EXPECT_EQ(content->width, 480 - frames);
                EXPECT_EQ(content->height, 560 - frames - core.record->title_bar_height);
            }

            tap("advanced");
            EXPECT_EQ(windows::find("kuv.settings.Advanced"), window);
            EXPECT_EQ(windows::root_nodes().size(), 2u) << "the settings window and one sub-page window";
        });
    }
}

TEST(SettingsWindow, RoutesReachTheSettingsTheAboutWindowAndVisibleGroups) {
    struct Case {
        const char* route;
        bool taken;
        const char* window;  // the window it opens, if any
        const char* selected;  // the window shows the first visible group unless told
    };
    // Only the first segment picks the group, so "sync/further" selects "sync". A hidden group is
    // refused just like an unknown name, and "about" opens its window without selecting any group.
    for (const Case& c : {Case{"settings", true, "kuv.preferences", "general"},
                          Case{"about", true, "kuv.about", ""},
                          Case{"sync", true, "kuv.preferences", "sync"},
                          Case{"sync/further", true, "kuv.preferences", "sync"},
                          Case{"hidden", false, nullptr, ""},
                          Case{"nowhere", false, nullptr, ""}}) {
        SCOPED_TRACE(c.route);
        with_fresh_core([&](FreshCore&) {
            localization::set_locale("en");
            const auto registry = described({shown_group("general"), shown_group("sync"), shown_group("hidden", false)},
                                            SettingsPresentation::Window)
                                      .install();
            EXPECT_EQ(nav::apply_route(c.route), c.taken);
            drain_effects();
            if (c.window) {
                EXPECT_TRUE(windows::find(c.window));
            } else {
                EXPECT_TRUE(windows::root_nodes().empty()) << "nothing opened";
            }
            EXPECT_EQ(registry->selected_group.get_untracked(), c.selected);
        });
    }
}

TEST(SettingsWindow, OpenPageNamesAGroupOrTheAboutSurface) {
    with_fresh_core([](FreshCore&) {
        localization::set_locale("en");
        // No registry exists yet, so even a name that is valid later is refused.
        EXPECT_FALSE(open_page("general")) << "before installation";
        const auto registry =
            described({shown_group("general"), shown_group("sync"), shown_group("hidden", false)},
                      SettingsPresentation::Window)
                .install();
        EXPECT_FALSE(open_page("hidden"));
        EXPECT_FALSE(open_page("nowhere"));
        EXPECT_TRUE(windows::root_nodes().empty());
        EXPECT_TRUE(open_page("general/deeper"));
        // Read without a drain in this test: the selection is already in place when open_page
        // returns.
        EXPECT_EQ(registry->selected_group.get_untracked(), "general");
        EXPECT_TRUE(windows::find("kuv.preferences"));
        EXPECT_TRUE(open_page("about"));
        EXPECT_TRUE(windows::find("kuv.about"));

        EXPECT_TRUE(open_page("sync")) << "the open window goes to the group";
        drain_effects();
        // The size is asserted before the element is read, because indexing an empty path would be
        // undefined behaviour.
        ASSERT_EQ(registry->page_path.get_untracked().size(), 1u);
        EXPECT_EQ(registry->page_path.get_untracked()[0].name, "sync");
        EXPECT_TRUE(shown("caption_sync"));
    });
}

TEST(SettingsWindow, OpenBeforeInstallationWarnsAndOpensNothing) {
    with_fresh_core([](FreshCore&) {
        // The capture has to exist before open() runs in order to record its warning; the matcher
        // then accepts exactly one message.
        const log::Capture capture;
        EXPECT_FALSE(open());
        EXPECT_THAT(capture.messages("kuv_piece_settings"),
                    ::testing::ElementsAre("kuv-piece-settings: open() before Preferences::install()"));
        EXPECT_TRUE(windows::root_nodes().empty());
    });
}

// Without an application menu the application shows its own entry; until
// it does, routes open the settings in a window of their own.
TEST(SettingsWindow, InTheAppWithoutAMenuRoutesOpenTheScreenUntilTheAppHasItsEntry) {
    with_fresh_core([](FreshCore& core) {
        localization::set_locale("en");
        // Set before install(), because in_app is already checked on the registry that install()
        // returns: the automatic presentation turns to in-app here.
        set_capability(core, Cap::AppMenu, SupportLevel::Unsupported);
        const auto registry =
            described({shown_group("general"), shown_group("sync")}, SettingsPresentation::Automatic).install();
        ASSERT_TRUE(registry->in_app);
        EXPECT_TRUE(registry->needs_navigation_entry());
        EXPECT_FALSE(preferences_command()) << "nothing registered for a Preferences command";

        EXPECT_TRUE(nav::apply_route("sync"));
        drain_effects();
        EXPECT_TRUE(windows::find("kuv.preferences"));
        ASSERT_EQ(registry->page_path.get_untracked().size(), 1u);
        EXPECT_EQ(registry->page_path.get_untracked()[0].name, "sync");
        EXPECT_TRUE(shown("prefs_group:sync")) << "the group's page is pushed";

        // The flag is consulted when a route is applied, so setting it after installation is
        // enough to have a visible group's route declined.
        registry->has_navigation_entry = true;
        EXPECT_FALSE(nav::apply_route("general")) << "the application's own entry takes over";
    });
}

TEST(SettingsScreen, TheAboutEntryAndGroupRowsPushTheirPages) {
    with_fresh_core([](FreshCore&) {
        localization::set_locale("en");
        auto own_row = shown_group("account");
        own_row.subpage = true;
        // With three visible groups each one checked gets a row, whether or not its subpage flag
        // is set, and the captions wait on pages not yet pushed.
        const auto registry = described({shown_group("general"), shown_group("sync"), std::move(own_row)},
                                        SettingsPresentation::Window)
                                  .install();
        show_settings_window(registry);
        drain_effects();
        EXPECT_TRUE(shown("prefs_group:account"));
        EXPECT_TRUE(shown("prefs_group:general"));
        EXPECT_FALSE(shown("caption_general")) << "two groups: rows, not sections";

        tap("settings_about");
        ASSERT_EQ(registry->page_path.get_untracked().size(), 1u);
        // A path entry without a name stands for the About page; group pages carry their group's
        // id.
        EXPECT_FALSE(registry->page_path.get_untracked()[0].name) << "the About page";
        EXPECT_TRUE(shown("about_page"));

        // Emptying the path returns to the root list, and the drain lets the tree follow before
        // the next tap looks for its row.
        registry->page_path.set({});
        drain_effects();
        tap("prefs_group:sync");
        EXPECT_TRUE(shown("caption_sync"));
        EXPECT_EQ(settings_page_title("sync"), "Title of sync");
    });
}

TEST(SettingsScreen, AGroupListWithoutVisibleGroupsIsEmpty) {
    with_fresh_core([](FreshCore& core) {
        const auto registry = described({shown_group("hidden", false)}, SettingsPresentation::Window).install();
        // Mounted straight into the core's window, without opening a settings window. The
        // description still carries About information, yet that alone does not bring up the stack.
        std::move(*settings_group_list(registry)).mount(core.window);
        drain_effects();
        EXPECT_FALSE(shown("settings_stack"));
        EXPECT_EQ(registry->selected_group.get_untracked(), "");
    });
}

} // namespace
} // namespace kuv::settings
