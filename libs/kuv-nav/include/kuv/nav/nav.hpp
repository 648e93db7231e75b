// The per-thread navigation registry: navigation pieces register hosts, and
// routes (see route.hpp) are applied to them one segment at a time. Segments
// that no host takes yet stay pending for hosts that register later, so a page
// built while a route is applied can take the rest of it.
//
//   auto id = kuv::nav::register_host(host);   // release with release_host(id)
//   kuv::nav::navigate("settings/about");
//
// The registry holds no borrow while it calls a host, so host callbacks may
// register, release, route and publish again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

struct NavHost {
    // Show the segment at the first level; the empty segment returns to the root.
    std::function<bool(const std::string& segment)> navigate;
    std::function<bool()> back;
    // What is shown now; empty at the root.
    std::function<std::string()> current_segment;
    // Add one level on top of what is shown.
    std::function<bool(const std::string& segment)> push;
    // Everything shown, outermost first.
    std::function<std::vector<std::string>()> path;
    // Larger values are asked first.
    std::function<std::uint64_t()> priority;
    std::function<bool()> is_enabled;
    // Larger for hosts nested inside another host's page.
    std::uint64_t depth = 0;
};

using RouteObserver = std::function<void(const std::string& route, const std::optional<std::string>& label)>;

namespace nav {

std::uint64_t register_host(NavHost host);
// Asked only when no host takes a route, and for back after the hosts.
std::uint64_t register_back_handler(NavHost handler);
void release_host(std::uint64_t id);
// Forgets every host and back handler; a new tree was installed.
void reset();

// Whether the route found a place.
bool apply_route(std::string_view text);
// Applies the route unless it is current; warns when nothing takes it.
void navigate(std::string_view text);
// Absent when no host is registered.
std::optional<std::string> current_route();
void publish_current_route();
void publish_route(std::string_view route, std::optional<std::string> label);
// The observer sees only later changes.
void set_route_observer(std::shared_ptr<const RouteObserver> observer);

// The framework's back step: hosts first, then back handlers.
bool back();
// A back request from the system: never routed; logged and released.
void system_back();
// Tells the tree whether the application handles a system back.
void refresh_native();

} // namespace nav

} // namespace kuv
