// The program's start-up and run sequence: from the application's
// configuration to the running GTK application, and back to the exit report.
//
//   int main() {
//       kuv::startup::launch(my_app::app_config());
//       return 0;
//   }
//
// `launch` hands the system's locales to the localizer, installs the default
// navigation-state store and the application's catalogs, computes the title
// and calls `run`. `run` sets up logging, applies KUV_WINDOW, installs the
// main-loop posters and the reactive runtime's hooks, enters WillLaunch and
// blocks in the GTK application; when the main loop ends it enters DidExit,
// which writes the exit report. Everything runs on the main thread.
//
// Once the window exists, the mount step installs the native tree, mounts
// the root view, sends the launcher menu and the status item, then hands in
// what came from outside: the files and URLs of the command line
// (`--kuv-open-url URL`, `--kuv-open-files PATH...`) and KUV_OPEN_URL. A URL
// no handler claims becomes the launch link that navigation routes.
// KUV_AUTODRIVE's steps run shortly after.
#pragma once

#include <kuv/base/env.hpp>
#include <kuv/core/app_config.hpp>
#include <kuv/localization/catalog.hpp>

#include <optional>
#include <string_view>

namespace kuv::startup {

void launch(AppConfig config);
void run(AppConfig config);

// Installs the application's catalogs and fixes the text direction from the
// locale they make active.
void install_app_catalogs(std::string_view default_locale, localization::CatalogTable table);

// The window size that KUV_WINDOW asks for: "WxH", split at the first
// lower-case "x", each side trimmed and a decimal number above zero.
std::optional<Size> parse_window_size(std::string_view text);
// The configuration's default size replaced by a valid KUV_WINDOW.
void apply_window_size(AppConfig& config, const env::Reader& env = env::process_reader());

} // namespace kuv::startup
