/*
 * Opens links through a launcher kept per thread, or through the desktop when none is set. The
 * scheme check comes first, so a replaced launcher sees no refused link either.
 */
#include "uri_launcher.hpp"

#include "../lib/log_targets.hpp"
#include "../lib/per_thread.hpp"

#include <kuv/base/log.hpp>
#include <kuv/spec/link_target.hpp>

#include <gio/gio.h>

#include <algorithm>
#include <utility>

namespace kuv::gtk::detail {
namespace {

void launch_with_desktop(const std::string& uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        log::warn(kShellLog, "gtk: no application opened a link: {}", error ? error->message : "unknown error");
        g_clear_error(&error);
    }
}

constexpr std::size_t longest_named_scheme = 32;

struct LauncherSlot {
    UriLauncher launcher;
};

} // namespace

void open_link(const std::string& uri) {
    if (!is_openable_link(uri)) {
        // Only the scheme is named: the rest of a link may carry a token.
        const auto colon = uri.find(':');
        // At most 32 characters reach the log; text without a colon has no scheme and logs an
        // empty one.
        const auto named = colon == std::string::npos ? 0 : std::min(colon, longest_named_scheme);
        log::warn(kShellLog, "gtk: a link was not opened: its scheme \"{}\" is not http, https or mailto",
                  uri.substr(0, named));
        return;
    }
    // The launcher is copied before the call, so one that replaces itself while running is not
    // destroyed under its own feet.
    const UriLauncher launcher = per_thread<LauncherSlot>().launcher;
    if (launcher) launcher(uri);
    else launch_with_desktop(uri);
}

UriLauncher replace_uri_launcher(UriLauncher launcher) {
    return std::exchange(per_thread<LauncherSlot>().launcher, std::move(launcher));
}

} // namespace kuv::gtk::detail
