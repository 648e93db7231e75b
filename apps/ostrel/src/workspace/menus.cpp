// The planner's File and Edit menus with their shortcuts; Preferences opens
// the settings installed before the menus. The framework adds View and Help.
// Undo and Redo go to the scene's edit history.
#include <ostrel/views/workspace.hpp>
#include "views/message_text.hpp"

#include <kuv/menu/menu_bar.hpp>
#include <kuv/pieces/menu_items.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/window/edit_commands.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

namespace {

std::vector<kuv::PieceMenuItem> planner_menus(const Scene& scene) {
    using kuv::MenuRole;
    using kuv::PieceMenuItem;
    auto create = [scene](DocumentKind kind) { return [scene, kind] { scene.create_untitled(kind); }; };
    return {
        PieceMenuItem::group(message_text("menu_file"),
                             {PieceMenuItem::command(message_text("new_task"), create(DocumentKind::Task))
                                  .shortcut({.key = "n", .primary = true}),
                              PieceMenuItem::command(message_text("new_note"), create(DocumentKind::Note))
                                  .shortcut({.key = "n", .primary = true, .shift = true}),
                              PieceMenuItem::standard_command(MenuRole::Preferences),
                              PieceMenuItem::standard_command(MenuRole::Close),
                              PieceMenuItem::standard_command(MenuRole::Quit)}),
        PieceMenuItem::group(message_text("menu_edit"),
                             {PieceMenuItem::standard_command(MenuRole::Undo),
                              PieceMenuItem::standard_command(MenuRole::Redo),
                              PieceMenuItem::separator(),
                              PieceMenuItem::command(message_text("find"), [] { kuv::focus_search_field(); })
                                  .shortcut({.key = "f", .primary = true}),
                              PieceMenuItem::standard_command(MenuRole::Cut),
                              PieceMenuItem::standard_command(MenuRole::Copy),
                              PieceMenuItem::standard_command(MenuRole::Paste),
                              PieceMenuItem::standard_command(MenuRole::SelectAll)}),
    };
}

} // namespace

void install_planner_menus(const Scene& scene) {
    // One installation per thread: the menus of a new workspace replace the old ones.
    thread_local std::optional<kuv::Owner> installed;
    // Published through the menu bar, which keeps the model that shortcuts
    // and the automation driver look items up in.
    kuv::install_menus(installed, planner_menus(scene),
                       [](kuv::MenuModel model) { kuv::menu::publish(std::move(model)); });
}

void install_planner_undo(const Scene& scene) {
    // A handler left by a workspace that a Retry replaced does nothing.
    auto alive = std::make_shared<bool>(true);
    kuv::on_cleanup(kuv::current_owner(), [alive] { *alive = false; });
    kuv::set_undo_handler(
        std::make_shared<const std::function<void(kuv::HistoryCommand)>>([alive, scene](kuv::HistoryCommand command) {
            if (*alive) (void)scene.replay(kuv::is_undo(command) ? HistoryDirection::Undo : HistoryDirection::Redo);
        }));
}

} // namespace ostrel
