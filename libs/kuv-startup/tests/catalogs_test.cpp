/*
 * Checks that installing the catalogs sets the text direction from the locale it makes active, and
 * that a later change of locale leaves the direction alone.
 */
#include <kuv/ambient/appearance.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/startup/startup.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

constexpr localization::CatalogEntry app_catalogs[] = {
    {"en", "app_title = Planner\n"},
    {"ar", "app_title = المخطط\n"},
};

TEST(StartupCatalogs, TheInstalledLocaleFixesTheTextDirectionForGood) {
    // Keeps a KUV_LOCALE set in the surrounding environment from influencing the locale.
    kuv::testing::ScopedEnv env{{"KUV_LOCALE", std::nullopt}};
    kuv::testing::on_fresh_thread([] {
        const std::vector<std::string> requested{"ar-EG"};
        localization::register_requested_locales(requested);
        startup::install_app_catalogs("en", app_catalogs);
        // The "ar" catalog serves the request, yet the active locale keeps its region.
        EXPECT_EQ(localization::locale_signal().get_untracked(), "ar-EG");
        EXPECT_TRUE(is_rtl());

        localization::set_locale("en");
        EXPECT_TRUE(is_rtl());  // only the installation decides the direction
    });
}

} // namespace
} // namespace kuv
