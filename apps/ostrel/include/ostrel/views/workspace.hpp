// The window's content: the workspace over the planner store, or the
// storage error view with Retry when the store cannot be opened.
//
//   config.root_view = [] { return ostrel::root_view(); };
//
// The workspace is the planner's navigation (rows, item list and details)
// with its notices below it: the last failed edit, stored items that could
// not be read, and preferences that could not be saved.
#pragma once

#include <ostrel/scene/scene.hpp>

#include <kuv/core/piece.hpp>
#include <kuv/reactive/signal.hpp>

#include <cstdint>
#include <functional>

namespace ostrel {

// The navigation of the scene (rows, item list and details) above the
// notices, each present while what it tells of lasts.
[[nodiscard]] kuv::AnyPieceBox window_content(const Scene& scene);

// Opens the store and builds the workspace; on failure the storage error
// view, whose Retry adds one to `retries`.
[[nodiscard]] kuv::AnyPieceBox workspace(kuv::Signal<std::uint32_t> retries);

// Why the store could not be opened (a newer database, a missing table,
// another planner on the same database, or any other failure), and Retry.
[[nodiscard]] kuv::AnyPieceBox storage_error_view(const kuv::persistence::PersistenceError& error,
                                                  std::function<void()> retry);

// The workspace, built again from scratch after every Retry.
[[nodiscard]] kuv::AnyPieceBox root_view();

// The message that the store could not be opened and the Retry button.

// The File and Edit menus of the scene (New task, New note, Find), replacing
// the menus of an earlier workspace.
void install_planner_menus(const Scene& scene);

// The Edit menu's Undo and Redo (and their keys, where no focused text field
// takes them) undo and redo the scene's edits while the workspace is shown.
void install_planner_undo(const Scene& scene);

// The launcher shortcuts New task and New note ("ostrel://new-task",
// "ostrel://new-note"): the scene of the workspace shown last claims their
// URLs and creates an untitled item, as the menu commands do. The desktop
// entry's actions are generated from the same table.
void install_launcher_urls(const Scene& scene);

} // namespace ostrel
