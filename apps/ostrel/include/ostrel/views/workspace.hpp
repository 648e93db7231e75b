// The window's content: the workspace over the planner store, or the
// storage error view with Retry when the store cannot be opened.
//
//   config.root_view = [] { return ostrel::root_view(ostrel::standard_columns()); };
//
// The workspace shows three columns side by side, each built for the scene
// by a builder; an empty builder leaves its column out.
#pragma once

#include <ostrel/scene/scene.hpp>

#include <kuv/core/piece.hpp>
#include <kuv/reactive/signal.hpp>

#include <cstdint>
#include <functional>

namespace ostrel {

using ColumnBuilder = std::function<kuv::AnyPieceBox(const Scene&)>;

struct WorkspaceColumns {
    ColumnBuilder sidebar;
    ColumnBuilder list;
    ColumnBuilder details;
};

// The columns the program shows.
[[nodiscard]] WorkspaceColumns standard_columns();

// Opens the store and builds the workspace; on failure the storage error
// view, whose Retry adds one to `retries`.
[[nodiscard]] kuv::AnyPieceBox workspace(const WorkspaceColumns& columns, kuv::Signal<std::uint32_t> retries);

// The workspace, built again from scratch after every Retry.
[[nodiscard]] kuv::AnyPieceBox root_view(WorkspaceColumns columns);

// The message that the store could not be opened and the Retry button.
[[nodiscard]] kuv::AnyPieceBox storage_error_view(std::function<void()> retry);

// The File and Edit menus of the scene (New task, New note, Find), replacing
// the menus of an earlier workspace.
void install_planner_menus(const Scene& scene);

} // namespace ostrel
