// A navigation host that takes every route and records its first segment.
#pragma once

#include <kuv/nav/nav.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace kuv::testing {

inline NavHost recording_host(std::vector<std::string>& routes) {
    NavHost host;
    host.navigate = [&routes](const std::string& segment) {
        routes.push_back(segment);
        return true;
    };
    host.back = [] { return false; };
    host.current_segment = [] { return std::string(); };
    host.push = [](const std::string&) { return true; };
    host.path = [] { return std::vector<std::string>{}; };
    host.priority = [] { return std::uint64_t{0}; };
    host.is_enabled = [] { return true; };
    return host;
}

} // namespace kuv::testing
