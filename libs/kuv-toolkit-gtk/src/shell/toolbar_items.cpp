// One native widget per toolbar item kind. Items report to no node with
// their action id; an item without one reports nothing.
#include "toolbar_items.hpp"
#include "../tree/accessible_name.hpp"

#include "controls/controls.hpp"
#include "images/button_content.hpp"
#include "images/icon_cache.hpp"
#include "lists/list_tab.hpp"

#include <kuv/base/overloaded.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/spec/assets.hpp>
#include <kuv/spec/symbol.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/menus.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <memory>
#include <utility>

namespace kuv::gtk::detail {
namespace {

constexpr int kSearchWidthChars = 24;
// However narrow the window, the search field keeps room for a word of its
// placeholder or of what was typed; GTK's own least width shows only "…".
constexpr int kSearchLeastChars = 8;

void report_toolbar_value(std::uint64_t action, ToolbarValue value) {
    deliver_event(no_target, ev::ToolbarItem{action, std::move(value)});
}

// A symbol drawn from its own document, a named image from the assets.
GtkWidget* icon_image(const ToolbarIcon& icon) {
    std::optional<std::filesystem::path> file;
    if (const auto* symbol = std::get_if<IconSymbol>(&icon)) {
        const auto known = symbol_from_code(symbol->code);
        // As a symbolic icon it is drawn in the button's text colour, so it
        // stays readable in the dark appearance and after a switch to it.
        if (const auto themed = known ? images::symbol_icon_name(*known) : std::nullopt)
            return gtk_image_new_from_icon_name(themed->c_str());
        if (known) file = symbol_svg_file(*known);
    } else if (const auto* named = std::get_if<ToolbarIconName>(&icon)) {
        file = find_svg_asset(named->name);
        if (!file) file = find_image_asset(named->name);
    }
    return file ? gtk_image_new_from_file(file->c_str()) : nullptr;
}

// The icon, else the title; a button with an icon is named by its title
// (its tooltip), and the icon is decoration.
void show_icon_or_title(GtkButton* button, const ToolbarIcon& icon, const std::string& title) {
    GtkWidget* image = icon_image(icon);
    if (!image) {
        gtk_button_set_label(button, title.c_str());
        return;
    }
    hide_decoration(image);
    gtk_button_set_child(button, image);
}

void set_button_content(GtkButton* button, const ToolbarItemSpec& item) { show_icon_or_title(button, item.icon, item.title); }

// A menu button shows a symbol only as a theme icon, else its title.
void set_menu_button_content(GtkMenuButton* button, const ToolbarItemSpec& item) {
    if (const auto* symbol = std::get_if<IconSymbol>(&item.icon)) {
        const auto known = symbol_from_code(symbol->code);
        if (const auto themed = known ? images::themed_symbol_icon(*known) : std::nullopt) {
            gtk_menu_button_set_icon_name(button, themed->c_str());
            return;
        }
    } else if (GtkWidget* image = icon_image(item.icon)) {
        hide_decoration(image);
        gtk_menu_button_set_child(button, image);
        return;
    }
    gtk_menu_button_set_label(button, item.title.c_str());
}

void style_button_like(GtkWidget* widget, const ToolbarItemSpec& item) {
    gtk_widget_add_css_class(widget, "flat");
    gtk_widget_set_tooltip_text(widget, item.tooltip.value_or(item.title).c_str());
    gtk_widget_set_sensitive(widget, item.enabled);
    set_item_accessible_label(widget, item.title);
}

bool presses_button(guint key, GdkModifierType state) {
    if ((state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_ALT_MASK)) != 0) return false;
    return key == GDK_KEY_space || key == GDK_KEY_KP_Space || key == GDK_KEY_Return || key == GDK_KEY_KP_Enter ||
           key == GDK_KEY_ISO_Enter;
}

// Space or Enter on a toolbar button acts as the key goes down, as the
// item's shortcut does, not as it comes up (GTK's way): what the action
// opens, such as a field to type in, then has the keyboard before the next
// key typed, which otherwise went to the button and was lost. A key held
// down acts once.
void act_on_key_press(GtkWidget* button) {
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    auto held = std::make_shared<guint>(0);
    connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", FALSE, [held](GtkEventControllerKey* controller, guint key, guint, GdkModifierType state) -> gboolean {
            if (!presses_button(key, state)) return FALSE;
            if (std::exchange(*held, key) != key)
                g_signal_emit_by_name(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)), "clicked");
            return TRUE;
        });
    connect<void(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-released", [held](GtkEventControllerKey*, guint key, guint, GdkModifierType) {
            if (key == *held) *held = 0;
        });
    gtk_widget_add_controller(button, keys);
}

GtkWidget* toolbar_button(const ToolbarItemSpec& item) {
    GtkWidget* widget = gtk_button_new();
    set_button_content(GTK_BUTTON(widget), item);
    style_button_like(widget, item);
    if (item.action != 0) {
        connect<void(GtkButton*)>(widget, "clicked", [action = item.action](GtkButton*) {
            deliver_event(no_target, ev::Action{action});
        });
        act_on_key_press(widget);
    }
    return widget;
}

GtkWidget* toolbar_toggle(const ToolbarItemSpec& item, bool on, const UpdateGuard& guard) {
    GtkWidget* widget = gtk_toggle_button_new();
    set_button_content(GTK_BUTTON(widget), item);
    style_button_like(widget, item);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), on);
    if (item.action != 0)
        connect<void(GtkToggleButton*)>(widget, "toggled", [action = item.action, guard](GtkToggleButton* button) {
            if (*guard) return;
            report_toolbar_value(action, toolbar_value::Flag{gtk_toggle_button_get_active(button) != FALSE});
        });
    return widget;
}

GtkWidget* toolbar_menu(const ToolbarItemSpec& item, const MenuModel& entries) {
    GtkWidget* widget = gtk_menu_button_new();
    auto group = GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new());
    auto model = build_menu_model(entries, group.get());
    gtk_widget_insert_action_group(widget, kMenuActionPrefix, G_ACTION_GROUP(group.get()));
    gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(widget), G_MENU_MODEL(model.get()));
    set_menu_button_content(GTK_MENU_BUTTON(widget), item);
    style_button_like(widget, item);
    return widget;
}

GtkWidget* toolbar_search(const ToolbarItemSpec& item, const toolbar_kind::SearchField& field, const UpdateGuard& guard) {
    GtkWidget* widget = new_search_entry();
    gtk_editable_set_text(GTK_EDITABLE(widget), field.text.c_str());
    if (!field.placeholder.empty()) g_object_set(widget, "placeholder-text", field.placeholder.c_str(), nullptr);
    name_by_placeholder(widget, field.placeholder.empty() ? item.title : field.placeholder);
    gtk_editable_set_width_chars(GTK_EDITABLE(widget), kSearchLeastChars);
    gtk_editable_set_max_width_chars(GTK_EDITABLE(widget), kSearchWidthChars);
    gtk_widget_set_sensitive(widget, item.enabled);
    lists::go_down_to_rows(widget);
    if (item.action == 0) return widget;
    connect<void(GtkEditable*)>(widget, "changed", [action = item.action, guard](GtkEditable* entry) {
        if (*guard) return;
        report_toolbar_value(action, toolbar_value::Text{gtk_editable_get_text(GTK_EDITABLE(entry))});
    });
    connect<void(GtkSearchEntry*)>(widget, "activate", [action = item.action](GtkSearchEntry* entry) {
        report_toolbar_value(action, toolbar_value::Submit{gtk_editable_get_text(GTK_EDITABLE(entry))});
    });
    return widget;
}

GtkWidget* toolbar_segmented(const ToolbarItemSpec& item, const toolbar_kind::Segmented& choice, const UpdateGuard& guard) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(box, "linked");
    GtkToggleButton* first = nullptr;
    for (std::size_t index = 0; index < choice.options.size(); ++index) {
        const auto& option = choice.options[index];
        GtkWidget* button = gtk_toggle_button_new();
        show_icon_or_title(GTK_BUTTON(button), option.icon, option.title);
        gtk_widget_set_tooltip_text(button, option.title.c_str());
        gtk_widget_set_sensitive(button, item.enabled);
        gtk_widget_add_css_class(button, "flat");
        if (first) gtk_toggle_button_set_group(GTK_TOGGLE_BUTTON(button), first);
        else first = GTK_TOGGLE_BUTTON(button);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), index == choice.selected);
        if (item.action != 0)
            connect<void(GtkToggleButton*)>(button, "toggled", [action = item.action, guard, index](GtkToggleButton* toggled) {
                // The option that lost its mark reports nothing.
                if (*guard || !gtk_toggle_button_get_active(toggled)) return;
                report_toolbar_value(action, toolbar_value::Selection{index});
            });
        gtk_box_append(GTK_BOX(box), button);
    }
    return box;
}

GtkWidget* toolbar_label(const ToolbarItemSpec& item) {
    GtkWidget* widget = gtk_label_new(item.title.c_str());
    gtk_widget_add_css_class(widget, "dim-label");
    return widget;
}

} // namespace

void set_item_accessible_label(GtkWidget* widget, const std::string& title) {
    set_accessible_name(widget, title);
}

GtkWidget* build_toolbar_item(const ToolbarItemSpec& item, const UpdateGuard& guard) {
    return std::visit(Overloaded{
                          [&](const toolbar_kind::Button&) { return toolbar_button(item); },
                          [&](const toolbar_kind::Toggle& kind) { return toolbar_toggle(item, kind.on, guard); },
                          [&](const toolbar_kind::Menu& kind) { return toolbar_menu(item, kind.entries); },
                          [&](const toolbar_kind::SearchField& kind) { return toolbar_search(item, kind, guard); },
                          [&](const toolbar_kind::Segmented& kind) { return toolbar_segmented(item, kind, guard); },
                          [&](const toolbar_kind::Label&) { return toolbar_label(item); },
                          [&](const toolbar_kind::Separator&) { return gtk_separator_new(GTK_ORIENTATION_VERTICAL); },
                      },
                      item.kind);
}

} // namespace kuv::gtk::detail
