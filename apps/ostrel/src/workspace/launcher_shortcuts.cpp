// The planner's launcher shortcuts and the handler that claims their URLs.
// The table is read by the launcher menu and by the desktop entry's
// generator, so both offer what this handler understands.
#include <ostrel/views/workspace.hpp>

#include <kuv/nav/incoming.hpp>
#include <kuv/nav/shortcuts.hpp>
#include <kuv/reactive/owner.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace ostrel {

namespace {

struct NewItemShortcut {
    kuv::LauncherShortcut shortcut;
    DocumentKind kind;
};

constexpr std::array<NewItemShortcut, 2> kNewItemShortcuts{{
    {{"ostrel://new-task", "new_task"}, DocumentKind::Task},
    {{"ostrel://new-note", "new_note"}, DocumentKind::Note},
}};

constexpr std::array<kuv::LauncherShortcut, kNewItemShortcuts.size()> kLauncherShortcuts{
    kNewItemShortcuts[0].shortcut, kNewItemShortcuts[1].shortcut};

const kuv::LauncherShortcuts::Registrar launcher_registrar{"ostrel", kLauncherShortcuts};

std::optional<DocumentKind> new_item_kind(std::string_view url) {
    for (const auto& entry : kNewItemShortcuts) {
        if (entry.shortcut.url == url) return entry.kind;
    }
    return std::nullopt;
}

} // namespace

void install_launcher_urls(const Scene& scene) {
    // Handlers stay registered for the thread; one left by a workspace that
    // a Retry replaced claims nothing.
    auto alive = std::make_shared<bool>(true);
    kuv::on_cleanup(kuv::current_owner(), [alive] { *alive = false; });
    kuv::urls::add_handler(std::make_shared<const std::function<bool(std::string_view)>>(
        [alive, scene](std::string_view url) {
            if (!*alive) return false;
            const auto kind = new_item_kind(url);
            if (kind) scene.create_untitled(*kind);
            return kind.has_value();
        }));
}

} // namespace ostrel
