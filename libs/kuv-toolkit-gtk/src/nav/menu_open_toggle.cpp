#include "menu_open_toggle.hpp"
#include "../tree/accessible_name.hpp"

#include "arrangement.hpp"

#include <kuv/localization/lookup.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <string>

namespace kuv::gtk::nav {

// What a press has to know: whose request it is, and whether the button is
// being set by the menu rather than pressed.
struct MenuOpenToggle::Pressed {
    std::uint64_t node_key = 0;
    MuteFlag mute;
};

namespace {

void set_active(GtkWidget* button, MuteFlag& mute, bool active) {
    mute.while_set([&] { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), active ? TRUE : FALSE); });
}

} // namespace

MenuOpenToggle::MenuOpenToggle(std::uint64_t node_key)
    : m_button(gtk_toggle_button_new()), m_pressed(std::make_shared<Pressed>(Pressed{node_key, {}})) {
    gtk_button_set_icon_name(GTK_BUTTON(m_button), "open-menu-symbolic");
    const std::string label = localization::localize("kuv_menu");
    gtk_widget_set_tooltip_text(m_button, label.c_str());
    set_accessible_name(m_button, label);
    gtk_widget_add_css_class(m_button, "flat");
    gtk_widget_set_halign(m_button, GTK_ALIGN_START);
    gtk_widget_set_margin_start(m_button, 4);
    gtk_widget_set_visible(m_button, FALSE);
    connect<void(GtkToggleButton*)>(m_button, "toggled", [pressed = m_pressed](GtkToggleButton* button) {
        if (pressed->mute.is_set()) return;
        // The press stands until the menu answers with its state.
        set_active(GTK_WIDGET(button), pressed->mute, gtk_toggle_button_get_active(button) == FALSE);
        deliver_event(pressed->node_key, ev::ToggleRequested{});
    });
}

void MenuOpenToggle::show(bool open) {
    gtk_widget_set_visible(m_button, TRUE);
    set_active(m_button, m_pressed->mute, open);
}

std::optional<bool> MenuOpenToggle::shown() const {
    if (!gtk_widget_get_visible(m_button)) return std::nullopt;
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m_button)) != FALSE;
}

} // namespace kuv::gtk::nav
