/*
 * Opens a sub-page in the first place that takes it: through push_settings_subpage, on the in-app
 * page path, or in a window of its own.
 */
#include "settings_state.hpp"

#include <kuv/piece-settings/panel.hpp>
#include <kuv/piece-settings/rows.hpp>
#include <kuv/window/windows.hpp>

#include <fmt/format.h>

namespace kuv::settings {

void open_subpage(const std::shared_ptr<SettingsRegistry>& registry, const std::string& key, PieceBuilder content) {
    // Recorded before any page opens; a later call with the same key replaces the builder.
    detail::settings_state().subpages[key] = content;
    if (push_settings_subpage(registry, key, content)) return;
    if (registry->in_app) {
        registry->page_path.update([&](auto& path) { path.push_back({fmt::format("page:{}", key)}); });
        return;
    }
    const std::string window_id = fmt::format("kuv.settings.{}", key);
    // A window already open for this key is brought forward with its existing content.
    if (const auto open = windows::find(window_id)) {
        windows::present(*open);
        return;
    }
    AppConfig description = AppConfig{}.with_id(window_id);
    description.title = key;
    description.default_size = {480.0, 560.0};
    description.attached = 1;
    description.fit_height = true;
    windows::open_window(description, [content](NodeId root) { std::move(*(*content)()).mount(root); });
}

} // namespace kuv::settings
