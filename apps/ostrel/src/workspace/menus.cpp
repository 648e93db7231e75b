// The planner's File and Edit menus with their shortcuts; Preferences opens
// the settings installed before the menus. The framework adds View and Help.
#include <ostrel/views/workspace.hpp>
#include "views/message_text.hpp"

#include <kuv/menu/menu_bar.hpp>
#include <kuv/pieces/menu_items.hpp>
#include <kuv/window/edit_commands.hpp>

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
                             {PieceMenuItem::command(message_text("new_task"), create(DocumentKind::Task)).shortcut("n", true),
                              PieceMenuItem::command(message_text("new_note"), create(DocumentKind::Note))
                                  .shortcut("n", true, true),
                              PieceMenuItem::standard_command(MenuRole::Preferences),
                              PieceMenuItem::standard_command(MenuRole::Close),
                              PieceMenuItem::standard_command(MenuRole::Quit)}),
        PieceMenuItem::group(message_text("menu_edit"),
                             {PieceMenuItem::standard_command(MenuRole::Undo),
                              PieceMenuItem::standard_command(MenuRole::Redo),
                              PieceMenuItem::separator(),
                              PieceMenuItem::command(message_text("find"), [] { kuv::focus_search_field(); }).shortcut("f", true),
                              PieceMenuItem::standard_command(MenuRole::Cut),
                              PieceMenuItem::standard_command(MenuRole::Copy),
                              PieceMenuItem::standard_command(MenuRole::Paste),
                              PieceMenuItem::standard_command(MenuRole::SelectAll)}),
    };
}

} // namespace

void install_planner_menus(const Scene& scene) {
    // One installation per thread: the menus of a new workspace replace the old ones.
    static std::optional<kuv::Owner> installed;
    // Published through the menu bar, which keeps the model that shortcuts
    // and the automation driver look items up in.
    kuv::install_menus(installed, planner_menus(scene),
                       [](kuv::MenuModel model) { kuv::menu::publish(std::move(model)); });
}

} // namespace ostrel
