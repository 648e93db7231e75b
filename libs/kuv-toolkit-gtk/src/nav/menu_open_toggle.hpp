// A navigation menu's open state: a toggle button above its rows, pressed
// while the menu is open, and hidden until the menu is told an open state
// at all. A press asks the menu's node to open (a toggle request); the
// button then shows what the node answers, never the press by itself.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace kuv::gtk::nav {

class MenuOpenToggle final {
public:
    explicit MenuOpenToggle(std::uint64_t node_key);

    // Owned by the container it is put in.
    GtkWidget* widget() const { return m_button; }
    void show(bool open);
    // None while the menu has no open state.
    std::optional<bool> shown() const;

private:
    struct Pressed;
    GtkWidget* m_button = nullptr;
    std::shared_ptr<Pressed> m_pressed;
};

} // namespace kuv::gtk::nav
