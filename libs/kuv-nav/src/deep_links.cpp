/*
 * Keeps the calling thread's navigation-state store and carries launch links to navigation. Store
 * calls go through one slot in the navigation registry, with a preferences-backed store as one
 * implementation. Links move separately: arguments are sorted into URLs and paths, and a pending
 * link is only peeked at when the launch route is asked for, but taken when a posted task
 * navigates to it.
 */
#include "nav_state.hpp"

#include <kuv/base/env.hpp>
#include <kuv/nav/incoming.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/nav/nav_store.hpp>
#include <kuv/part-preferences/file_store.hpp>
#include <kuv/reactive/poster.hpp>

#include <fmt/format.h>

namespace kuv {
namespace {

// The store is used outside the slot's borrow, so it may use navigation again.
std::shared_ptr<NavStateStore> installed_store() { return *detail::nav_registry().store.borrow(); }

} // namespace

// The old store is released after the borrow has ended with the exchange statement, so its
// destructor may use the slot again.
void NavStateStore::install(std::shared_ptr<NavStateStore> store) {
    auto previous = std::exchange(*detail::nav_registry().store.borrow(), std::move(store));
    previous.reset();
}

bool NavStateStore::is_installed() { return installed_store() != nullptr; }

std::optional<std::string> NavStateStore::load_state(std::string_view id) {
    auto store = installed_store();
    return store ? store->load(id) : std::nullopt;
}

void NavStateStore::save_state(std::string_view id, std::string_view value) {
    if (auto store = installed_store()) store->save(id, value);
}

std::optional<std::string> PreferencesNavStore::load(std::string_view id) {
    return preferences::FileStore::get(fmt::format("kuv.nav.{}", id));
}

void PreferencesNavStore::save(std::string_view id, std::string_view value) {
    (void)preferences::FileStore::set(fmt::format("kuv.nav.{}", id), value);
}

std::optional<std::string> launch_deep_link() {
    if (auto link = env::get_text("KUV_DEEPLINK"); link && !link->empty()) return link;
    if (auto url = pending_link::peek(); url && !url->empty()) return url;
    return std::nullopt;
}

bool has_launch_deep_link() { return launch_deep_link().has_value(); }

std::vector<std::string> split_open_arguments(std::vector<std::string> arguments) {
    std::vector<std::string> paths;
    for (auto& argument : arguments) {
        if (argument.empty()) continue;
        if (documents::is_url(argument)) {
            urls::post_url(argument);
        } else {
            paths.push_back(std::move(argument));
        }
    }
    return paths;
}

namespace nav {

std::optional<std::string> take_launch_url() { return pending_link::take(); }

void install_url_hook() { pending_link::set_notify_hook(&url_hook); }

void url_hook() {
    if (!main_poster_installed()) return;
    // The link is taken when the task runs, not when it is posted. If two links arrive before
    // that, the second replaces the first; the first task navigates to it and the other finds
    // nothing.
    post_to_main([] {
        if (auto url = pending_link::take()) navigate(*url);
    });
}

} // namespace nav

} // namespace kuv
