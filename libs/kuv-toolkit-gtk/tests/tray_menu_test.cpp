// A status item's description becomes tray data: menu entries numbered in
// pre-order with the table of what a click does, the icon as a theme name
// and pixmaps, and the item's first fields.
#include "gtk_fixture.hpp"
#include "tray/tray_menu.hpp"

#include <kuv/testing/scoped_env.hpp>

#include <fstream>

namespace tray_menu_test {

using kuv::gtk::tray::TrayAction;
namespace tray = kuv::gtk::tray;

// Menu models and item specs are built by hand and passed to the tray functions, and the plain
// data that comes back is compared. tray_menu_items returns a tree of entries and fills a separate
// table of actions whose ids refer to those entries; the menu tests check the two together. The
// icon tests need GTK because status_icon draws pixmaps in the current light or dark appearance,
// while the menu and field tests run without it.
kuv::MenuItem item(std::string title, std::uint64_t action) {
    kuv::MenuItem made;
    made.title = std::move(title);
    made.action = action;
    return made;
}

struct Shown {
    std::int32_t id;
    std::string label;
    bool separator = false;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// Writes an entry before its children, so the flat list is in the same pre-order as the numbering
// and can be compared directly.
void flatten(const std::vector<kuv::dbus::MenuItem>& items, std::vector<Shown>& out) {
    for (const auto& entry : items) {
        out.push_back({entry.id, entry.label, entry.separator});
        flatten(entry.children, out);
    }
}

TEST(TrayMenu, EntriesAreNumberedInPreOrderAndALeftOutItemStillTakesItsNumber) {
    kuv::Submenu lists;
    lists.title = "Lists";
    lists.entries = {item("Inbox", 5), item("Today", 6)};
    kuv::MenuItem inert;  // neither an action nor a role: nothing to click
    inert.title = "Nothing";
    struct Case {
        const char* name;
        kuv::MenuModel menu;
        std::vector<Shown> shown;
        std::vector<TrayAction> actions;
    };
    // A submenu takes a number but has no row among the actions: Lists is 1, and its items 2 and 3
    // are the ones that can be clicked. In the second case the inert item uses up 2 without being
    // shown, so Close is 3 in both the entries and the table.
    const std::vector<Case> cases{
        {"submenu and separator", {lists, kuv::MenuSeparator{}},
         {{1, "Lists"}, {2, "Inbox"}, {3, "Today"}, {4, "", true}},
         {{2, TrayAction::Kind::MenuAction, 5}, {3, TrayAction::Kind::MenuAction, 6}}},
        {"left out", {item("Open", 1), inert, item("Close", 3)},
         {{1, "Open"}, {3, "Close"}},
         {{1, TrayAction::Kind::MenuAction, 1}, {3, TrayAction::Kind::MenuAction, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passed by reference, as the counter has to carry on through nested menus; the first
        // entry gets the starting value.
        std::int32_t next_id = 1;
        std::vector<TrayAction> actions;
        std::vector<Shown> shown;
        flatten(tray::tray_menu_items(c.menu, next_id, actions), shown);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(actions, c.actions);
    }
}

TEST(TrayMenu, QuitChecksAndTheEnabledFlagReachTheEntries) {
    // No title is set: the label "Quit" checked below is supplied for the role.
    kuv::MenuItem quit;
    quit.role = kuv::MenuRole::Quit;
    kuv::MenuItem checked = item("Pinned", 2), unchecked = item("Muted", 3), disabled = item("Sync", 4);
    checked.check_state = true;
    unchecked.check_state = false;
    disabled.enabled = false;
    std::int32_t next_id = 1;
    std::vector<TrayAction> actions;
    const auto items = tray::tray_menu_items({quit, checked, unchecked, disabled}, next_id, actions);
    ASSERT_EQ(items.size(), 4U);
    EXPECT_EQ(items[0].label, "Quit");
    // Quitting is a kind of its own, so it carries 0 in place of an application action.
    EXPECT_EQ(actions.front(), (TrayAction{1, TrayAction::Kind::QuitCommand, 0}));
    // An unset check state differs from false: the first means no check mark at all, the second
    // one that is switched off.
    EXPECT_EQ(items[0].toggle, kuv::dbus::MenuToggle::None);
    EXPECT_EQ(items[1].toggle, kuv::dbus::MenuToggle::On);
    EXPECT_EQ(items[2].toggle, kuv::dbus::MenuToggle::Off);
    EXPECT_TRUE(items[2].enabled);
    EXPECT_FALSE(items[3].enabled);
}

class TrayIcon : public kuv::gtk::testing::GtkTest {
protected:
    // The colour scheme is shared by the whole process. Resetting it here and not in the tests
    // covers those that end early on a failed assertion.
    void TearDown() override {
        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_DEFAULT);
    }
    static std::vector<std::int32_t> sizes(const std::vector<kuv::dbus::IconPixmap>& pixmaps) {
        std::vector<std::int32_t> found;
        for (const auto& pixmap : pixmaps) found.push_back(pixmap.width);
        return found;
    }
    // The colour of every pixel that shows, as 0xRRGGBB; none when they differ.
    static std::optional<std::uint32_t> only_colour(const kuv::dbus::IconPixmap& pixmap) {
        std::optional<std::uint32_t> colour;
        for (const std::uint32_t pixel : pixmap.pixels) {
            // The top byte is the alpha, and fully transparent pixels have no colour to compare.
            // Partly covered edge pixels do count: 0x80FFFFFF is read as 0xFFFFFF, so the check
            // holds only if colours are not multiplied by their alpha.
            if ((pixel >> 24) == 0) continue;
            if (colour && *colour != (pixel & 0xFFFFFF)) return std::nullopt;
            colour = pixel & 0xFFFFFF;
        }
        return colour;
    }
};

TEST_F(TrayIcon, ASymbolIsDrawnInTheAppearancesOneColourAtFourSizes) {
    kuv::StatusItemSpec spec;
    spec.icon = kuv::Symbol::Star;
    spec.monochrome = false;  // symbols are one colour whatever the flag says
    for (const auto& [scheme, colour] : {std::pair{ADW_COLOR_SCHEME_FORCE_DARK, 0xFFFFFFu},
                                         std::pair{ADW_COLOR_SCHEME_FORCE_LIGHT, 0x1A1A1Au}}) {
        SCOPED_TRACE(colour);
        // Set before the icon is made, because the colour is drawn into the pixels and a finished
        // icon does not follow a later change.
        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), scheme);
        const auto icon = tray::status_icon(spec);
        EXPECT_EQ(sizes(icon.pixmaps), (std::vector<std::int32_t>{16, 22, 32, 48}));
        // A pixmap with nothing drawn gives no colour and fails here too, so this also shows that
        // each size holds some ink.
        for (const auto& pixmap : icon.pixmaps) EXPECT_EQ(only_colour(pixmap), colour);
    }
}

TEST_F(TrayIcon, AnAssetGivesItsOwnPixelsAndAMissingOneTheEnvironmentsIconName) {
    kuv::testing::TempDir folder;
    std::ofstream(folder.path() / "dot.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#ff0000"/></svg>)";
    // The first variable names the folder where assets are looked up, the second the icon name to
    // fall back on. Both are set from the start, so the drawn icon's empty name shows that the
    // fallback is used only when the asset is missing.
    const kuv::testing::ScopedEnv env{{"KUV_VECTOR_SVG_ROOT", folder.path().string()}, {"KUV_ICON_NAME", "ostrel-tray"}};
    kuv::StatusItemSpec spec;
    spec.icon = kuv::StatusIconAsset{"dot"};
    const auto drawn = tray::status_icon(spec);
    EXPECT_EQ(drawn.name, "");
    ASSERT_EQ(sizes(drawn.pixmaps), (std::vector<std::int32_t>{16, 22, 32, 48}));
    EXPECT_EQ(only_colour(drawn.pixmaps.front()), 0xFF0000u);
    spec.monochrome = true;
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_DARK);
    // The monochrome flag replaces the asset's red with the one colour of the dark appearance,
    // white.
    EXPECT_EQ(only_colour(tray::status_icon(spec).pixmaps.back()), 0xFFFFFFu);

    spec.icon = kuv::StatusIconAsset{"absent"};
    // Nothing is drawn for a missing asset: the pixmaps are empty and the name alone stands for
    // the icon.
    EXPECT_EQ(tray::status_icon(spec), (tray::TrayIcon{"ostrel-tray", {}}));
}

TEST(TrayFields, TheTooltipStandsInForAnEmptyTitleAndAnItemWithoutActivationIsAMenu) {
    kuv::StatusItemSpec spec;
    spec.id = "planner";
    spec.tooltip = "3 due today";
    auto fields = tray::tray_fields(spec);
    EXPECT_EQ(fields.id, "planner");
    EXPECT_EQ(fields.title, "3 due today");
    EXPECT_EQ(fields.tooltip, "3 due today");
    // No activation is set yet, so a click has only the menu to open.
    EXPECT_TRUE(fields.item_is_menu);
    EXPECT_EQ(fields.status, kuv::dbus::ItemStatus::Active);
    // Once a title is given it wins over the tooltip, and setting an activation stops the item
    // from being only a menu.
    spec.title = "Ostrel";
    spec.activate = 9;
    fields = tray::tray_fields(spec);
    EXPECT_EQ(fields.title, "Ostrel");
    EXPECT_FALSE(fields.item_is_menu);
}

} // namespace tray_menu_test
