// Decorated surfaces: the generated rule of each decoration, a rule that
// follows its box, and theme colours that follow the appearance.
#include "draw/widget_capture.hpp"
#include "native_tree_fixture.hpp"
#include "theme/surface_css.hpp"
#include "widget_pixels.hpp"

#include <adwaita.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

using kuv::Color;
using kuv::ContainerProps;
using kuv::GradientStop;
using kuv::PaletteRole;
using kuv::Rgba;
using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::NativeTreeTest;
using kuv::gtk::theme::css_background;

const Color solid_red = Color::literal(Rgba{1, 0, 0, 1});
const Color half_blue = Color::literal(Rgba{0, 0, 1, 0.5});

ContainerProps filled(kuv::Fill fill) {
    ContainerProps style;
    style.fill = std::move(fill);
    return style;
}

// One row of the table below. `expected` is the whole rule, or null where just its beginning is
// checked. `border_as_shadow` chooses whether the border is written into the rule as an inset
// shadow or left out for native drawing.
struct RuleCase {
    const char* name;
    ContainerProps style;
    bool border_as_shadow;
    const char* expected;
};

TEST(SurfaceCss, EachDecorationWritesItsDeclarations) {
    ContainerProps rounded;
    rounded.corner_radius = 8;
    // CSS lists the radii from the top left clockwise, so these two flags give 8px 8px 0px 0px.
    rounded.corners = kuv::corner_top_left | kuv::corner_top_right;
    ContainerProps lined;
    // The blur of -3 is expected as 0px, since a negative blur radius is invalid in CSS and would
    // cost the whole declaration.
    lined.shadow = kuv::Shadow{Color::literal(Rgba{0, 0, 0, 0.25}), 1, 2, -3};
    lined.border = kuv::Border{solid_red, 1.5};
    const std::vector<GradientStop> stops{{solid_red, 0}, {half_blue, 1}};
    // Gradient points are fractions of the box. From (0, 0) to (1, 0) runs left to right, which
    // CSS calls 90deg. When both points coincide there is no direction, and the last stop's colour
    // fills the box as a gradient of two equal colours. A conic start of 0 points right, while CSS
    // counts from the top, hence "from 90deg". A radius of 0.5 becomes 50% on both axes, an
    // ellipse of 100 by 50 pixels in this 200 by 100 box.
    const std::vector<RuleCase> cases{
        {"nothing", ContainerProps{}, true, ""},
        {"accent role", filled(Color::role(PaletteRole::Accent)), true, "background-color: @accent_bg_color;"},
        {"role with alpha", filled(Color::role(PaletteRole::Accent, 0.5)), true, nullptr},
        {"literal", filled(half_blue), true, "background-color: rgba(0,0,255,0.5);"},
        {"linear across", filled(kuv::LinearGradient{stops, 0, 0, 1, 0}), true,
         "background-image: linear-gradient(90.0000deg, rgba(255,0,0,1) 0.0000%, rgba(0,0,255,0.5) 100.0000%);"},
        {"linear without length", filled(kuv::LinearGradient{stops, 0.5, 0.5, 0.5, 0.5}), true,
         "background-image: linear-gradient(rgba(0,0,255,0.5), rgba(0,0,255,0.5));"},
        {"radial without stops", filled(kuv::RadialGradient{{}, 0.5, 0.5, 0.5}), true, "background-image: none;"},
        {"radial", filled(kuv::RadialGradient{stops, 0.5, 0.25, 0.5}), true,
         "background-image: radial-gradient(ellipse 50.0000% 50.0000% at 50.0000% 25.0000%, rgba(255,0,0,1) "
         "0.0000%, rgba(0,0,255,0.5) 100.0000%);"},
        {"conic", filled(kuv::ConicGradient{stops, 0.5, 0.5, 0}), true,
         "background-image: conic-gradient(from 90.0000deg at 50.0000% 50.0000%, rgba(255,0,0,1) 0.0000%, "
         "rgba(0,0,255,0.5) 100.0000%);"},
        {"two corners", rounded, true, "border-radius: 8px 8px 0px 0px;"},
        {"shadow then border", lined, true,
         "box-shadow: 1px 2px 0px rgba(0,0,0,0.25), inset 0 0 0 1.5px rgba(255,0,0,1);"},
        {"border drawn natively", lined, false, "box-shadow: 1px 2px 0px rgba(0,0,0,0.25);"},
    };
    for (const RuleCase& expected : cases) {
        SCOPED_TRACE(expected.name);
        const std::string rule = css_background(expected.style, expected.border_as_shadow, 200, 100);
        // The role with alpha has no fixed text to compare with, because its channels come from
        // the theme. It must still be written as a plain rgba() colour, which the search at
        // position 0 checks.
        if (expected.expected) EXPECT_EQ(rule, expected.expected);
        else EXPECT_EQ(rule.rfind("background-color: rgba(", 0), 0u) << rule;
    }
}

TEST(SurfaceCss, ABorderIsAtMostHalfTheSmallerSideWide) {
    ContainerProps thick;
    thick.border = kuv::Border{solid_red, 100};
    // Half of the smaller side, 20, is 10, so the width of 100 is cut to 10px. In the 400 by 300
    // box the limit is 150 and the full 100px stays. A box of 0 by 0 sets no limit, otherwise the
    // border would vanish before the first layout.
    EXPECT_EQ(css_background(thick, true, 40, 20), "box-shadow: inset 0 0 0 10px rgba(255,0,0,1);");
    EXPECT_EQ(css_background(thick, true, 400, 300), "box-shadow: inset 0 0 0 100px rgba(255,0,0,1);");
    EXPECT_EQ(css_background(thick, true, 0, 0), "box-shadow: inset 0 0 0 100px rgba(255,0,0,1);");  // no box yet
}

class SurfaceWidgets : public GtkTest {};

TEST_F(SurfaceWidgets, ABordersRuleFollowsTheBoxItOutlines) {
    ContainerProps thick;
    thick.border = kuv::Border{solid_red, 100};
    // A new widget has a floating reference and no parent here to take it, so the test sinks it
    // and becomes the owner until the unref at the end.
    GtkWidget* surface = g_object_ref_sink(gtk_fixed_new());
    // This stores the style on the widget. The calls after it pass just a size, and the rule is
    // worked out again from the stored style.
    kuv::gtk::theme::apply_surface_css(surface, thick);
    kuv::gtk::theme::set_surface_css(surface, 40, 20);
    EXPECT_EQ(kuv::gtk::theme::surface_rule(surface), css_background(thick, true, 40, 20));
    // The smaller side is now the width, 60, so the border may be 30px wide where it was 10px
    // before.
    kuv::gtk::theme::set_surface_css(surface, 60, 300);
    EXPECT_EQ(kuv::gtk::theme::surface_rule(surface), css_background(thick, true, 60, 300));
    g_object_unref(surface);
}

TEST_F(SurfaceWidgets, ALinearGradientsRuleFollowsTheBoxItDecorates) {
    GtkWidget* surface = g_object_ref_sink(gtk_fixed_new());
    kuv::gtk::theme::apply_surface_css(surface, filled(kuv::LinearGradient{{{solid_red, 0}, {half_blue, 1}}, 0, 0, 1, 1}));
    // The class name carries the widget's address, which keeps one surface's rule from styling
    // another.
    EXPECT_TRUE(gtk_widget_has_css_class(surface, ("kuv-surface-" + std::to_string(reinterpret_cast<std::uintptr_t>(surface))).c_str()));
    kuv::gtk::theme::set_surface_css(surface, 100, 100);
    const std::string square = *kuv::gtk::theme::surface_rule(surface);
    // Corner to corner in a square is 135deg, towards the bottom right.
    EXPECT_NE(square.find("linear-gradient(135.0000deg"), std::string::npos) << square;
    // In a box three times as wide the same diagonal is flatter, so the angle written for the
    // square no longer fits. The rule has to be made anew for the new size, not kept from the
    // first one.
    kuv::gtk::theme::set_surface_css(surface, 300, 100);
    const std::string wide = *kuv::gtk::theme::surface_rule(surface);
    EXPECT_NE(wide, square);
    EXPECT_EQ(wide, css_background(filled(kuv::LinearGradient{{{solid_red, 0}, {half_blue, 1}}, 0, 0, 1, 1}), true, 300, 100));
    g_object_unref(surface);
}

// The centre pixel of a 40 by 40 surface filled with a theme colour.
std::array<int, 3> shown_colour(GtkWidget* window, GtkWidget* surface) {
    // Queues a draw so that there is a next frame to wait for; the capture then shows the current
    // style and not the one before it.
    gtk_widget_queue_draw(window);
    EXPECT_TRUE(kuv::gtk::testing::run_to_next_frame(window));
    const auto png = kuv::gtk::draw::capture_png(surface, std::nullopt);
    if (!png) return {-1, -1, -1};
    GBytes* bytes = g_bytes_new(png->data(), png->size());
    GdkTexture* texture = gdk_texture_new_from_bytes(bytes, nullptr);
    g_bytes_unref(bytes);
    std::vector<guchar> pixels(40 * 40 * 4);
    // The default download format has four bytes per pixel in native byte order, and the stride is
    // 160 bytes. The buffer matches a 40 by 40 texture exactly, so a surface of another size would
    // need both changed.
    gdk_texture_download(texture, pixels.data(), 40 * 4);
    g_object_unref(texture);
    // Row 20, column 20 is pixel 820, at byte 3280. On a little-endian machine the bytes lie as
    // blue, green, red and alpha, so red is read at 3282 and the result is turned into red, green,
    // blue.
    const std::size_t at = (20 * 40 + 20) * 4;
    return {pixels[at + 2], pixels[at + 1], pixels[at]};
}

TEST_F(SurfaceWidgets, ThemeColoursFollowTheDarkStyleWithoutNewRules) {
    AdwStyleManager* style = adw_style_manager_get_default();
    // The scheme is forced so that the desktop's own preference does not decide the result. The
    // style manager is shared by the whole process, which is why the default is put back at the
    // end.
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_LIGHT);
    GtkWidget* window = gtk_window_new();
    GtkWidget* fixed = gtk_fixed_new();
    gtk_window_set_child(GTK_WINDOW(window), fixed);
    GtkWidget* surface = gtk_fixed_new();
    gtk_widget_set_size_request(surface, 40, 40);
    gtk_fixed_put(GTK_FIXED(fixed), surface, 0, 0);
    kuv::gtk::theme::apply_surface_css(surface, filled(Color::role(PaletteRole::PrimaryText)));
    gtk_window_present(GTK_WINDOW(window));
    // The widget has no size until the window is laid out, and a capture before that would not be
    // 40 by 40.
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_width(surface) == 40; }));
    const std::string rule = *kuv::gtk::theme::surface_rule(surface);

    const auto light = shown_colour(window, surface);
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_DARK);
    const auto dark = shown_colour(window, surface);
    // The rule names the theme colour instead of its value, so GTK resolves it again when the
    // scheme changes and the text stays the same.
    EXPECT_EQ(*kuv::gtk::theme::surface_rule(surface), rule);
    // Dark text on light, light text on dark.
    EXPECT_LT(light[0], 100);
    EXPECT_GT(dark[0], 200);
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_DEFAULT);
    gtk_window_destroy(GTK_WINDOW(window));
}

// A card is the theme's card, in light and dark: its background, rounded
// corners and shade, whatever fill its props carry; the same props on a
// surface of no name draw their own fill.
TEST_F(SurfaceWidgets, ACardIsTheThemesCardInLightAndDark) {
    AdwStyleManager* style = adw_style_manager_get_default();
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 120);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_window_set_child(GTK_WINDOW(window), fixed);
    // Both surfaces get the same red fill, radius and clipping and differ in `surface` alone. At
    // 80 by 80 and y 20, the card covers x 10 to 90 and the plain one x 110 to 190, both down to y
    // 100.
    const auto surface_at = [&](int x, std::uint8_t kind) {
        GtkWidget* surface = gtk_fixed_new();
        gtk_widget_set_size_request(surface, 80, 80);
        gtk_fixed_put(GTK_FIXED(fixed), surface, x, 20);
        ContainerProps props = filled(solid_red);
        props.corner_radius = 10;
        props.clip = true;
        props.surface = kind;
        kuv::gtk::theme::apply_surface_css(surface, props);
        return surface;
    };
    GtkWidget* card = surface_at(10, kuv::surface_kind::card);
    GtkWidget* plain = surface_at(110, kuv::surface_kind::unnamed);
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_width(card) == 80; }));
    // The rule is present but empty: the look comes from the theme's style class, and a
    // declaration of its own would override that.
    EXPECT_EQ(kuv::gtk::theme::surface_rule(card), "") << "the card's own fields are drawn";
    EXPECT_EQ(kuv::gtk::theme::shown_surface(card), kuv::ShownSurface::Card);
    EXPECT_EQ(kuv::gtk::theme::shown_surface(plain), std::nullopt);

    const std::array<int, 3> red{255, 0, 0};
    for (const AdwColorScheme scheme : {ADW_COLOR_SCHEME_FORCE_LIGHT, ADW_COLOR_SCHEME_FORCE_DARK}) {
        SCOPED_TRACE(scheme == ADW_COLOR_SCHEME_FORCE_LIGHT ? "light" : "dark");
        adw_style_manager_set_color_scheme(style, scheme);
        // The point (5, 5) lies outside both surfaces and gives the window's colour to compare
        // with. (50, 60) is the middle of the card and (150, 60) the middle of the plain surface.
        const auto window_colour = kuv::gtk::testing::drawn_colour(fixed, 5, 5);
        const auto centre = kuv::gtk::testing::drawn_colour(fixed, 50, 60);
        EXPECT_EQ(kuv::gtk::testing::drawn_colour(fixed, 150, 60), red);
        EXPECT_NE(centre, red);
        EXPECT_GT(centre[0], window_colour[0]) << "the card stands out lighter than the window";
        // (10, 20) is the card's top left pixel, which a rounded corner leaves uncovered, so the
        // darker surroundings show there. A square corner would have the same colour as the
        // centre.
        EXPECT_LT(kuv::gtk::testing::drawn_colour(fixed, 10, 20)[0], centre[0]) << "the corner is not rounded";
        // The card ends at y 100, so y 101 is just below it, where its shadow darkens the window.
        EXPECT_LT(kuv::gtk::testing::drawn_colour(fixed, 50, 101)[0], window_colour[0]) << "no shade below the card";
    }
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_DEFAULT);

    // Told a style of its own, it is a card no more.
    kuv::gtk::theme::apply_surface_css(card, filled(solid_red));
    // Applying a style with no surface kind has to remove the class as well as write the new rule,
    // or the theme's card would still be drawn along with the red fill.
    EXPECT_FALSE(gtk_widget_has_css_class(card, "card"));
    EXPECT_EQ(kuv::gtk::testing::drawn_colour(fixed, 50, 60), red);
    gtk_window_destroy(GTK_WINDOW(window));
}

// A surface's rule is the display's: it styles whatever carries the
// surface's class, until the surface's widget is torn down.
TEST_F(SurfaceWidgets, ASurfacesRuleServesTheDisplayUntilItsWidgetGoes) {
    GtkWidget* window = gtk_window_new();
    GtkWidget* fixed = gtk_fixed_new();
    gtk_window_set_child(GTK_WINDOW(window), fixed);
    const auto box_at = [&](int x) {
        GtkWidget* box = gtk_fixed_new();
        gtk_widget_set_size_request(box, 40, 40);
        gtk_fixed_put(GTK_FIXED(fixed), box, x, 0);
        return box;
    };
    GtkWidget* surface = box_at(0);
    GtkWidget* other = box_at(50);
    kuv::gtk::theme::apply_surface_css(surface, filled(solid_red));
    // The second box is never given a style. It borrows the first one's class, so any red in it
    // can come from the first surface's rule alone.
    gtk_widget_add_css_class(other, ("kuv-surface-" + std::to_string(reinterpret_cast<std::uintptr_t>(surface))).c_str());
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_width(other) == 40; }));

    const std::array<int, 3> red{255, 0, 0};
    EXPECT_EQ(kuv::gtk::testing::drawn_colour(surface, 20, 20), red);
    EXPECT_EQ(kuv::gtk::testing::drawn_colour(other, 20, 20), red);
    // The container held the only reference, so removing the widget destroys it. `surface` must
    // not be used after this line.
    gtk_fixed_remove(GTK_FIXED(fixed), surface);
    EXPECT_NE(kuv::gtk::testing::drawn_colour(other, 20, 20), red) << "the rule left with its widget";
    gtk_window_destroy(GTK_WINDOW(window));
}

TEST_F(NativeTreeTest, AContainerNodeIsDecoratedByItsPropsAndUpdates) {
    ContainerProps card;
    card.corner_radius = 12;
    card.fill = solid_red;
    const kuv::NodeId id = tree->create_node("kuv.container", kuv::AnyValue::make<ContainerProps>(card),
                                             std::make_shared<kuv::IntrinsicDelegate>(), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
    tree->append_child(root, id);
    GtkWidget* widget = widget_of(id);
    // The rule is there without a layout pass, since neither a plain colour nor a radius depends
    // on the size of the box.
    EXPECT_EQ(kuv::gtk::theme::surface_rule(widget),
              "background-color: rgba(255,0,0,1);border-radius: 12px 12px 12px 12px;");
    // The props do not ask for clipping; the rounded corners alone make the widget hide what lies
    // outside them.
    EXPECT_EQ(gtk_widget_get_overflow(widget), GTK_OVERFLOW_HIDDEN);
    // Just the fill is passed, so the radius of 12 must survive from the props the node was
    // created with.
    tree->apply_update(id, kuv::Fill{half_blue}, kuv::Relayout::No);
    EXPECT_EQ(kuv::gtk::theme::surface_rule(widget),
              "background-color: rgba(0,0,255,0.5);border-radius: 12px 12px 12px 12px;");
    // A plain container gets no rule at all.
    EXPECT_FALSE(kuv::gtk::theme::surface_rule(widget_of(node("kuv.container"))).has_value());
}

// A container that clips, or a style that gains a background, opens up the
// containers around it that do not clip (a rounded corner clips only until
// then), up to the first container already open or a widget that is none.
TEST_F(NativeTreeTest, ClippingOrNewlyFilledContainersOpenUpTheContainersAroundThem) {
    ContainerProps rounded;
    rounded.corner_radius = 12;
    ContainerProps clipping;
    clipping.clip = true;
    // `innermost` is the style the inner container is created with, and `update` a style applied
    // after it is attached. The first case has no update, so attaching alone must open the
    // ancestors; in the second the attached container is plain and the update must do it.
    struct Case {
        const char* name;
        ContainerProps innermost;
        std::optional<ContainerProps> update;
    };
    for (const Case& c : {Case{"a clipping container attached", clipping, std::nullopt},
                          Case{"a background given by an update", ContainerProps{}, filled(solid_red)}}) {
        SCOPED_TRACE(c.name);
        const auto container = [&](const ContainerProps& style) {
            return node("kuv.container", kuv::AnyValue::make<ContainerProps>(style));
        };
        // Read before the tree changes, so that the check at the end shows the walk upwards
        // stopped short of the host.
        const GtkOverflow host_overflow = gtk_widget_get_overflow(host);
        const kuv::NodeId outer = container(rounded);
        const kuv::NodeId middle = container(ContainerProps{});
        const kuv::NodeId inner = container(c.innermost);
        // The outer two are attached before the inner one, so that the outer container can be seen
        // clipping first. Without that check, finding it open later would prove nothing.
        tree->append_child(root, outer);
        tree->append_child(outer, middle);
        ASSERT_EQ(gtk_widget_get_overflow(widget_of(outer)), GTK_OVERFLOW_HIDDEN) << "its rounded corners clip";
        tree->append_child(middle, inner);
        if (c.update) tree->apply_update(inner, *c.update, kuv::Relayout::No);
        // The middle container was plain, so the walk has to go past it to reach the rounded one;
        // stopping at the direct parent would leave the outer still clipping.
        for (const kuv::NodeId opened : {middle, outer})
            EXPECT_EQ(gtk_widget_get_overflow(widget_of(opened)), GTK_OVERFLOW_VISIBLE);
        EXPECT_EQ(gtk_widget_get_overflow(host), host_overflow) << "the tree's host is no container";
        // Takes this round's chain out of the root, so the next case starts with new containers
        // and none of the opened ones above them.
        tree->detach(outer);
    }
}

} // namespace
