#include <kuv/tree/testing/fresh_core.hpp>
#include <kuv/tree/testing/glib_loop.hpp>

#include <kuv/ambient/ambient.hpp>
#include <kuv/base/log.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/frame/frame.hpp>
#include <kuv/frame/testing/headless_frame_scheduler.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/window/status.hpp>
#include <kuv/window/window_frames.hpp>
#include <kuv/window/windows.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace kuv {
namespace {

using kuv::testing::FreshCore;
using kuv::testing::ScopedEnv;
using kuv::testing::TempDir;
using kuv::testing::HeadlessFrameScheduler;
using kuv::testing::with_fresh_core;

// Counts operations of exactly this name, over everything recorded since the core was made.
std::size_t count(const FreshCore& core, std::string_view operation) {
    return static_cast<std::size_t>(std::ranges::count(core.record->operations, operation));
}

// A non-zero attached value makes the window auxiliary: closing it never ends the application, and
// it does not keep the application running.
AppConfig window_config(std::optional<std::string> id = std::nullopt, std::uint8_t attached = 0) {
    AppConfig config;
    config.window_id = std::move(id);
    config.attached = attached;
    return config;
}

// Leaves out the nodes, so the callers compare only the requests and their order.
std::vector<WindowStateRequest> states(const FreshCore& core) {
    std::vector<WindowStateRequest> requests;
    for (const auto& [node, request] : core.record->window_states) requests.push_back(request);
    return requests;
}

TEST(AppConfigDefaults, ArePortraitAndPlain) {
    const AppConfig config;
    EXPECT_EQ(config.default_size, (Size{480, 640}));
    EXPECT_EQ(config.title, "Kuv");
    EXPECT_TRUE(config.decorated && config.resizable);
    EXPECT_EQ(config.title_bar_style, 0);
    EXPECT_EQ(config.background_style, 3);
    EXPECT_EQ(config.attached, 0);
    // The stored configuration belongs to the thread, so a new one starts without any.
    kuv::testing::on_fresh_thread([] {
        EXPECT_EQ(windows::app_config(), std::nullopt);
        AppConfig stored;
        stored.version = "";
        windows::set_app_config(stored);
        EXPECT_EQ(windows::app_config()->version, "");
    });
}

TEST(AppConfigDefaults, WithVersionAndWithIdReplaceOnlyTheirField) {
    AppConfig config;
    config.version = "0.9";
    config.window_id = "old";
    config.title = "Planner";
    // Each call returns a changed copy, which lets them be chained and leaves the original as it
    // was.
    const AppConfig changed = config.with_version("1.0.2").with_id("kuv.preferences");
    EXPECT_EQ(changed.version, "1.0.2");
    EXPECT_EQ(changed.window_id, "kuv.preferences");
    EXPECT_EQ(changed.title, "Planner");
    EXPECT_EQ(config.version, "0.9");
}

TEST(Windows, OpeningAnOpenIdBringsItForwardWithoutBuilding) {
    with_fresh_core([](FreshCore& core) {
        windows::register_main_window(core.window, create_owner());
        int built = 0;
        const auto first = windows::open_window(window_config("notes"), [&](NodeId) { ++built; });
        // A newly created native window becomes the key window without being presented.
        EXPECT_EQ(windows::key_window(), first);
        const auto again = windows::open_window(window_config("notes"), [&](NodeId) { ++built; });
        EXPECT_EQ(again, first);
        EXPECT_EQ(built, 1);
        // The one presentation comes from the second call, which found the id open and ran no
        // builder.
        EXPECT_EQ(count(core, "present_modal"), 1u);
        EXPECT_EQ(windows::find("notes"), first);
        EXPECT_EQ(windows::host_window("notes"), first);
    });
}

// Element look-ups start in the first shown window, as the window reports
// it; the tree asks without being taken a second time.
TEST(Windows, AHiddenMainWindowLeavesElementLookupsToTheShownOne) {
    with_fresh_core([](FreshCore& core) {
        windows::register_main_window(core.window, create_owner());
        // Gives every label the same id, so the look-up has to choose between windows.
        const auto labelled = [](NodeId parent) {
            const NodeId label = create_child(parent, "kuv.label", AnyValue{});
            tree::set_element_id(label, "probe");
            return label;
        };
        const NodeId in_main = labelled(core.window);
        NodeId in_second;
        windows::open_window(window_config("notes"), [&](NodeId root) { in_second = labelled(root); });
        EXPECT_EQ(tree::find_by_element_id("probe"), in_main) << "both shown: the main window is searched first";

        tree::set_window_state(core.window, WindowFlagRequest{WindowFlag::Visible, false});
        EXPECT_EQ(tree::find_by_element_id("probe"), in_second);
        // Here the look-up starts from a tree that is already borrowed.
        EXPECT_EQ(with_tree([](Tree& tree) { return tree.find_by_element_id("probe"); }), in_second);

        tree::set_window_state(core.window, WindowFlagRequest{WindowFlag::Visible, true});
        EXPECT_EQ(tree::find_by_element_id("probe"), in_main);
    });
}

TEST(Windows, AClosingNativeWindowIsGoneForLookups) {
    with_fresh_core([](FreshCore& core) {
        windows::register_main_window(core.window, create_owner());
        const auto first = windows::open_window(window_config("notes"), [](NodeId) {});
        windows::dismiss(first);
        // The second call finds the window already marked as closing, so the toolkit is asked
        // once.
        windows::dismiss(first);
        EXPECT_EQ(count(core, "close_dialog"), 1u);
        EXPECT_EQ(windows::find("notes"), std::nullopt);
        EXPECT_EQ(windows::key_window(), std::nullopt);
        // The id is free again although the old window is still there, so a new one is created.
        const auto second = windows::open_window(window_config("notes"), [](NodeId) {});
        EXPECT_NE(second, first);
        // A closing window keeps its record until close() runs, which is why three roots are
        // listed.
        EXPECT_EQ(windows::root_nodes(), (std::vector<NodeId>{core.window, first, second}));
    });
}

TEST(Windows, ClosingAWindowCancelsItsTickAndDropsItsHandlers) {
    with_fresh_core([](FreshCore&) {
        const auto scheduler = std::make_shared<HeadlessFrameScheduler>();
        frame::install_scheduler(scheduler);
        AppConfig config;
        // Attached, so that closing the only window does not end the application.
        config.attached = 1;
        const auto window = windows::open_window(config, [](NodeId) {});
        auto handler = std::make_shared<frame::FrameHandler>([](const FrameTiming&) { return false; });
        // The handler is moved into the subscription, leaving no owner in the test; the weak
        // pointer then shows when the subscription lets go.
        const std::weak_ptr<frame::FrameHandler> watch = handler;
        frame::subscribe(NodeId{2, 1}, window, std::move(handler));
        ASSERT_EQ(scheduler->requests().size(), 1u);
        windows::close(window);
        // The window's pending frame request is withdrawn along with its handlers.
        EXPECT_TRUE(scheduler->requests()[0].withdrawn);
        EXPECT_TRUE(watch.expired());
    });
}

TEST(Windows, ClosingAnAuxiliaryWindowNeverQuits) {
    with_fresh_core([](FreshCore& core) {
        // No main window is registered, so the registry is empty after the close. It is the
        // auxiliary mark alone that prevents a quit.
        const auto window = windows::open_window(window_config("kuv.preferences", 1), [](NodeId) {});
        windows::close(window);
        EXPECT_EQ(count(core, "quit"), 0u);
        EXPECT_TRUE(windows::root_nodes().empty());
    });
}

TEST(Windows, ContentIsBuiltUnderTheWindowsOwnerAndScope) {
    with_fresh_core([](FreshCore& core) {
        windows::register_main_window(core.window, create_owner());
        std::optional<NodeId> scope;
        Owner content_owner;
        // The owner is copied out of the builder to be asked about after the window has gone.
        const auto window = windows::open_window(window_config(), [&](NodeId root) {
            EXPECT_EQ(root, current_window_root());
            scope = current_window_root();
            content_owner = current_owner();
        });
        EXPECT_EQ(scope, window);
        EXPECT_TRUE(owner_is_alive(content_owner));
        windows::close(window);
        // Closing disposes the window's owner, and with it all that the content created under it.
        EXPECT_FALSE(owner_is_alive(content_owner));
    });
}

TEST(Windows, ToolkitEventsReachTheRecord) {
    with_fresh_core([](FreshCore& core) {
        windows::register_main_window(core.window, create_owner());
        const auto other = windows::open_window(window_config(), [](NodeId) {});
        // Opening the second window had made it the key window; the event moves that to the main
        // one.
        post_event(core.window, ev::WindowActiveChanged{true});
        EXPECT_EQ(windows::key_window(), core.window);
        post_event(core.window, ev::ContentResized{1300, 950});
        // A content size of 1300 by 950 falls into the Large width class and the Expanded height
        // class.
        EXPECT_EQ(ambient::size_class_untracked(core.window), (SizeClass{WidthClass::Large, HeightClass::Expanded}));
        post_event(other, ev::WindowStateChanged{2});
        EXPECT_EQ(windows::mode(other), WindowMode::Maximized);
        EXPECT_TRUE(states(core).empty());  // a reported mode is not sent back
        windows::set_mode(other, WindowMode::Fullscreen);
        // Repeating the current mode sends nothing, so only one request is recorded.
        windows::set_mode(other, WindowMode::Fullscreen);
        EXPECT_EQ(states(core), (std::vector<WindowStateRequest>{WindowMode::Fullscreen}));
        post_event(core.window, ev::WindowActiveChanged{false});
        EXPECT_EQ(windows::key_window(), std::nullopt);
        // After the deactivation there is no key window, yet the active window is still the main
        // one.
        EXPECT_EQ(windows::active_window(), core.window);
    });
}

TEST(Windows, ACloseRequestClosesOnALaterTurn) {
    with_fresh_core([](FreshCore& core) {
        // The close is posted to the main loop, so a poster has to be installed for it to arrive.
        kuv::testing::install_glib_posters();
        windows::register_main_window(core.window, create_owner());
        const auto other = windows::open_window(window_config("other"), [](NodeId) {});
        post_event(other, ev::WindowCloseRequested{});
        // Right after the event the window is still registered; only running the loop closes it.
        EXPECT_EQ(windows::find("other"), other);
        EXPECT_TRUE(kuv::testing::run_loop_until([] { return !windows::find("other"); }));
        EXPECT_EQ(windows::main_window(), core.window);
    });
}

TEST(Windows, FramesAreRestoredAndRememberedBySize) {
    TempDir dir;
    ScopedEnv env{{"KUV_DATA_DIR", dir.path().string()}, {"KUV_CACHE_DIR", std::nullopt}};
    // Saved before the window opens, so that opening has something to restore.
    frames::save("notes", {700, 500, true});
    with_fresh_core([](FreshCore& core) {
        windows::register_main_window(core.window, create_owner());
        auto config = window_config();
        config.frame_key = "notes";
        const auto window = windows::open_window(config, [](NodeId) {});
        // The size is requested before the mode, so the window knows its normal size when it is
        // maximized.
        EXPECT_EQ(states(core), (std::vector<WindowStateRequest>{WindowSizeRequest{700, 500}, WindowMode::Maximized}));
        // Stands for a resize by the user: closing has to store this frame, 640 by 480 and not
        // maximized, over the 700 by 500 saved at the start.
        core.tree->set_frame(window, {0, 0, 640, 480});
        windows::set_mode(window, WindowMode::Normal);
        windows::close(window);
        EXPECT_EQ(frames::restore("notes"), (frames::RememberedFrame{640, 480, false}));
    });
}

TEST(Windows, MinimisedAndFullscreenWindowsKeepTheirRememberedFrame) {
    TempDir dir;
    ScopedEnv env{{"KUV_DATA_DIR", dir.path().string()}, {"KUV_CACHE_DIR", std::nullopt}};
    with_fresh_core([](FreshCore& core) {
        core.tree->set_frame(core.window, {0, 0, 900, 700});
        // Their size is not the one to come back to, so neither mode writes anything. The loop
        // runs while nothing is saved yet, so a write by either would show.
        for (const auto mode : {WindowMode::Minimized, WindowMode::Fullscreen}) windows::remember_frame(core.window, "main", mode);
        EXPECT_EQ(frames::restore("main"), std::nullopt);
        windows::remember_frame(core.window, "main", WindowMode::Maximized);
        // A maximized window does store its size, with the flag set.
        EXPECT_EQ(frames::restore("main"), (frames::RememberedFrame{900, 700, true}));
    });
}

TEST(Windows, ACoverStandsInWhenTheToolkitCannotOpenWindows) {
    with_fresh_core([](FreshCore& core) {
        kuv::testing::install_glib_posters();
        windows::register_main_window(core.window, create_owner());
        // A width class above Compact is what makes an attached cover ask for a sheet.
        ambient::update_size_class(core.window, {WidthClass::Expanded, HeightClass::Medium});
        core.record->window_outcome = WindowOutcome::Unsupported;
        // The end of the transition is held back, so the test can look at the cover between its
        // dismissal and its removal.
        core.record->cover_dismissal = kuv::testing::CoverDismissal::Held;  // a renderer with a dismissal transition
        const auto cover = windows::open_window(window_config("kuv.preferences", 1), [](NodeId) {});
        EXPECT_EQ(core.tree->node(cover)->kind, "kuv.cover");
        // A cover lives inside the main window, so that is the window hosting it.
        EXPECT_EQ(windows::host_window("kuv.preferences"), core.window);
        auto presentations = [&] {
            std::vector<CoverPresentation> seen;
            // Other modifiers are recorded too; only the presentations are kept, in the order they
            // were sent.
            for (const auto& [node, modifier] : core.record->modifiers)
                if (const auto* presentation = modifier.get<CoverPresentation>()) seen.push_back(*presentation);
            return seen;
        };
        windows::dismiss(cover);
        // Its dismissed flag is already set, so this call adds no further presentation.
        windows::dismiss(cover);
        // The headless tree has no cover sheets: shown with the fallback mark.
        EXPECT_EQ(presentations(), (std::vector<CoverPresentation>{{true, true}, {false, false}}));
        EXPECT_EQ(windows::find("kuv.preferences"), cover);  // until the transition ends
        post_event(cover, ev::CoverDismissed{});
        EXPECT_TRUE(kuv::testing::run_loop_until([] { return !windows::find("kuv.preferences"); }));
        // The cover was attached, and the main window is still open besides.
        EXPECT_EQ(count(core, "quit"), 0u);
    });
}

// Every child of a cover fills the size the renderer reported for the
// cover: the whole window when it is shown, and each new size after that.
TEST(Windows, ACoverGivesWhatItHoldsTheSizeReportedForIt) {
    with_fresh_core([](FreshCore& core) {
        windows::register_main_window(core.window, create_owner());
        core.record->window_outcome = WindowOutcome::Unsupported;
        std::vector<NodeId> content;
        const auto cover = windows::open_window(window_config("sheet"), [&](NodeId root) {
            for (int i = 0; i < 2; ++i) {
                content.push_back(create_child(root, "kuv.container", AnyValue{}));
                // A natural size far from the cover's shows that the layout fills the cover and
                // does not follow its children.
                core.tree->set_natural_size(content.back(), {50, 20});
            }
        });
        tree::relayout();
        // Both children get the whole area at the origin; they overlap and are not stacked.
        for (NodeId node : content) EXPECT_EQ(core.tree->node(node)->frame, (Rect{0, 0, 800, 600}));
        // A new size from the renderer lays the content out again without a further relayout call.
        post_event(cover, ev::Resized{400, 300});
        for (NodeId node : content) EXPECT_EQ(core.tree->node(node)->frame, (Rect{0, 0, 400, 300}));
    });
}

TEST(Windows, ACoverIsShownAndReopenedMarkedForLayoutWithTheFallbackWhereSheetsAreMissing) {
    struct Case {
        const char* name;
        double window_width;  // the main window's, as the user left it
        SupportLevel sheets;
        bool fallback;
    };
    // The mark needs both a wide window and missing sheets: 900 without sheets gives it, 900 with
    // sheets does not, and 500 never asks for a sheet in the first place.
    for (const Case& c : {Case{"wide, no sheets", 900, SupportLevel::Unsupported, true},
                          Case{"wide, sheets", 900, SupportLevel::Native, false},
                          Case{"compact asks for no sheet", 500, SupportLevel::Unsupported, false}}) {
        SCOPED_TRACE(c.name);
        with_fresh_core([&](FreshCore& core) {
            windows::register_main_window(core.window, create_owner());
            core.tree->resize_window_by_user(core.window, {c.window_width, 700});
            core.record->window_outcome = WindowOutcome::Unsupported;
            core.record->capabilities[static_cast<std::size_t>(Cap::CoverSheet)] = c.sheets;
            const auto cover = windows::open_window(window_config("kuv.preferences", 1), [](NodeId) {});
            const auto& [node, modifier] = core.record->modifiers.back();
            EXPECT_EQ(node, cover);
            ASSERT_TRUE(modifier.get<CoverPresentation>());
            EXPECT_EQ(*modifier.get<CoverPresentation>(), (CoverPresentation{true, c.fallback}));
            const auto& operations = core.record->operations;
            // Searching backwards finds the latest update. The step before it in a reversed walk
            // is the operation that followed it in time.
            const auto applied = std::find(operations.rbegin(), operations.rend(), "apply_update");
            ASSERT_NE(applied, operations.rend());
            // An update that was the last operation of all would leave std::prev with nothing to
            // point at.
            ASSERT_NE(applied, operations.rbegin());
            EXPECT_EQ(*std::prev(applied), "mark_needs_layout");  // the cover's own size is measured again

            // Reopened after a dismissal, it is shown as it was first shown.
            core.record->cover_dismissal = kuv::testing::CoverDismissal::Held;
            // With the transition held, the cover stays registered, so opening its id again finds
            // it and shows it once more.
            windows::dismiss(cover);
            EXPECT_EQ(windows::open_window(window_config("kuv.preferences", 1), [](NodeId) {}), cover);
            const auto& [reopened, shown_again] = core.record->modifiers.back();
            EXPECT_EQ(reopened, cover);
            ASSERT_TRUE(shown_again.get<CoverPresentation>());
            // The fallback mark is taken from the cover's record and not worked out anew.
            EXPECT_EQ(*shown_again.get<CoverPresentation>(), (CoverPresentation{true, c.fallback}));
        });
    }
}

TEST(WindowCommands, WithoutRegistrationsNothingOpens) {
    with_fresh_core([](FreshCore&) {
        log::Capture capture;
        // Both commands refuse with a message when nothing has been registered for them.
        EXPECT_FALSE(open_preferences());
        EXPECT_FALSE(open_about());
        EXPECT_EQ(capture.messages("kuv_core::windows"),
                  (std::vector<std::string>{"open_preferences without register_preferences — ignored",
                                            "open_about without register_about — ignored"}));
        EXPECT_EQ(preferences_command(), std::nullopt);
    });
}

TEST(WindowCommands, PreferencesOpenAttachedUnderTheirIdOnce) {
    with_fresh_core([](FreshCore& core) {
        windows::register_main_window(core.window, create_owner());
        int built = 0;
        windows::register_preferences(AppConfig{}, std::make_shared<const std::function<void(NodeId)>>([&](NodeId) { ++built; }));
        const auto command = preferences_command();
        ASSERT_TRUE(command);
        // Registering again replaces the builder but keeps the command id, so menu items made with
        // it go on working.
        windows::register_preferences(AppConfig{}, std::make_shared<const std::function<void(NodeId)>>([&](NodeId) { built += 10; }));
        EXPECT_EQ(preferences_command(), command);
        EXPECT_TRUE(open_preferences());
        EXPECT_TRUE(open_preferences());
        // The replaced builder would have added 1, and building for both calls would give 20; 10
        // means the new builder ran once.
        EXPECT_EQ(built, 10);
        const auto window = windows::find("kuv.preferences");
        ASSERT_TRUE(window);
        windows::close(*window);
        EXPECT_EQ(count(core, "quit"), 0u);  // attached: never keeps or ends the application
    });
}

TEST(WindowsEnd, ClosingTheLastRegularWindowClosesTheRestAndQuitsOnce) {
    // Runs in a child process, which reports its result through the exit code.
    EXPECT_EXIT(
        {
            bool ok = false;
            with_fresh_core([&](FreshCore& core) {
                int terminations = 0;
                on_lifecycle(LifecyclePhase::WillTerminate, [&] { ++terminations; });
                windows::register_main_window(core.window, create_owner());
                windows::open_window(window_config("kuv.preferences", 1), [](NodeId) {});
                // The window left over is auxiliary, so closing the main one closes it as well and
                // then ends the application.
                windows::close(core.window);
                // Termination and quit are counted separately, so a nested close that ended the
                // application too would show up as a 2.
                ok = windows::root_nodes().empty() && terminations == 1 && count(core, "quit") == 1;
            });
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(WindowsEnd, QuitClosesEveryWindowThenTerminatesOnce) {
    EXPECT_EXIT(
        {
            bool ok = false;
            with_fresh_core([&](FreshCore& core) {
                int terminations = 0;
                // A value no real count here reaches, so a handler that never ran is not mistaken
                // for one that saw no windows.
                std::size_t open_at_termination = 99;
                on_lifecycle(LifecyclePhase::WillTerminate, [&] {
                    ++terminations;
                    open_at_termination = windows::root_nodes().size();
                });
                windows::register_main_window(core.window, create_owner());
                windows::open_window(window_config(), [](NodeId) {});
                // Both windows are regular. Closing the last one would end the application by
                // itself if quit() did not suppress it, and the count would be 2.
                windows::quit();
                ok = terminations == 1 && open_at_termination == 0 && count(core, "quit") == 1;
            });
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Closing the last window leaves the application running only while its
// status item is on the desktop: never as a process with neither.
TEST(WindowsEnd, AStatusItemKeepsTheApplicationOnlyWhileTheDesktopShowsIt) {
    for (const bool desktop_shows : {true, false}) {
        SCOPED_TRACE(desktop_shows ? "the desktop shows the item" : "the desktop shows no item");
        EXPECT_EXIT(
            {
                bool ok = false;
                with_fresh_core([&](FreshCore& core) {
                    core.record->desktop_shows_status_items = desktop_shows;
                    status::set_mode(StatusMode::On);
                    // The item has to be on the desktop before the window closes, since that is
                    // when it is asked about.
                    status::refresh();
                    windows::register_main_window(core.window, create_owner());
                    windows::close(core.window);
                    // With the item shown the application stays without any window; otherwise it
                    // quits once.
                    ok = windows::root_nodes().empty() && count(core, "quit") == (desktop_shows ? 0u : 1u);
                });
                std::_Exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(SizeAdjustments, AClosingWindowTakesOnlyItsOwn) {
    with_fresh_core([](FreshCore& core) {
        AppConfig config;
        // Attached, so closing this window leaves the application running for the checks that
        // follow.
        config.attached = 1;
        const auto other = windows::open_window(config, [](NodeId) {});
        // The third field names the window an adjustment belongs to; this one has none and must
        // outlive both removals.
        const ambient::SizeAdjustment main_window{100, 200, std::nullopt, 10};
        const ambient::SizeAdjustment mine{300, 400, other, 20};
        const ambient::SizeAdjustment theirs{500, 600, core.window, 30};
        ambient::add_size_adjustment(mine);
        ambient::add_size_adjustment(main_window);
        ambient::add_size_adjustment(theirs);
        // Added a second time, because closing has to remove every adjustment of the window and
        // not just the first.
        ambient::add_size_adjustment(mine);
        windows::close(other);
        EXPECT_EQ(ambient::size_adjustments(), (std::vector<ambient::SizeAdjustment>{main_window, theirs}));
        // Naming the main window removes only the adjustment that carries its id, not the one
        // without a window.
        ambient::forget_size_adjustments(core.window);
        EXPECT_EQ(ambient::size_adjustments(), (std::vector<ambient::SizeAdjustment>{main_window}));
    });
}

} // namespace
} // namespace kuv
