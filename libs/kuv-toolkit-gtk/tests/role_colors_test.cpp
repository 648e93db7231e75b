// Palette roles resolved to the running theme's colours.
#include "native_tree_fixture.hpp"

namespace {

using kuv::PaletteRole;
using kuv::gtk::testing::NativeTreeTest;

class RoleColors : public NativeTreeTest {
protected:
    void TearDown() override {
        tree->set_color_scheme(kuv::ColorScheme::FollowSystem);
        NativeTreeTest::TearDown();
    }
};

TEST_F(RoleColors, FollowTheThemeAndItsDarkStyle) {
    tree->set_color_scheme(kuv::ColorScheme::Light);
    const kuv::Rgba light_text = tree->role_color(PaletteRole::PrimaryText);
    EXPECT_LT(light_text.red, 0.3);
    const kuv::Rgba destructive = tree->role_color(PaletteRole::Destructive);
    EXPECT_GT(destructive.red, 0.6);
    EXPECT_LT(destructive.green, 0.3);
    // Roles made from another one with an alpha scale that colour's alpha.
    EXPECT_NEAR(tree->role_color(PaletteRole::SecondaryText).alpha, light_text.alpha * 0.55, 0.01);
    EXPECT_NEAR(tree->role_color(PaletteRole::Selection).alpha, tree->role_color(PaletteRole::Accent).alpha * 0.3, 0.01);
    // Two roles share the window background.
    EXPECT_EQ(tree->role_color(PaletteRole::WindowBackground), tree->role_color(PaletteRole::GroupedBackground));

    tree->set_color_scheme(kuv::ColorScheme::Dark);
    const kuv::Rgba dark_text = tree->role_color(PaletteRole::PrimaryText);
    EXPECT_GT(dark_text.red, 0.8);
    EXPECT_TRUE(tree->is_dark());
}

} // namespace
