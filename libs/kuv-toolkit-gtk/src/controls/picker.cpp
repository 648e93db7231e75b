// The picker: a drop-down, a linked row of toggle buttons or a column of
// radio buttons. The user's choice becomes `Selected`; choices the renderer
// makes do not. Option and selection changes of a drop-down wait for an
// idle turn, the selection after the options queued before it.
#include "controls/controls.hpp"
#include "input/kept_keyboard.hpp"
#include "tree/accessible_name.hpp"

#include <kuv/spec/accessibility.hpp>
#include <kuv/spec/picker_props.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kuv::gtk {
namespace {

constexpr int radio_spacing = 2;

struct PickerRecord {
    std::uint64_t node_key = 0;
    PickerStyle style = PickerStyle::DropDown;
    std::vector<GtkWidget*> buttons;  // segmented or radio, in option order
    std::shared_ptr<bool> guard;
    GtkWidget* drop_down = nullptr;
};

WidgetStore<PickerRecord>& picker_records() {
    thread_local WidgetStore<PickerRecord> store;
    return store;
}

// Drop-down option replacements queued but not yet applied.
thread_local int t_pending_option_updates = 0;

PickerStyle style_of(PickerStyle style) {
    return style == PickerStyle::DropDown || style == PickerStyle::Segmented ? style : PickerStyle::Radio;
}

void set_button_active(GtkWidget* button, bool active) {
    if (GTK_IS_TOGGLE_BUTTON(button)) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), active);
    else gtk_check_button_set_active(GTK_CHECK_BUTTON(button), active);
}

bool button_active(GtkWidget* button) {
    return GTK_IS_TOGGLE_BUTTON(button) ? gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))
                                        : gtk_check_button_get_active(GTK_CHECK_BUTTON(button));
}

void set_button_label(GtkWidget* button, const std::string& label) {
    if (GTK_IS_TOGGLE_BUTTON(button)) gtk_button_set_label(GTK_BUTTON(button), label.c_str());
    else gtk_check_button_set_label(GTK_CHECK_BUTTON(button), label.c_str());
}

// A segmented or radio button for the option at `index`, grouped with the
// picker's first button and appended to the box.
void append_option_button(GtkWidget* box, PickerRecord& record, const std::string& label) {
    const std::size_t index = record.buttons.size();
    const bool segmented = record.style == PickerStyle::Segmented;
    GtkWidget* button =
        segmented ? gtk_toggle_button_new_with_label(label.c_str()) : gtk_check_button_new_with_label(label.c_str());
    if (!record.buttons.empty()) {
        if (segmented) gtk_toggle_button_set_group(GTK_TOGGLE_BUTTON(button), GTK_TOGGLE_BUTTON(record.buttons.front()));
        else gtk_check_button_set_group(GTK_CHECK_BUTTON(button), GTK_CHECK_BUTTON(record.buttons.front()));
    }
    connect<void(GtkWidget*)>(button, "toggled",
                              [guard = record.guard, node_key = record.node_key, index](GtkWidget* toggled) {
                                  if (*guard || !button_active(toggled)) return;
                                  deliver_event(node_key, ev::Selected{static_cast<std::int64_t>(index)});
                              });
    gtk_box_append(GTK_BOX(box), button);
    record.buttons.push_back(button);
}

std::uint64_t option_count(const PickerRecord& record) {
    return record.drop_down ? g_list_model_get_n_items(gtk_drop_down_get_model(GTK_DROP_DOWN(record.drop_down)))
                            : record.buttons.size();
}

std::optional<std::uint64_t> selected_index(const PickerRecord& record) {
    if (record.drop_down) {
        const guint selected = gtk_drop_down_get_selected(GTK_DROP_DOWN(record.drop_down));
        if (selected == GTK_INVALID_LIST_POSITION) return std::nullopt;
        return selected;
    }
    const auto active = std::ranges::find_if(record.buttons, button_active);
    if (active == record.buttons.end()) return std::nullopt;
    return static_cast<std::uint64_t>(active - record.buttons.begin());
}

// An index past the options is not a choice: the selection stays.
void set_selected(const PickerRecord& record, std::uint64_t index) {
    if (index >= option_count(record) || selected_index(record) == index) return;
    *record.guard = true;
    if (record.drop_down) gtk_drop_down_set_selected(GTK_DROP_DOWN(record.drop_down), static_cast<guint>(index));
    else set_button_active(record.buttons[index], true);
    *record.guard = false;
}

void replace_drop_down_options(const PickerRecord& record, const std::vector<std::string>& labels) {
    GListModel* model = gtk_drop_down_get_model(GTK_DROP_DOWN(record.drop_down));
    std::vector<const char*> texts;
    for (const std::string& label : labels) texts.push_back(label.c_str());
    texts.push_back(nullptr);
    gtk_string_list_splice(GTK_STRING_LIST(model), 0, g_list_model_get_n_items(model), texts.data());
}

// Buttons keep their place and group: relabelled, the missing ones
// appended, the surplus removed.
void replace_button_options(GtkWidget* box, PickerRecord& record, const std::vector<std::string>& labels) {
    for (std::size_t index = 0; index < std::min(labels.size(), record.buttons.size()); ++index)
        set_button_label(record.buttons[index], labels[index]);
    while (record.buttons.size() > labels.size()) {
        gtk_box_remove(GTK_BOX(box), record.buttons.back());
        record.buttons.pop_back();
    }
    while (record.buttons.size() < labels.size()) append_option_button(box, record, labels[record.buttons.size()]);
}

// The chosen option stays chosen, or the last one when it is gone; a picker
// without a choice gets the first, as a drop-down's own selection takes it.
// Works on a copy of the record, stored back at the end: removing a button
// may finalise it, and its release reaches the store.
void set_options(GtkWidget* picker, PickerRecord record, const std::vector<std::string>& labels) {
    const auto chosen = selected_index(record);
    *record.guard = true;
    if (record.drop_down) replace_drop_down_options(record, labels);
    else replace_button_options(picker, record, labels);
    *record.guard = false;
    picker_records().with_mut(picker, [&](PickerRecord& stored) { stored.buttons = record.buttons; });
    if (!labels.empty()) set_selected(record, std::min<std::uint64_t>(chosen.value_or(0), labels.size() - 1));
}

// Runs on an idle turn for a picker that may be gone by then.
void later_for(GtkWidget* picker, std::function<void(GtkWidget*, const PickerRecord&)> step) {
    (void)defer_idle([weak = WeakRef<GtkWidget>(picker), step = std::move(step)]() mutable {
        const auto alive = weak.get();
        if (!alive) return;
        if (const auto record = picker_records().get(alive.get())) step(alive.get(), *record);
    });
}

// GTK 4.8's rows of a drop-down's list take no name from what they show,
// so a screen reader reads every option as an empty item (and the item in
// its button by its class): each row is named by its option's text when it
// is bound. The rows are otherwise as GTK's own,
// a label and the mark of the chosen option.
void set_up_option_row(GtkListItem* item) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    gtk_box_append(GTK_BOX(box), label);
    GtkWidget* mark = gtk_image_new_from_icon_name("object-select-symbolic");
    hide_decoration(mark);  // the row says it is chosen
    gtk_box_append(GTK_BOX(box), mark);
    gtk_list_item_set_child(item, box);
}

const char* chosen_text(GtkDropDown* drop_down) {
    GObject* item = G_OBJECT(gtk_drop_down_get_selected_item(drop_down));
    return item && GTK_IS_STRING_OBJECT(item) ? gtk_string_object_get_string(GTK_STRING_OBJECT(item)) : "";
}

void show_chosen_mark(GtkDropDown* drop_down, GtkListItem* item) {
    GtkWidget* mark = gtk_widget_get_last_child(gtk_list_item_get_child(item));
    const bool chosen = gtk_drop_down_get_selected_item(drop_down) == gtk_list_item_get_item(item);
    gtk_widget_set_opacity(mark, chosen ? 1.0 : 0.0);
}

// Shows the item's option in the label and names the item by it.
void show_option(GtkListItem* item, GtkWidget* label) {
    auto* option = GTK_STRING_OBJECT(gtk_list_item_get_item(item));
    const char* text = option ? gtk_string_object_get_string(option) : "";
    gtk_label_set_label(GTK_LABEL(label), text);
    if (GtkWidget* row = gtk_widget_get_parent(gtk_list_item_get_child(item)))
        gtk_accessible_update_property(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_PROPERTY_LABEL, spoken_text(text).c_str(), -1);
}

void bind_option_row(GtkDropDown* drop_down, GtkListItem* item) {
    show_option(item, gtk_widget_get_first_child(gtk_list_item_get_child(item)));
    show_chosen_mark(drop_down, item);
}

// The chosen option in the drop-down's button, a label as in GTK's own
// button, whose item is named by it as the rows are.
GtkListItemFactory* named_chosen_item() {
    GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
    connect<void(GtkSignalListItemFactory*, GtkListItem*)>(factory, "setup", [](GtkSignalListItemFactory*, GtkListItem* item) {
        GtkWidget* label = gtk_label_new(nullptr);
        gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
        gtk_list_item_set_child(item, label);
    });
    connect<void(GtkSignalListItemFactory*, GtkListItem*)>(
        factory, "bind", [](GtkSignalListItemFactory*, GtkListItem* item) { show_option(item, gtk_list_item_get_child(item)); });
    return factory;
}

// The rows bound at a time, whose marks follow the choice.
using BoundRows = std::shared_ptr<std::set<GtkListItem*>>;

GtkListItemFactory* named_option_rows(GtkDropDown* drop_down) {
    GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
    const BoundRows bound = std::make_shared<std::set<GtkListItem*>>();
    connect<void(GtkSignalListItemFactory*, GtkListItem*)>(
        factory, "setup", [](GtkSignalListItemFactory*, GtkListItem* item) { set_up_option_row(item); });
    connect<void(GtkSignalListItemFactory*, GtkListItem*)>(
        factory, "bind", [drop_down, bound](GtkSignalListItemFactory*, GtkListItem* item) {
            bound->insert(item);
            bind_option_row(drop_down, item);
        });
    connect<void(GtkSignalListItemFactory*, GtkListItem*)>(
        factory, "unbind", [bound](GtkSignalListItemFactory*, GtkListItem* item) { bound->erase(item); });
    connect<void(GObject*, GParamSpec*)>(drop_down, "notify::selected-item", [bound](GObject* changed, GParamSpec*) {
        for (GtkListItem* item : *bound) show_chosen_mark(GTK_DROP_DOWN(changed), item);
        describe_chosen_option(GTK_WIDGET(changed), chosen_text(GTK_DROP_DOWN(changed)));
    });
    return factory;
}

} // namespace

GtkWidget* build_picker(const AnyValue& any_props, std::uint64_t node_key) {
    const auto* props = any_props.get<PickerProps>();
    if (!props) return placeholder_label("kuv.picker");
    PickerRecord record{node_key, style_of(props->style), {}, std::make_shared<bool>(false), nullptr};
    GtkWidget* picker = nullptr;
    if (record.style == PickerStyle::DropDown) {
        std::vector<const char*> texts;
        for (const std::string& label : props->labels) texts.push_back(label.c_str());
        texts.push_back(nullptr);
        picker = gtk_drop_down_new(G_LIST_MODEL(gtk_string_list_new(texts.data())), nullptr);
        GtkListItemFactory* rows = named_option_rows(GTK_DROP_DOWN(picker));
        gtk_drop_down_set_list_factory(GTK_DROP_DOWN(picker), rows);
        g_object_unref(rows);
        GtkListItemFactory* chosen = named_chosen_item();
        gtk_drop_down_set_factory(GTK_DROP_DOWN(picker), chosen);
        g_object_unref(chosen);
        describe_chosen_option(picker, chosen_text(GTK_DROP_DOWN(picker)));
        record.drop_down = picker;
        connect<void(GObject*, GParamSpec*)>(
            picker, "notify::selected", [guard = record.guard, node_key](GObject* object, GParamSpec*) {
                if (*guard) return;
                const guint chosen = gtk_drop_down_get_selected(GTK_DROP_DOWN(object));
                if (chosen == GTK_INVALID_LIST_POSITION) return;
                deliver_event(node_key, ev::Selected{static_cast<std::int64_t>(chosen)});
            });
    } else {
        const bool segmented = record.style == PickerStyle::Segmented;
        picker = gtk_box_new(segmented ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL,
                             segmented ? 0 : radio_spacing);
        if (segmented) gtk_widget_add_css_class(picker, "linked");
        gtk_widget_set_halign(picker, GTK_ALIGN_START);
        for (const std::string& label : props->labels) append_option_button(picker, record, label);
    }
    set_selected(record, props->selected);
    gtk_widget_set_sensitive(picker, props->enabled);
    picker_records().insert(picker, std::move(record));
    return picker;
}

std::optional<std::string> selected_label(GtkWidget* picker) {
    const auto record = picker_records().get(picker);
    if (!record) return std::nullopt;
    if (record->drop_down) {
        if (gtk_drop_down_get_selected_item(GTK_DROP_DOWN(record->drop_down)) == nullptr) return std::nullopt;
        return chosen_text(GTK_DROP_DOWN(record->drop_down));
    }
    const auto active = std::ranges::find_if(record->buttons, button_active);
    if (active == record->buttons.end()) return std::nullopt;
    const char* label = GTK_IS_TOGGLE_BUTTON(*active) ? gtk_button_get_label(GTK_BUTTON(*active))
                                                      : gtk_check_button_get_label(GTK_CHECK_BUTTON(*active));
    if (!label) return std::nullopt;
    return label;
}

std::optional<ShownChoice> shown_choice(GtkWidget* picker) {
    const auto record = picker_records().get(picker);
    if (!record) return std::nullopt;
    ShownChoice shown;
    if (record->drop_down) {
        // Options still waiting for their idle turn are not shown yet.
        if (t_pending_option_updates > 0) return std::nullopt;
        shown.options = g_list_model_get_n_items(gtk_drop_down_get_model(GTK_DROP_DOWN(record->drop_down)));
        const guint chosen = gtk_drop_down_get_selected(GTK_DROP_DOWN(record->drop_down));
        if (chosen != GTK_INVALID_LIST_POSITION) shown.selected = chosen;
        return shown;
    }
    shown.options = record->buttons.size();
    const auto active = std::ranges::find_if(record->buttons, button_active);
    if (active != record->buttons.end()) shown.selected = static_cast<std::uint64_t>(active - record->buttons.begin());
    return shown;
}

bool apply_picker_update(GtkWidget* picker, const PickerUpdate& update) {
    const auto record = picker_records().get(picker);
    if (!record) return false;
    if (const auto* enabled = std::get_if<picker_update::Enabled>(&update)) {
        set_sensitive_keeping_keyboard(picker, enabled->enabled);
    } else if (const auto* options = std::get_if<picker_update::Options>(&update)) {
        if (!record->drop_down) {
            set_options(picker, *record, options->labels);
            return true;
        }
        ++t_pending_option_updates;
        (void)defer_idle([weak = WeakRef<GtkWidget>(picker), labels = options->labels] {
            --t_pending_option_updates;
            const auto alive = weak.get();
            if (!alive) return;
            if (const auto found = picker_records().get(alive.get())) set_options(alive.get(), *found, labels);
        });
    } else if (const auto* select = std::get_if<picker_update::Select>(&update)) {
        if (t_pending_option_updates == 0 || !record->drop_down) {
            set_selected(*record, select->index);
            return true;
        }
        later_for(picker, [index = select->index](GtkWidget*, const PickerRecord& found) { set_selected(found, index); });
    }
    return true;
}

} // namespace kuv::gtk
