/*
 * Checks two functions that turn GTK title bar settings into behaviour, each from a table of
 * inputs and expected results. One takes a decoration layout and the rights of a window and
 * returns the layout without the forbidden buttons; the other maps the double-click setting to an
 * action. Neither needs a display.
 */
#include <kuv/toolkit-gtk/title_bar.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

using kuv::gtk::TitleBarAction;
using kuv::gtk::WindowControls;

TEST(DecorationLayout, DropsOnlyTheButtonsTheWindowForbidsAndKeepsEverySide) {
    constexpr WindowControls all{};
    constexpr WindowControls fixed_size{.minimizable = false, .maximizable = false};
    constexpr WindowControls undeletable{.deletable = false};
    constexpr WindowControls none{false, false, false};
    struct Case {
        const char* layout;
        WindowControls controls;
        const char* expected;
    };
    // Names must match exactly, so "Close" and " close" stay. Colons and empty entries are kept as
    // written: "a:b:close" without closing gives "a:b:", while "minimize,minimize" loses both and
    // gives an empty text.
    const std::vector<Case> cases{
        {"menu:minimize,maximize,close", fixed_size, "menu:close"},
        {"menu:minimize,maximize,close", undeletable, "menu:minimize,maximize"},
        {"menu:minimize,maximize,close", none, "menu:"},
        {"close,minimize:", undeletable, "minimize:"},
        {"close,minimize:maximize", undeletable, "minimize:maximize"},
        {"menu:minimize,,close", all, "menu:minimize,,close"},
        {"Close:minimize", undeletable, "Close:minimize"},
        {"", none, ""},
        {"a:b:close", undeletable, "a:b:"},
        {"minimize,minimize", {.minimizable = false}, ""},
        {"icon,menu:close", none, "icon,menu:"},
        {" close:maximize ", none, " close:maximize "},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.layout);
        EXPECT_EQ(kuv::gtk::filter_decoration_layout(test.layout, test.controls), test.expected);
    }
}

// An empty setting counts as toggle-maximize. Unsupported values such as "lower", or a different
// letter case, lead to no action.
TEST(DecorationLayout, TheDoubleClickSettingNamesTheTitleBarAction) {
    const std::vector<std::pair<const char*, TitleBarAction>> cases{
        {"", TitleBarAction::ToggleMaximize},        {"toggle-maximize", TitleBarAction::ToggleMaximize},
        {"minimize", TitleBarAction::Minimize},      {"menu", TitleBarAction::Menu},
        {"none", TitleBarAction::NoAction},              {"lower", TitleBarAction::NoAction},
        {"Toggle-Maximize", TitleBarAction::NoAction},
    };
    for (const auto& [setting, action] : cases) {
        SCOPED_TRACE(setting);
        EXPECT_EQ(kuv::gtk::title_bar_action(setting), action);
    }
}

} // namespace
