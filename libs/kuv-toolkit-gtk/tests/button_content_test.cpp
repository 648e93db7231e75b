// Button content: title, icon, both or the icon alone, its appearance or
// tint and its checked state, on real buttons.
#include "images/button_content.hpp"
#include "images/svg_paintable.hpp"
#include "lib/toolkit_state.hpp"
#include "native_tree_fixture.hpp"
#include "svg_assets.hpp"
#include "widget_pixels.hpp"

#include <kuv/layout/layout.hpp>
#include <kuv/pieces/updates.hpp>

#include <adwaita.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

using kuv::ButtonAppearance;
using kuv::ButtonIcon;
using kuv::NodeId;
using kuv::Symbol;
using kuv::gtk::images::ButtonContent;
using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::NativeTreeTest;

// Checks what a button shows and how it is styled, on two levels. The tests on this fixture call
// the content, checked and style functions directly on a bare GtkButton that the fixture owns,
// while the NativeTreeTest ones create button nodes and change them through the tree's updates.
// Results are read back from GTK: child widgets, CSS classes, accessible state, and pixels where
// the colour matters. Tests that read drawn pixels of a node need show(), a layout and a wait for
// the widget's size, in that order. The colour scheme and the set of tint classes are shared state
// that outlasts a single button.
class ButtonContentTest : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before a widget is created.
        if (HasFatalFailure()) return;
        // A new widget carries a floating reference. Sinking it makes the fixture the owner, so
        // the button survives without a parent until TearDown gives the reference back.
        button = g_object_ref_sink(gtk_button_new());
    }
    void TearDown() override {
        // TearDown runs even when SetUp returned early, and button is still null then.
        if (button) g_object_unref(button);
    }
    GtkWidget* child() { return gtk_button_get_child(GTK_BUTTON(button)); }
    std::string tooltip() {
        const char* text = gtk_widget_get_tooltip_text(button);
        // GTK returns null when no tooltip is set, and a std::string can't be built from null.
        return text ? text : "<none>";
    }

    GtkWidget* button = nullptr;
};

// A symbol without a theme icon, drawn from its own document.
constexpr Symbol drawn_symbol = Symbol::CircleFilled;

TEST_F(ButtonContentTest, TheIconAloneCarriesTheTitleAsItsTooltip) {
    kuv::gtk::images::set_button_content(button, {"Add item", ButtonIcon{drawn_symbol}, true});
    ASSERT_TRUE(GTK_IS_IMAGE(child()));
    EXPECT_EQ(gtk_image_get_pixel_size(GTK_IMAGE(child())), 20);
    // With no theme icon to name, the image holds a paintable; a themed symbol is held by its icon
    // name instead, as the next test checks.
    EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(child())), GTK_IMAGE_PAINTABLE);
    EXPECT_EQ(tooltip(), "Add item");
}

TEST_F(ButtonContentTest, ASymbolTheThemeHasIsShownByItsIconName) {
    // Which icons exist depends on the theme installed on the machine, so a missing one skips the
    // test rather than failing it.
    const auto themed = kuv::gtk::images::themed_symbol_icon(Symbol::Add);
    if (!themed) GTEST_SKIP() << "the icon theme has no icon for Add";
    kuv::gtk::images::set_button_content(button, {"Add", ButtonIcon{Symbol::Add}, true});
    ASSERT_TRUE(GTK_IS_IMAGE(child()));
    EXPECT_STREQ(gtk_image_get_icon_name(GTK_IMAGE(child())), themed->c_str());
}

TEST_F(ButtonContentTest, IconAndTitleSitInACentredBoxWithoutTooltip) {
    // Planted so that the last check proves the tooltip is cleared: with the title visible in the
    // button, none should remain.
    gtk_widget_set_tooltip_text(button, "stale");
    kuv::gtk::images::set_button_content(button, {"Save", ButtonIcon{drawn_symbol}, false});
    GtkWidget* box = child();
    ASSERT_TRUE(GTK_IS_BOX(box));
    EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(box)), 6);
    EXPECT_EQ(gtk_widget_get_halign(box), GTK_ALIGN_CENTER);
    // The order of the children is the order on screen: the icon first, then the title.
    GtkWidget* first = gtk_widget_get_first_child(box);
    ASSERT_TRUE(GTK_IS_IMAGE(first));
    GtkWidget* second = gtk_widget_get_next_sibling(first);
    ASSERT_TRUE(GTK_IS_LABEL(second));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(second)), "Save");
    EXPECT_EQ(tooltip(), "<none>");
}

TEST_F(ButtonContentTest, AnIconThatDoesNotResolveShowsTheTitleAndIsStillRecorded) {
    // The icon alone is asked for, yet nothing can be drawn for this name. The button must not end
    // up blank, so the title becomes its label, and the tooltip that would have carried the title
    // is left off.
    const ButtonContent content{"Sync", ButtonIcon{std::string("kuv-no-such-icon-anywhere")}, true};
    kuv::gtk::images::set_button_content(button, content);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), "Sync");
    EXPECT_EQ(tooltip(), "<none>");
    // What is recorded is the content as requested, unresolved icon and icon-only flag included,
    // not the plain label that is showing.
    EXPECT_EQ(kuv::gtk::images::button_content(button), content);
}

// The accessible pressed state as an assistive technology reads it; "unset"
// while nothing has set it.
std::string pressed_state(GtkWidget* widget) {
    if (!gtk_test_accessible_has_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_PRESSED)) return "unset";
    for (const auto& [state, text] : {std::pair(GTK_ACCESSIBLE_TRISTATE_TRUE, "true"),
                                      std::pair(GTK_ACCESSIBLE_TRISTATE_FALSE, "false")}) {
        // The check returns null when the state matches and otherwise a newly allocated
        // description of the mismatch, which the caller has to free; g_free accepts the null.
        char* mismatch = gtk_test_accessible_check_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_PRESSED, state);
        g_free(mismatch);
        if (!mismatch) return text;
    }
    // Reached when the state is set but is neither true nor false, such as the mixed value of a
    // tristate.
    return "other";
}

TEST_F(ButtonContentTest, CheckedFlagAndPressedStateFollowTheToggledState) {
    kuv::gtk::images::set_button_checked(button, false);
    EXPECT_EQ(pressed_state(button), "unset") << "unchecking a button never checked leaves the state alone";
    kuv::gtk::images::set_button_checked(button, true);
    EXPECT_NE(gtk_widget_get_state_flags(button) & GTK_STATE_FLAG_CHECKED, 0);
    EXPECT_EQ(pressed_state(button), "true");
    // Once the button has been checked, unchecking writes an explicit "false" instead of going
    // back to "unset", so it still reads as a toggle.
    kuv::gtk::images::set_button_checked(button, false);
    EXPECT_EQ(gtk_widget_get_state_flags(button) & GTK_STATE_FLAG_CHECKED, 0);
    EXPECT_EQ(pressed_state(button), "false");
}

TEST_F(ButtonContentTest, AppearancesAndTintsReplaceEachOther) {
    using kuv::gtk::images::apply_button_style;
    apply_button_style(button, ButtonAppearance::Suggested);
    EXPECT_TRUE(gtk_widget_has_css_class(button, "suggested-action"));
    apply_button_style(button, ButtonAppearance::Plain);
    EXPECT_TRUE(gtk_widget_has_css_class(button, "flat"));
    EXPECT_FALSE(gtk_widget_has_css_class(button, "suggested-action"));
    // The class name is the colour in hex, each channel times 255 with the fraction dropped: 0.8
    // gives 204, or cc, and 0.1 gives 25.5, cut to 25, or 19. Rounding up would give 1a. In the
    // same way 0.5 below gives 127, or 7f.
    apply_button_style(button, kuv::Color::literal(kuv::Rgba{0.8, 0.1, 0.1, 1}));
    EXPECT_TRUE(gtk_widget_has_css_class(button, "kuv-tint-cc1919"));
    EXPECT_FALSE(gtk_widget_has_css_class(button, "flat"));
    apply_button_style(button, kuv::Color::literal(kuv::Rgba{0, 0.5, 1, 1}));
    EXPECT_TRUE(gtk_widget_has_css_class(button, "kuv-tint-007fff"));
    EXPECT_FALSE(gtk_widget_has_css_class(button, "kuv-tint-cc1919")) << "one tint at a time";
    // The default appearance also has to take the last tint away, or the button would stay
    // coloured.
    apply_button_style(button, ButtonAppearance::Default);
    EXPECT_FALSE(gtk_widget_has_css_class(button, "kuv-tint-007fff"));
}

// The opaque pixels of the symbol's image, as (red, green, blue).
std::vector<std::array<int, 3>> opaque_pixels(GtkWidget* image) {
    GdkPaintable* paintable = gtk_image_get_paintable(GTK_IMAGE(image));
    // The cast holds only for an image backed by a texture, as the symbol images in the test below
    // are.
    GdkTexture* texture = GDK_TEXTURE(paintable);
    const int width = gdk_texture_get_width(texture), height = gdk_texture_get_height(texture);
    std::vector<guchar> data(static_cast<std::size_t>(width * height * 4));
    gdk_texture_download(texture, data.data(), static_cast<gsize>(width * 4));
    std::vector<std::array<int, 3>> opaque;
    for (std::size_t at = 0; at < data.size(); at += 4)  // B, G, R, A on little-endian machines
        if (data[at + 3] == 255) opaque.push_back({data[at + 2], data[at + 1], data[at]});
    return opaque;
}

// Each symbol is drawn once per style: the images of a list's rows share it.
TEST_F(ButtonContentTest, SymbolImagesAreDrawnInTheAppearancesForeground) {
    AdwStyleManager* style = adw_style_manager_get_default();
    std::vector<GdkTexture*> drawn;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        adw_style_manager_set_color_scheme(style, dark ? ADW_COLOR_SCHEME_FORCE_DARK : ADW_COLOR_SCHEME_FORCE_LIGHT);
        GtkWidget* image = g_object_ref_sink(kuv::gtk::images::symbol_image(drawn_symbol));
        ASSERT_NE(image, nullptr);
        GdkTexture* texture = GDK_TEXTURE(gtk_image_get_paintable(GTK_IMAGE(image)));
        // The texture is 40 pixels wide, twice the pixel size of 20 that the button's icon has in
        // the first test.
        EXPECT_EQ(gdk_texture_get_width(texture), 40);
        const auto opaque = opaque_pixels(image);
        ASSERT_FALSE(opaque.empty());
        const int expected = dark ? 255 : 26;
        for (const auto& pixel : opaque) EXPECT_EQ(pixel, (std::array<int, 3>{expected, expected, expected}));
        // A second widget for the same symbol and style has to point at the same texture, not at
        // an equal copy.
        GtkWidget* again = g_object_ref_sink(kuv::gtk::images::symbol_image(drawn_symbol));
        EXPECT_EQ(gtk_image_get_paintable(GTK_IMAGE(again)), GDK_PAINTABLE(texture)) << "drawn once for the style";
        // Kept without a reference of its own: the pointers are only compared after the loop,
        // never followed.
        drawn.push_back(texture);
        g_object_unref(again);
        g_object_unref(image);
    }
    EXPECT_NE(drawn[0], drawn[1]) << "each style has its own ink";
    // The style manager is shared by the whole process, so a forced scheme left behind would
    // change the colours in later tests.
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_DEFAULT);
    EXPECT_EQ(kuv::gtk::images::symbol_image(Symbol::Text), nullptr);  // no drawing
}

TEST_F(NativeTreeTest, AButtonNodeShowsItsPropsAndUpdates) {
    kuv::ButtonProps props;
    props.title = "Archive";
    props.style = ButtonAppearance::Suggested;
    props.toggled = true;
    const NodeId id = tree->create_node("kuv.button", kuv::AnyValue::make<kuv::ButtonProps>(props),
                                        std::make_shared<kuv::IntrinsicDelegate>(), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
    tree->append_child(root, id);
    GtkWidget* widget = widget_of(id);
    ASSERT_TRUE(GTK_IS_BUTTON(widget));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(widget)), "Archive");
    EXPECT_TRUE(gtk_widget_has_css_class(widget, "suggested-action"));
    EXPECT_NE(gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_CHECKED, 0);

    // The update swaps the label for an image and moves the title into the tooltip, on the same
    // widget that the node was created with.
    tree->apply_update(id, kuv::button_update::TitleAndIcon{"Archive all", ButtonIcon{drawn_symbol}, true}, kuv::Relayout::Yes);
    EXPECT_TRUE(GTK_IS_IMAGE(gtk_button_get_child(GTK_BUTTON(widget))));
    EXPECT_STREQ(gtk_widget_get_tooltip_text(widget), "Archive all");
    tree->apply_update(id, kuv::button_update::Style{ButtonAppearance::Plain}, kuv::Relayout::No);
    EXPECT_TRUE(gtk_widget_has_css_class(widget, "flat"));
    tree->apply_update(id, kuv::button_update::Enabled{false}, kuv::Relayout::No);
    // This reads the widget's own flag, so an insensitive parent could not make the check pass.
    EXPECT_FALSE(gtk_widget_get_sensitive(widget));
}

// The title of an icon-only button is its tooltip until the program gives
// one; from then on a new title or icon leaves the given one, an empty one
// included, in place.
TEST_F(NativeTreeTest, AButtonKeepsTheTooltipItWasGivenThroughItsTitleChanges) {
    const NodeId id = node("kuv.button", kuv::AnyValue::make<kuv::ButtonProps>(kuv::ButtonProps{.title = "Archive"}));
    tree->append_child(root, id);
    GtkWidget* widget = widget_of(id);
    // Keeps a missing tooltip apart from an empty one, which the last check relies on.
    const auto tooltip = [&] {
        const char* shown = gtk_widget_get_tooltip_text(widget);
        return shown ? std::optional<std::string>(shown) : std::nullopt;
    };
    tree->apply_update(id, kuv::button_update::TitleAndIcon{"Archive", ButtonIcon{drawn_symbol}, true}, kuv::Relayout::No);
    EXPECT_EQ(tooltip(), "Archive");

    tree->set_tooltip(id, "Archive (Ctrl+E)");
    tree->apply_update(id, kuv::button_update::TitleAndIcon{"Archive all", ButtonIcon{drawn_symbol}, true}, kuv::Relayout::No);
    EXPECT_EQ(tooltip(), "Archive (Ctrl+E)");
    // An update of the title alone takes another path than the title with its icon, and has to
    // respect the given tooltip as well.
    tree->apply_update(id, kuv::button_update::Title{"Archive"}, kuv::Relayout::No);
    EXPECT_EQ(tooltip(), "Archive (Ctrl+E)");

    tree->set_tooltip(id, "");
    tree->apply_update(id, kuv::button_update::TitleAndIcon{"Archive", ButtonIcon{drawn_symbol}, true}, kuv::Relayout::No);
    EXPECT_EQ(tooltip(), std::nullopt);
}

// A program's own drawing as a button's icon, and a symbol the icon theme
// lacks, in the colour the button's text takes on its tint.
TEST_F(NativeTreeTest, AnAssetOrAnUnthemedSymbolShowsItsDrawingInTheButtonsTextColour) {
    // The asset is added before any button names it, since the icon "stamp" is looked up by that
    // name.
    const kuv::gtk::testing::SvgAssets assets;
    assets.add_square("stamp", 20);
    show();
    struct Case {
        kuv::Rgba tint;
        std::array<int, 3> ink;
    };
    for (const ButtonIcon& icon : {ButtonIcon{std::string("stamp")}, ButtonIcon{drawn_symbol}}) {
        // The ink follows the tint's brightness: yellow calls for black, dark blue for white. A
        // drawing that kept a fixed colour would fail one of the two.
        for (const Case& c : {Case{{1, 1, 0, 1}, {0, 0, 0}}, Case{{0, 0, 0.5, 1}, {255, 255, 255}}}) {
            SCOPED_TRACE(::testing::Message() << (icon.index() == 1 ? "symbol" : "asset") << " ink " << c.ink[0]);
            kuv::ButtonProps props;
            props.title = "Stamp";
            props.icon = icon;
            props.icon_only = true;
            props.style = kuv::Color::literal(c.tint);
            const NodeId id = node("kuv.button", kuv::AnyValue::make<kuv::ButtonProps>(props));
            tree->append_child(root, id);
            tree->layout_if_needed();
            GtkWidget* image = gtk_button_get_child(GTK_BUTTON(widget_of(id)));
            ASSERT_TRUE(GTK_IS_IMAGE(image)) << "the title shows instead of the drawing";
            EXPECT_TRUE(kuv::gtk::images::is_svg_paintable(gtk_image_get_paintable(GTK_IMAGE(image))));
            // The size arrives only as the main loop runs. Without the wait the width could still
            // be 0, and the point sampled below would not be the middle of the drawing.
            ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_width(image) >= 20; }));
            EXPECT_EQ(kuv::gtk::testing::drawn_colour(image, gtk_widget_get_width(image) / 2,
                                                      gtk_widget_get_height(image) / 2),
                      c.ink);
            // Takes the button out again, so each case is laid out and sampled without the earlier
            // ones beside it.
            tree->detach(id);
        }
    }
}

// Every button of one tint colour wears the colour's class, whose rule
// stays for the display after its buttons are gone: a button made again in
// that colour is drawn in it without a second rule.
TEST_F(NativeTreeTest, ButtonsOfOneTintShareOneRuleThatOutlivesThem) {
    show();
    // The channels come to 51, 102 and 153, in hex 33, 66 and 99, which gives both the expected
    // pixel and the class name ending in 336699.
    const kuv::Rgba tint{0.2, 0.4, 0.6, 1};
    const std::array<int, 3> drawn{51, 102, 153};
    auto& tint_keys = kuv::gtk::detail::toolkit_state().tint_classes;
    // Zero means not counted yet. The set may already hold colours from other tests, so the first
    // round records its size and the second compares with that, instead of expecting exactly one
    // entry.
    std::size_t rules = 0;
    for (const char* round : {"first", "made again"}) {
        SCOPED_TRACE(round);
        kuv::ButtonProps props;
        props.style = kuv::Color::literal(tint);
        const NodeId id = node("kuv.button", kuv::AnyValue::make<kuv::ButtonProps>(props));
        tree->append_child(root, id);
        tree->layout_if_needed();
        GtkWidget* button = widget_of(id);
        EXPECT_TRUE(gtk_widget_has_css_class(button, "kuv-tint-336699"));
        ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_width(button) >= 8; }));
        EXPECT_EQ(kuv::gtk::testing::drawn_colour(button, gtk_widget_get_width(button) / 2,
                                                  gtk_widget_get_height(button) / 2),
                  drawn);
        // The borrow lasts to the end of the round, so it is given back before the next button is
        // made.
        const auto keys = tint_keys.borrow();
        EXPECT_TRUE(keys->contains("336699"));
        if (rules == 0) rules = keys->size();
        EXPECT_EQ(keys->size(), rules) << "no second rule for the same colour";
        // Without this the first button would still be on the tree in the second round, and the
        // rule would not be shown to outlive it.
        tree->detach(id);
    }
}

TEST_F(NativeTreeTest, TheDestructiveStyleGoesOnlyOnANodeWithAWidgetOfItsOwn) {
    // This node passes through and has no widget of its own; the button below it is the nearest
    // one an update could wrongly land on.
    const NodeId wrapper = node("kuv.layout", false, std::make_shared<kuv::PassThroughDelegate>());
    const NodeId id = node("kuv.button", kuv::AnyValue::make<kuv::ButtonProps>(kuv::ButtonProps{}));
    tree->append_child(root, wrapper);
    tree->append_child(wrapper, id);
    GtkWidget* widget = widget_of(id);
    ASSERT_TRUE(GTK_IS_BUTTON(widget));

    // The update on the wrapper has to be dropped, not handed down to the child's button. The same
    // update on the button's own node then shows that the style does work.
    tree->apply_update(wrapper, kuv::DestructiveStyle{}, kuv::Relayout::No);
    EXPECT_FALSE(gtk_widget_has_css_class(widget, "destructive-action"));
    tree->apply_update(id, kuv::DestructiveStyle{}, kuv::Relayout::No);
    EXPECT_TRUE(gtk_widget_has_css_class(widget, "destructive-action"));
}

} // namespace
