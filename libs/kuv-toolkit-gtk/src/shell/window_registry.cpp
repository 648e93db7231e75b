/*
 * Finds what is recorded about a window from its pointer: a shell record for its title-bar parts,
 * or an entry with its node key and state. The finders return shared pointers, so a record in use
 * survives being pruned from the list. The title-bar queries build on window_shell_for and answer
 * nullopt for a window without a shell record.
 */
#include "../lib/per_thread.hpp"
#include "shell_state.hpp"

#include <algorithm>

namespace kuv::gtk {
namespace detail {

ShellState& shell_state() { return per_thread<ShellState>(); }

void add_window_shell(std::shared_ptr<WindowShell> shell) {
    auto shells = shell_state().shells.borrow();
    std::erase_if(*shells, [](const auto& record) { return !record->window.get(); });
    shells->push_back(std::move(shell));
}

std::shared_ptr<WindowShell> window_shell_for(GtkWindow* window) {
    // The list is copied, which ends the borrow with this statement; a record added while the loop
    // runs would otherwise meet a list in use.
    const auto shells = *shell_state().shells.borrow();
    for (const auto& record : shells)
        if (record->window.is(window)) return record;
    return nullptr;
}

} // namespace detail

void register_window(GtkWindow* window, std::uint64_t node_key) {
    auto windows = detail::shell_state().window_entries.borrow();
    std::erase_if(*windows, [](const auto& registered) { return !registered.window.get(); });
    windows->push_back({WeakRef<GtkWindow>(window), std::make_shared<WindowEntry>(WindowEntry{node_key})});
}

std::shared_ptr<WindowEntry> window_entry_for(GtkWindow* window) {
    const auto windows = *detail::shell_state().window_entries.borrow();
    for (const auto& registered : windows)
        if (registered.window.is(window)) return registered.entry;
    return nullptr;
}

// Zero means the window has a record but no header bar above its content. Before the first
// allocation the bar's height is 0, so its natural height is measured instead; window sizes set
// before showing depend on this.
std::optional<double> title_bar_height(GtkWindow* window) {
    const auto shell = detail::window_shell_for(window);
    if (!shell) return std::nullopt;
    const auto header_bar = shell->header_bar.get();
    if (!shell->has_top_bar || !header_bar) return 0.0;
    if (const int height = gtk_widget_get_height(header_bar.get()); height > 0) return height;
    int natural = 0;
    gtk_widget_measure(header_bar.get(), GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
    return natural;
}

std::optional<double> overlay_title_bar_inset(GtkWindow* window) {
    const auto shell = detail::window_shell_for(window);
    return shell ? shell->title_bar_inset : std::nullopt;
}

std::optional<WindowAndHeader> window_of(GtkWidget* widget) {
    auto* root = GTK_WIDGET(gtk_widget_get_root(widget));
    // A widget outside any window has a null root and ends here.
    if (!root || !GTK_IS_WINDOW(root)) return std::nullopt;
    const auto shell = detail::window_shell_for(GTK_WINDOW(root));
    if (!shell || !shell->has_top_bar) return std::nullopt;
    const auto header_bar = shell->header_bar.get();
    if (!header_bar) return std::nullopt;
    return WindowAndHeader{GTK_WINDOW(root), header_bar.get()};
}

} // namespace kuv::gtk
