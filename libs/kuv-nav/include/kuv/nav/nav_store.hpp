// Launch deep links, incoming URLs and the navigation-state store through
// which navigation pieces save what they show (as a route) and restore it
// when they are mounted again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

class NavStateStore {
public:
    virtual ~NavStateStore() = default;
    virtual std::optional<std::string> load(std::string_view id) = 0;
    virtual void save(std::string_view id, std::string_view value) = 0;

    // Replaces the calling thread's store.
    static void install(std::shared_ptr<NavStateStore> store);
    static bool is_installed();
    // Absent when no store is installed or it holds nothing under the id.
    static std::optional<std::string> load_state(std::string_view id);
    // Dropped when no store is installed.
    static void save_state(std::string_view id, std::string_view value);
};

// Keeps navigation state in the preferences file under "kuv.nav.<id>".
class PreferencesNavStore final : public NavStateStore {
public:
    std::optional<std::string> load(std::string_view id) override;
    void save(std::string_view id, std::string_view value) override;
};

// The route to open at launch: KUV_DEEPLINK when set and not empty, else the
// pending launch URL (which stays pending).
std::optional<std::string> launch_deep_link();
bool has_launch_deep_link();

// Of the arguments given after --kuv-open-files, posts those with a URL
// scheme other than "file:" as incoming URLs and returns the rest as paths.
std::vector<std::string> split_open_arguments(std::vector<std::string> arguments);

namespace nav {

std::optional<std::string> take_launch_url();
// Records url_hook as the pending link's notify hook (the first one wins).
void install_url_hook();
// Posts a navigate task for the pending launch URL; nothing before the main
// poster exists, so the URL stays pending for the launch.
void url_hook();

} // namespace nav

} // namespace kuv
