// Which windows are on screen, as the renderer showing them reports it, and
// the window that element look-ups start from. The window registry above the
// kernel keeps both; it registers its two steps once per process, as the
// pump's hooks are registered (kuv/core/pump_hooks.hpp). Neither step takes
// the tree, so both may be called while the tree is in use.
#pragma once

#include <kuv/core/node_id.hpp>

#include <cstdint>
#include <optional>

namespace kuv::shown_windows {

enum class Shown : std::uint8_t { Hidden, Shown };

struct Keeper {
    void (*report)(NodeId window, Shown shown) = nullptr;
    std::optional<NodeId> (*search_root)() = nullptr;
};

// Set once.
void keep_with(const Keeper& keeper);

// What a renderer calls when a window's root is shown or hidden; dropped
// without a keeper.
void report(NodeId window, Shown shown);

// The root of the first shown window of the registry that look-ups search;
// none without a keeper or when no window qualifies.
std::optional<NodeId> search_root();

} // namespace kuv::shown_windows
