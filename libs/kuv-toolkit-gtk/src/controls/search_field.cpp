// The search field: a search entry whose user edits become `TextChanged`
// with the whole text. The entry reports a search only after a delay, when
// the renderer's flag is long cleared; so the text the renderer set is
// remembered until the user edits again, and its late report is dropped.
#include "controls/controls.hpp"
#include "../tree/accessible_name.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/spec/control_props.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <memory>
#include <optional>
#include <string>

namespace kuv::gtk {
namespace {

constexpr Size least_search_field_size{120, 24};

struct SearchRecord {
    UpdateFlag updating;
    // The text the renderer set last, until the user's next edit.
    std::shared_ptr<std::optional<std::string>> set_by_renderer;
};

WidgetStore<SearchRecord>& search_fields() {
    thread_local WidgetStore<SearchRecord> store;
    return store;
}

GtkWidget* create_search_field(const AnyValue& any_props, std::uint64_t node_key) {
    const auto* props = any_props.get<SearchProps>();
    if (!props) throw Panic("kuv renderer: props are not SearchProps");
    GtkWidget* entry = new_search_entry();
    if (!props->placeholder.empty()) g_object_set(entry, "placeholder-text", props->placeholder.c_str(), nullptr);
    name_by_placeholder(entry, props->placeholder);
    if (!props->text.empty()) gtk_editable_set_text(GTK_EDITABLE(entry), props->text.c_str());
    SearchRecord record{new_update_flag(), std::make_shared<std::optional<std::string>>()};
    connect<void(GtkEditable*)>(entry, "changed", [record](GtkEditable*) {
        if (!*record.updating) record.set_by_renderer->reset();
    });
    connect<void(GtkSearchEntry*)>(entry, "search-changed", [record, node_key](GtkSearchEntry* changed) {
        std::string text = gtk_editable_get_text(GTK_EDITABLE(changed));
        if (*record.updating || *record.set_by_renderer == text) return;
        deliver_event(node_key, ev::TextChanged{std::move(text)});
    });
    search_fields().insert(entry, std::move(record));
    return entry;
}

void update_search_field(GtkWidget* widget, const AnyValue& value) {
    const auto* text = value.get<std::string>();
    const auto record = search_fields().get(widget);
    if (!text || !record || gtk_editable_get_text(GTK_EDITABLE(widget)) == *text) return;
    *record->set_by_renderer = *text;
    while_updating(record->updating, [&] { gtk_editable_set_text(GTK_EDITABLE(widget), text->c_str()); });
}

Size measure_search_field(GtkWidget* widget, Proposal proposal) {
    return natural_size_at_least(widget, least_search_field_size, proposal.width);
}

} // namespace

GtkWidget* new_search_entry() {
    GtkWidget* entry = gtk_search_entry_new();
    connect<void(GtkSearchEntry*)>(entry, "stop-search", [](GtkSearchEntry* stopped) {
        gtk_editable_set_text(GTK_EDITABLE(stopped), "");
    });
    return entry;
}

RendererEntry search_field_entry() {
    return {"kuv.piece.searchfield", &create_search_field, &update_search_field, &measure_search_field};
}

} // namespace kuv::gtk
