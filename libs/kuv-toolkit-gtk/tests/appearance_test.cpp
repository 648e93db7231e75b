// The desktop's appearance reaches what the renderer generated: a burst of
// changes restyles once, and symbol images follow the dark style.
#include "gtk_fixture.hpp"
#include "cairo_pixels.hpp"
#include "widget_pixels.hpp"
#include "images/button_content.hpp"
#include "lists/list_item_row.hpp"
#include "theme/animations.hpp"
#include "theme/appearance.hpp"

#include <kuv/ambient/appearance.hpp>
#include <kuv/base/cleanup.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/tree/install.hpp>

#include <adwaita.h>

#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::run_until;
namespace theme = kuv::gtk::theme;

// Stands in for the process environment, so that a test chooses exactly which variables are seen.
// A name missing from the map gives no value at all, which differs from a variable set to an empty
// string. The map is moved into the reader, which can therefore outlive the call that made it.
kuv::env::Reader environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        const auto found = values.find(name);
        return found != values.end() ? std::optional(found->second) : std::nullopt;
    };
}

// The style manager is shared by the whole process, so a scheme forced by one test is undone
// before the next. TearDown also runs when an assertion has ended the test early.
class Appearance : public GtkTest {
protected:
    void TearDown() override {
        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_DEFAULT);
    }
};

TEST_F(Appearance, ABurstOfChangesRestylesOnce) {
    theme::watch_appearance(environment({}));
    AdwStyleManager* style = adw_style_manager_get_default();
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_LIGHT);
    // Lets the refresh caused by the light scheme run first, so that it is not counted as part of
    // the burst.
    ASSERT_TRUE(kuv::gtk::testing::run_queued_steps());
    const unsigned before = theme::theme_refreshes_run();
    // Three switches and one explicit request are made before the main loop gets a turn. The count
    // must then rise by one, not by four.
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_DARK);
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_LIGHT);
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_DARK);
    theme::schedule_theme_refresh();
    ASSERT_TRUE(kuv::gtk::testing::run_queued_steps());
    EXPECT_EQ(theme::theme_refreshes_run(), before + 1);
}

// A desktop that asks for Adwaita's dark variant through GTK_THEME gets the
// dark style while the program follows the desktop, and the light one when
// the program chooses it: libadwaita alone draws, and knows which it draws.
TEST_F(Appearance, TheDarkVariantOfGtkThemeIsFollowedAsTheDesktopsPreference) {
    const kuv::testing::ScopedEnv theme{{"GTK_THEME", std::string("Adwaita:dark")}};
    theme::adopt_theme_variant();
    // Destroyed before the scoped variable is restored. It reads the plain theme name from a
    // made-up environment, so the dark preference does not carry over into later tests.
    const kuv::Cleanup light_again = [] { theme::adopt_theme_variant(environment({{"GTK_THEME", "Adwaita"}})); };
    EXPECT_EQ(g_getenv("GTK_THEME"), nullptr) << "GTK does not load its own sheet under libadwaita's";
    kuv::gtk::NativeTree tree;
    AdwStyleManager* style = adw_style_manager_get_default();
    // Following the desktop comes first and again last: the light and dark choices in between must
    // not overwrite the preference that was adopted.
    for (const auto& [scheme, dark] : {std::pair(kuv::ColorScheme::FollowSystem, true), std::pair(kuv::ColorScheme::Light, false),
                                       std::pair(kuv::ColorScheme::Dark, true), std::pair(kuv::ColorScheme::FollowSystem, true)}) {
        SCOPED_TRACE(static_cast<int>(scheme));
        tree.set_color_scheme(scheme);
        EXPECT_EQ(adw_style_manager_get_dark(style) != FALSE, dark);
    }
}

// Whether an image's picture, painted alone at 20 by 20, is white at its
// centre; none where nothing opaque is drawn there.
std::optional<bool> image_white(GtkWidget* image) {
    // A null pointer or a widget that is not an image has no picture and gives none, so callers
    // may pass a child that does not exist.
    GdkPaintable* paintable = GTK_IS_IMAGE(image) ? gtk_image_get_paintable(GTK_IMAGE(image)) : nullptr;
    if (!paintable) return std::nullopt;
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), 20, 20);
    // Hands over what was recorded and frees the snapshot; the result is null when nothing was
    // drawn.
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    if (!node) return std::nullopt;
    const kuv::gtk::testing::CairoPixels pixels(20, 20, [&](cairo_t* cr) { gsk_render_node_draw(node, cr); });
    gsk_render_node_unref(node);
    const auto centre = pixels.at(10, 10);
    // A partly covered pixel has a blended colour that says nothing about the symbol's own, so
    // only full opacity is judged.
    if (centre[3] != 255) return std::nullopt;
    return centre[0] == 255 && centre[1] == 255 && centre[2] == 255;
}

// Whether the icon-only button's symbol is drawn in white.
bool drawn_white(GtkWidget* button) { return image_white(gtk_button_get_child(GTK_BUTTON(button))) == true; }

TEST_F(Appearance, SymbolImagesOfButtonsFollowTheDarkStyle) {
    theme::watch_appearance(environment({}));
    AdwStyleManager* style = adw_style_manager_get_default();
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_LIGHT);
    // A new widget has a floating reference. The button is never put into a window that would take
    // it, so the test takes it over here and releases it at the end.
    GtkWidget* button = g_object_ref_sink(gtk_button_new());
    kuv::gtk::images::set_button_content(button, {"Mark", kuv::ButtonIcon{kuv::Symbol::CircleFilled}, true});
    kuv::gtk::images::apply_button_style(button, kuv::ButtonAppearance::Default);
    EXPECT_FALSE(drawn_white(button));
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_DARK);
    // The new image need not be there as soon as the scheme is set, so the main loop runs until it
    // is.
    EXPECT_TRUE(run_until([&] { return drawn_white(button); }));
    g_object_unref(button);
}

// A tint that follows the appearance takes the other colour's class, and
// is drawn in it, once the style changes.
TEST_F(Appearance, TintedButtonsTakeTheirColourForTheNewStyle) {
    theme::watch_appearance(environment({}));
    AdwStyleManager* style = adw_style_manager_get_default();
    // The palette the program installs as the appearance changes.
    kuv::ThemePalette::install(kuv::ThemePalette::for_appearance(false));
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_LIGHT);
    ASSERT_TRUE(kuv::gtk::testing::run_queued_steps());
    GtkWidget* window = gtk_window_new();
    // Runs on every way out, including an assertion that returns early, so the window does not
    // stay open for later tests.
    const kuv::Cleanup close = [&] { gtk_window_destroy(GTK_WINDOW(window)); };
    GtkWidget* button = gtk_button_new();
    gtk_widget_set_size_request(button, 80, 32);
    gtk_window_set_child(GTK_WINDOW(window), button);
    // The class name holds the colour in hexadecimal: 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153,
    // or 33, 66 and 99. The light tint is thus 336699 and the dark one, with 0.6, 0.2 and 0.2, is
    // 993333.
    kuv::gtk::images::apply_button_style(button, kuv::Color::adaptive({0.2, 0.4, 0.6, 1}, {0.6, 0.2, 0.2, 1}));
    gtk_window_present(GTK_WINDOW(window));
    // Before it is mapped and has a size there is nothing drawn to read a colour from.
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(button) && gtk_widget_get_width(button) > 0; }));
    const auto centre = [&] {
        return kuv::gtk::testing::drawn_colour(button, gtk_widget_get_width(button) / 2, gtk_widget_get_height(button) / 2);
    };
    EXPECT_TRUE(gtk_widget_has_css_class(button, "kuv-tint-336699"));
    EXPECT_EQ(centre(), (std::array<int, 3>{51, 102, 153}));
    // The palette is exchanged before the style changes, so that a restyle started by the change
    // already finds the dark colours.
    kuv::ThemePalette::install(kuv::ThemePalette::for_appearance(true));
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_DARK);
    EXPECT_TRUE(run_until([&] { return gtk_widget_has_css_class(button, "kuv-tint-993333"); }));
    // The old class has to go as the new one comes, or the rules of both tints would apply to the
    // button.
    EXPECT_FALSE(gtk_widget_has_css_class(button, "kuv-tint-336699"));
    EXPECT_EQ(centre(), (std::array<int, 3>{153, 51, 51}));
}

// Whether the row's leading icon is drawn, and in white.
std::optional<bool> leading_icon_white(GtkWidget* row) {
    // The icon is the first child of the row's first child; if either is missing the result is
    // none, not false.
    GtkWidget* leading = gtk_widget_get_first_child(row);
    return image_white(leading ? gtk_widget_get_first_child(leading) : nullptr);
}

TEST_F(Appearance, UntintedAssetIconsOfListRowsFollowTheDarkStyle) {
    kuv::testing::TempDir assets;
    // Declared after the directory, so the variable is put back before the directory it points to
    // is removed.
    kuv::testing::ScopedEnv env;
    env.set("KUV_VECTOR_SVG_ROOT", assets.path().string());
    // The square names no fill, which SVG draws as black, and it covers the whole picture, so the
    // centre is opaque. The unnamed stream is closed at the end of the statement, so the file is
    // complete before the row looks for it.
    std::ofstream(assets.path() / "inbox.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect width=\"16\" height=\"16\"/></svg>";
    theme::watch_appearance(environment({}));
    AdwStyleManager* style = adw_style_manager_get_default();
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_LIGHT);
    kuv::ListItemProps props;
    props.title = "Inbox";
    props.leading_image = kuv::NamedImage{"inbox"};
    GtkWidget* row = g_object_ref_sink(kuv::gtk::lists::new_list_item_row(props));
    // Compared with false and not merely negated: an icon that is not drawn at all gives none and
    // fails here.
    EXPECT_EQ(leading_icon_white(row), false) << "the asset is not drawn in the light foreground";
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_DARK);
    EXPECT_TRUE(run_until([&] { return leading_icon_white(row) == true; }));
    g_object_unref(row);
}

// The value differs from the real name by its capital and its trailing space, so neither may be
// evened out before comparing.
TEST_F(Appearance, OnlyTheExactThemeNamesForceAStyle) {
    theme::watch_appearance(environment({{"KUV_THEME", "Dark "}}));
    EXPECT_EQ(adw_style_manager_get_color_scheme(adw_style_manager_get_default()), ADW_COLOR_SCHEME_DEFAULT);
}

TEST_F(Appearance, KuvThemeDarkForcesTheDarkStyle) {
    theme::watch_appearance(environment({{"KUV_THEME", "dark"}}));
    EXPECT_EQ(adw_style_manager_get_color_scheme(adw_style_manager_get_default()), ADW_COLOR_SCHEME_FORCE_DARK);
    // Besides the requested scheme, the style actually in use is checked.
    EXPECT_TRUE(adw_style_manager_get_dark(adw_style_manager_get_default()));
}

bool toolkit_animations() {
    // GLib writes a gboolean, which has the size of an int, so the address of a C++ bool would not
    // do.
    gboolean enabled = TRUE;
    g_object_get(gtk_settings_get_default(), "gtk-enable-animations", &enabled, nullptr);
    return enabled != FALSE;
}

// What the desktop does to the setting: the program hears it as a change.
void desktop_sets_animations(bool enabled) {
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", enabled ? TRUE : FALSE, nullptr);
}

TEST_F(Appearance, AScriptedRunSwitchesAnimationsOffAndStillFollowsTheDesktop) {
    kuv::install_tree(std::make_unique<kuv::gtk::NativeTree>());
    const kuv::Cleanup uninstall = [] { kuv::install_tree(nullptr); };
    // Starts with animations on, so that finding them off after the next line is the doing of the
    // scripted run and not left from an earlier test.
    desktop_sets_animations(true);
    theme::watch_appearance(environment({{"KUV_SCRIPT", "1"}}));
    EXPECT_FALSE(toolkit_animations());
    // Two answers are kept apart here: the toolkit's setting is off for the script, while the wish
    // of the desktop is still to animate.
    EXPECT_FALSE(theme::system_reduce_motion()) << "the desktop still has animations on";

    // The setting is already off because of the script, so this write does not alter its value,
    // yet it has to be heard as the desktop's own change.
    desktop_sets_animations(false);
    EXPECT_TRUE(theme::system_reduce_motion());
    EXPECT_TRUE(kuv::reduce_motion()) << "the framework heard the change";
    // The desktop's wish is taken in again while the setting itself is put back to off.
    desktop_sets_animations(true);
    EXPECT_FALSE(toolkit_animations()) << "the toolkit's animations stay off";
    EXPECT_FALSE(theme::system_reduce_motion());
}

TEST_F(Appearance, AnEmptyScriptLeavesTheDesktopsAnimationsAndFollowsTheirChanges) {
    desktop_sets_animations(true);
    // A variable that is set but empty does not make a scripted run, so the toolkit's setting is
    // left as the desktop has it.
    theme::watch_appearance(environment({{"KUV_SCRIPT", ""}}));
    EXPECT_TRUE(toolkit_animations());
    EXPECT_FALSE(kuv::reduce_motion());

    desktop_sets_animations(false);
    EXPECT_TRUE(theme::system_reduce_motion());
    desktop_sets_animations(true);
    EXPECT_TRUE(toolkit_animations());
    EXPECT_FALSE(theme::system_reduce_motion());
}

TEST_F(Appearance, TheDefaultTextDirectionIsTheProgramLocales) {
    // Set before watching starts, because the default direction is expected as soon as
    // watch_appearance returns.
    kuv::set_rtl(true);
    theme::watch_appearance(environment({}));
    EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_RTL);
    // The label gets no direction of its own and so reports the default; its Hebrew text does not
    // decide the result.
    GtkWidget* label = g_object_ref_sink(gtk_label_new("שלום"));
    EXPECT_EQ(gtk_widget_get_direction(label), GTK_TEXT_DIR_RTL);
    g_object_unref(label);
    // Both directions are global to the process, so they are put back for the tests that follow.
    kuv::set_rtl(false);
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
}

// GTK holds this setting in 1024ths of a dot per inch, so the usual 96 is stored as 98304.
int font_resolution() {
    int dpi = 0;
    g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &dpi, nullptr);
    return dpi;
}

// What the desktop does when the user changes its text size.
void desktop_sets_font_resolution(int dpi) { g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", dpi, nullptr); }

// The desktop's text size is the framework's text scale: a label shown in a
// window grows with it and the layout makes room for it, and whatever reads
// the scale runs again, as it does when the size goes back.
TEST_F(Appearance, TheDesktopsTextSizeIsTheTextScaleThatLabelsAndItsReadersFollow) {
    const int desktop = font_resolution();
    // Declared first and so run last, after the window and the tree below are gone.
    const kuv::Cleanup restore = [desktop] { desktop_sets_font_resolution(desktop); };
    // Sets a known starting point, whatever the desktop uses: 96 dots per inch is a text scale of
    // 1.
    desktop_sets_font_resolution(96 * 1024);
    theme::watch_appearance(environment({}));

    GtkWidget* window = gtk_window_new();
    GtkWidget* host = gtk_fixed_new();
    gtk_window_set_child(GTK_WINDOW(window), host);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    auto native = std::make_unique<kuv::gtk::NativeTree>(kuv::gtk::build_renderer_registry());
    // The tree is handed over to install_tree, while mount_root is called on the GTK type, so a
    // plain pointer to it is kept.
    kuv::gtk::NativeTree* tree = native.get();
    kuv::install_tree(std::move(native));
    const kuv::Owner owner = kuv::create_owner();
    // The order matters: the owner is disposed while its tree is still installed, and the window
    // that hosts the widgets goes last.
    const kuv::Cleanup close = [&] {
        kuv::dispose_owner(owner);
        kuv::install_tree(nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
    };
    const kuv::NodeId root = kuv::with_tree([&](kuv::Tree&) { return tree->mount_root(host, 400, 300); });
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(host); }));

    std::vector<double> scales;
    const kuv::NodeId label = kuv::with_owner(owner, [&] {
        // An effect runs once when it is created and again when something it read changes, so the
        // list grows by one entry for each run.
        kuv::create_effect([&] { scales.push_back(kuv::text_scale()); });
        return kuv::mount_piece(kuv::label("Water the plants"), root);
    });
    kuv::tree::relayout();
    const auto standard = kuv::tree::frame(label);
    ASSERT_TRUE(standard);
    EXPECT_EQ(scales, std::vector<double>{1.0});

    // 144 against the usual 96 is a scale of 1.5. The scale itself can be read at once, while the
    // effect that depends on it runs only when effects are drained.
    desktop_sets_font_resolution(144 * 1024);
    EXPECT_EQ(kuv::text_scale(), 1.5);
    ASSERT_TRUE(run_until([&] {
        kuv::drain_effects();
        return scales.size() == 2;
    }));
    EXPECT_EQ(scales.back(), 1.5);
    // No relayout is asked for after the change, so the larger frame has to come from the change
    // of scale itself.
    const auto larger = kuv::tree::frame(label);
    ASSERT_TRUE(larger);
    EXPECT_GT(larger->width, standard->width);
    EXPECT_GT(larger->height, standard->height);

    desktop_sets_font_resolution(96 * 1024);
    ASSERT_TRUE(run_until([&] {
        kuv::drain_effects();
        return scales.size() == 3;
    }));
    EXPECT_EQ(scales.back(), 1.0);
    // The frame must match the first one exactly, so no rounding or leftover size may build up
    // over a change and its return.
    EXPECT_EQ(kuv::tree::frame(label), standard);
}

} // namespace
