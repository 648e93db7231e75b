/*
 * Announces an application's badge count, progress and urgency to desktop launchers by emitting
 * one signal.
 */
#include <kuv/platform-linux/launcher.hpp>

#include <kuv/base/fnv1a.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace kuv::dbus {

std::uint64_t launcher_path_hash(std::string_view bytes) { return Fnv1a::of(bytes); }

Result<void> update_launcher_entry(const Connection& connection, std::string_view app_id, const LauncherProps& props) {
    constexpr std::string_view suffix = ".desktop";
    // With the suffix removed, foo and foo.desktop lead to the same URI and object path.
    if (app_id.size() >= suffix.size() && app_id.ends_with(suffix)) app_id.remove_suffix(suffix.size());
    // std::max and std::min pass a NaN through, as the badge expects.
    double progress = props.progress ? std::min(std::max(*props.progress, 0.0), 1.0) : 0.0;
    // Every property is sent each time. An unset count goes out as 0 with count-visible false, so
    // a launcher can hide a badge shown earlier.
    Value properties = Value::string_dict({
        {"count", Value(props.count.value_or(0))},
        {"count-visible", Value(props.count.has_value())},
        {"progress", Value(progress)},
        {"progress-visible", Value(props.progress.has_value())},
        {"urgent", Value(props.urgent.value_or(false))},
    });
    std::string uri = fmt::format("application://{}.desktop", app_id);
    std::string path = fmt::format("/com/canonical/unity/launcherentry/{}", launcher_path_hash(app_id));
    return connection.emit_signal(std::move(path), "com.canonical.Unity.LauncherEntry", "Update",
                                  {Value::string(std::move(uri)), std::move(properties)});
}

} // namespace kuv::dbus
