/*
 * Describes the planner's settings, a window 560 by 640 with a general group offering English
 * alone, a provider and an about section, and installs that description with the toolkit.
 */
#include <ostrel/settings.hpp>

#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/piece-corvane/about_group.hpp>
#include <kuv/piece-settings/about.hpp>
#include <kuv/piece-settings/appearance.hpp>
#include <kuv/piece-settings/registry.hpp>

namespace ostrel {

namespace {

constexpr const char* website = "https://corvane.org";

} // namespace

kuv::settings::Preferences settings_description() {
    using namespace kuv::settings;
    Preferences description;
    description.width = 560;
    description.height = 640;
    description.presentation = SettingsPresentation::Automatic;
    // The move makes the named local an rvalue, so the chain of calls can take over its contents
    // instead of copying them.
    return std::move(description)
        .group(general_group({{"en", "English"}}))
        .provider(kuv::corvane::corvane_provider())
        .with_about(AboutInfo::of_build(OSTREL_VERSION, OSTREL_BUILD)
                        .link(kuv::localized(kuv::localization::LocalizedText("kuv_about_website")), website));
}

void install_settings() { settings_description().install(); }

} // namespace ostrel
