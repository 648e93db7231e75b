// The launcher badge: one com.canonical.Unity.LauncherEntry "Update" signal
// per change, broadcast without a destination.
#pragma once

#include <kuv/platform-linux/connection.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace kuv {

struct LauncherProps {
    // Absent hides the badge.
    std::optional<std::int64_t> count;
    // A fraction; absent hides the progress bar.
    std::optional<double> progress;
    std::optional<bool> urgent;
};

namespace dbus {

// 64-bit FNV-1a of the bytes: the last element of the entry's object path.
std::uint64_t launcher_path_hash(std::string_view bytes);

// Emits the Update signal for the application id (".desktop" suffix allowed).
Result<void> update_launcher_entry(const Connection& connection, std::string_view app_id, const LauncherProps& props);

} // namespace dbus

} // namespace kuv
