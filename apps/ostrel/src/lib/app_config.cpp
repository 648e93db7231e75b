#include <kuv/localization/lookup.hpp>
#include <ostrel/app.hpp>
#include <ostrel/planner_catalog.hpp>
#include <ostrel/settings.hpp>
#include <ostrel/views/workspace.hpp>

namespace ostrel {

kuv::AppConfig app_config() {
    kuv::AppConfig config;
    config.localization = kuv::AppLocalization{"en", planner_catalog()};
    config.title_fn = [] { return kuv::localization::localize("app_title"); };
    // The Corvane apps feed lists the planner under this name; its pages leave it out.
    config.listing_id = "org.corvane.app.ostrel";
    config.default_size = {1220, 800};
    config.min_size = kuv::Size{320, 400};
    // The window reopens at the size it was closed at.
    config.frame_key = "main";
    config.root_view = [] {
        install_settings();
        return root_view();
    };
    return config.with_version(OSTREL_VERSION);
}

} // namespace ostrel
