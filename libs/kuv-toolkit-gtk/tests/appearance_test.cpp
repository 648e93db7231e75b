// The desktop's appearance reaches what the renderer generated: a burst of
// changes restyles once, and symbol images follow the dark style.
#include "gtk_fixture.hpp"
#include "images/button_content.hpp"
#include "theme/appearance.hpp"

#include <adwaita.h>

#include <map>
#include <string>

namespace {

using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::run_until;
namespace theme = kuv::gtk::theme;

kuv::env::Reader environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        const auto found = values.find(name);
        return found != values.end() ? std::optional(found->second) : std::nullopt;
    };
}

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
    kuv::gtk::testing::run_for(std::chrono::milliseconds(50));
    const unsigned before = theme::theme_refreshes_run();
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_DARK);
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_LIGHT);
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_DARK);
    theme::schedule_theme_refresh();
    kuv::gtk::testing::run_for(std::chrono::milliseconds(100));
    EXPECT_EQ(theme::theme_refreshes_run(), before + 1);
}

// Whether the icon-only button's symbol is drawn in white.
bool drawn_white(GtkWidget* button) {
    GtkWidget* image = gtk_button_get_child(GTK_BUTTON(button));
    if (!GTK_IS_IMAGE(image)) return false;
    GdkTexture* texture = GDK_TEXTURE(gtk_image_get_paintable(GTK_IMAGE(image)));
    const int width = gdk_texture_get_width(texture), height = gdk_texture_get_height(texture);
    std::vector<guchar> pixels(static_cast<std::size_t>(width * height * 4));
    gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width * 4));
    for (std::size_t at = 0; at < pixels.size(); at += 4)
        if (pixels[at + 3] == 255) return pixels[at] == 255 && pixels[at + 1] == 255 && pixels[at + 2] == 255;
    return false;
}

TEST_F(Appearance, SymbolImagesOfButtonsFollowTheDarkStyle) {
    theme::watch_appearance(environment({}));
    AdwStyleManager* style = adw_style_manager_get_default();
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_LIGHT);
    GtkWidget* button = g_object_ref_sink(gtk_button_new());
    kuv::gtk::images::set_button_content(button, {"Mark", kuv::ButtonIcon{kuv::Symbol::CircleFilled}, true});
    kuv::gtk::images::apply_button_style(button, kuv::ButtonAppearance::Default);
    EXPECT_FALSE(drawn_white(button));
    adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_DARK);
    EXPECT_TRUE(run_until([&] { return drawn_white(button); }));
    g_object_unref(button);
}

TEST_F(Appearance, OnlyTheExactThemeNamesForceAStyle) {
    theme::watch_appearance(environment({{"KUV_THEME", "Dark "}}));
    EXPECT_EQ(adw_style_manager_get_color_scheme(adw_style_manager_get_default()), ADW_COLOR_SCHEME_DEFAULT);
}

TEST_F(Appearance, KuvThemeDarkForcesTheDarkStyle) {
    theme::watch_appearance(environment({{"KUV_THEME", "dark"}}));
    EXPECT_EQ(adw_style_manager_get_color_scheme(adw_style_manager_get_default()), ADW_COLOR_SCHEME_FORCE_DARK);
    EXPECT_TRUE(adw_style_manager_get_dark(adw_style_manager_get_default()));
}

} // namespace
