// The description of the application and of a window: title and names,
// version, window size and chrome, the frame key and the application's
// catalogs. The application builds one at start-up; every secondary window
// is opened with one as well. The catalogs travel as kuv-localization's
// table, which is why the kernel depends on that library (and not the other
// way round).
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/localization/catalog.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kuv {

struct AppLocalization {
    std::string default_locale;
    localization::CatalogTable catalogs;
};

struct AppConfig {
    std::string title = "Kuv";
    std::optional<std::string> display_name;
    std::optional<std::string> version;
    std::optional<std::string> frame_key;
    std::optional<std::string> window_id;
    // The application's identifier in app listings (the Corvane apps feed),
    // where it is known by another than its application identifier.
    std::optional<std::string> listing_id;

    // Portrait by default: 480 wide, 640 high, in points. Nothing here clamps.
    Size default_size{480.0, 640.0};
    std::optional<Size> min_size;
    bool start_hidden = false;
    bool fit_height = false;
    std::optional<AppLocalization> localization;
    std::function<std::string()> title_fn;
    // The main window's content: the application's root piece, built once
    // the window is ready. Without one the window stays empty.
    std::function<AnyPieceBox()> root_view;
    // 0 header bar, 1 overlay title bar, anything else none.
    std::uint8_t title_bar_style = 0;
    // 4 makes the window transparent.
    std::uint8_t background_style = 3;
    bool decorated = true;
    bool resizable = true;
    // 0 a regular window; anything else is attached to the current window
    // and never keeps the application running. `kPreferencesDialogWindow`
    // asks for the toolkit's preferences dialog, whose pages the content adds.
    std::uint8_t attached = 0;

    // A copy with the version or the window identifier replaced.
    [[nodiscard]] AppConfig with_version(std::string value) const {
        AppConfig copy = *this;
        copy.version = std::move(value);
        return copy;
    }
    [[nodiscard]] AppConfig with_id(std::string value) const {
        AppConfig copy = *this;
        copy.window_id = std::move(value);
        return copy;
    }
};

inline constexpr std::uint8_t kTransparentBackground = 4;
inline constexpr std::uint8_t kPreferencesDialogWindow = 3;

} // namespace kuv

namespace kuv::windows {

// The configuration kept per thread: a copy is stored
// (replacing an earlier one) and a copy handed out; none before it is set.
void set_app_config(const AppConfig& config);
std::optional<AppConfig> app_config();

} // namespace kuv::windows
