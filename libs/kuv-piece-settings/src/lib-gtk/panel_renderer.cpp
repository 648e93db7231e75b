// The renderer of the panel node: one libadwaita preferences page per
// settings group, in the preferences window the panel sits in or else in a
// view stack with a switcher above it, built once and then changed in
// place. The slots' widgets arrive in the panel's own fixed container and
// are moved from there into their rows and hosts.
#include "settings_gtk_state.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/piece-settings-gtk/slot_host.hpp>
#include <kuv/piece-settings/slots.hpp>
#include <kuv/toolkit-gtk/accessible_names.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/preferences_window.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <optional>
#include <string>

namespace kuv::settings::gtk {

namespace {

// Returns a reference of its own, so the widget stays alive while the caller works even if the map
// entry is erased meanwhile. An unknown key gives an empty reference, which callers test before
// use.
template <class Map, class Key>
WidgetRef lookup(const Map& map, const Key& key) {
    const auto found = map.find(key);
    return found == map.end() ? WidgetRef{} : WidgetRef::share(found->second.get());
}

} // namespace

// The panels are keyed by widget, so finding one by its node takes a walk over them. The returned
// shared pointer keeps the state alive after the borrow has ended.
std::shared_ptr<ShellState> panel_of_node(std::uint64_t node) {
    const auto panels = settings_gtk_state().panels.borrow();
    for (const auto& [widget, state] : *panels)
        if (state->node == node) return state;
    return nullptr;
}

namespace {

// Null for a widget that is not registered, such as one already torn down; update_shell and
// measure_shell both handle that case.
std::shared_ptr<ShellState> state_of(GtkWidget* panel) {
    const auto panels = settings_gtk_state().panels.borrow();
    const auto found = panels->find(panel);
    return found == panels->end() ? nullptr : found->second;
}

// Searches depth first, starting with the widget itself, and stops at the first match.
GtkWidget* find_scrolled_window(GtkWidget* widget) {
    if (GTK_IS_SCROLLED_WINDOW(widget)) return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = find_scrolled_window(child)) return found;
    return nullptr;
}

// Measures what is inside the page's scroller, because a scrolled window can ask for less height
// than its content needs. A width of -1 means unconstrained; a page without a scroller or content
// counts as 0.
int page_content_height(GtkWidget* page, int for_width) {
    GtkWidget* scrolled = find_scrolled_window(page);
    GtkWidget* content = scrolled ? gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(scrolled)) : nullptr;
    if (!content) return 0;
    int natural = 0;
    gtk_widget_measure(content, GTK_ORIENTATION_VERTICAL, for_width, nullptr, &natural, nullptr, nullptr);
    return natural;
}

// The mode tells what `container` holds, the preferences window or the view stack, so the two must
// be set together or the cast here is wrong. Nothing is returned while no page is visible.
std::optional<std::string> visible_page_name(const ShellState& state) {
    const char* name =
        state.mode == ShellMode::Dialog
            ? adw_preferences_window_get_visible_page_name(ADW_PREFERENCES_WINDOW(state.container.get()))
            : adw_view_stack_get_visible_child_name(ADW_VIEW_STACK(state.container.get()));
    if (!name) return std::nullopt;
    return std::string(name);
}

// Appends to whatever the page already holds and records each group in `built`, which the caller
// must pass on to keep_built before updates can find the new sections and rows. The naming pass
// runs last because it needs the finished groups in the tree.
void add_section_groups(GtkWidget* page, const std::vector<ShellSection>& sections, std::uint64_t node,
                  BuiltSections& built) {
    for (const ShellSection& section : sections) {
        GtkWidget* group = adw_preferences_group_new();
        if (!section.title.empty()) adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(group), section.title.c_str());
        if (!section.description.empty())
            adw_preferences_group_set_description(ADW_PREFERENCES_GROUP(group), section.description.c_str());
        build_shell_rows(group, section.rows, node, built);
        adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(group));
        built.sections.emplace_back(section.id, WidgetRef::share(group));
    }
    kuv::gtk::name_library_parts(page);
}

// The slot's host tells the panel each new width it is given, once the
// current layout pass is over.
void report_widths(GtkWidget* host, std::uint64_t slot_id, std::uint64_t node) {
    // The callbacks capture ids instead of the state, so a late call cannot reach into a panel
    // that is gone.
    set_width_callback(host, [slot_id, node](int width) {
        // Repeated widths stop here: once 300 is noted, another 300 sends nothing and 320 sends
        // one event. Without this check, layout and event could keep triggering each other.
        if (!note_slot_width(slot_id, static_cast<double>(width))) return;
        kuv::gtk::defer_idle([slot_id, node] {
            kuv::gtk::deliver_event(node, ev::Custom{std::string(panel_fill_event), std::to_string(slot_id), 0});
        });
    });
}

// Moves every slot widget that waits in the panel to its row or host.
void adopt_pending_slots(ShellState& state) {
    // Slot widgets are mounted under the panel after it is created, so a slot may have no widget
    // yet. Such an entry stays pending and is tried again at the next update or measurement, which
    // both call this first.
    GtkWidget* panel = state.panel.get();
    std::vector<PendingSlot> kept;
    for (PendingSlot& entry : state.pending) {
        const WidgetRef widget = slot_widget(entry.slot_id);
        if (!widget || gtk_widget_get_parent(widget.get()) != panel) {
            kept.push_back(std::move(entry));
            continue;
        }
        // Removing the widget drops the panel's reference to it; `widget` keeps it alive until the
        // new parent takes it.
        gtk_fixed_remove(GTK_FIXED(panel), widget.get());
        if (entry.placement == SlotPlacement::SlotHost) {
            gtk_widget_set_parent(widget.get(), entry.target.get());
            report_widths(entry.target.get(), entry.slot_id, state.node);
        } else {
            // Centred, so that the control keeps its own height instead of stretching to that of
            // the row.
            gtk_widget_set_valign(widget.get(), GTK_ALIGN_CENTER);
            adw_action_row_add_suffix(ADW_ACTION_ROW(entry.target.get()), widget.get());
            // A drop-down at the row's end is what the row's title names.
            kuv::gtk::name_unnamed(widget.get(), GTK_TYPE_DROP_DOWN,
                                   adw_preferences_row_get_title(ADW_PREFERENCES_ROW(entry.target.get())));
        }
    }
    // Entries that had to wait were moved into `kept`, so the old list holds emptied entries and
    // must be replaced as a whole.
    state.pending = std::move(kept);
}

// Takes the built rows into the state; their slots wait for adoption.
void keep_built(ShellState& state, BuiltSections& built) {
    // Merging moves the map entries out of `built`. Whoever needs the row ids from there has to
    // read them before this call, as replace_page_sections does.
    for (auto& [id, group] : built.sections) state.sections.insert_or_assign(id, std::move(group));
    state.action_rows.merge(built.action_rows);
    state.slot_rows.merge(built.slot_rows);
    state.captions.merge(built.captions);
    for (PendingSlot& entry : built.suffixes) state.pending.push_back(std::move(entry));
    for (PendingSlot& entry : built.hosts) state.pending.push_back(std::move(entry));
}

// The page must have a slot, since it is read here without a check. The host starts empty and is
// queued in `built`, so adopt_pending_slots can fill it once the slot's widget exists.
GtkWidget* page_slot_section(const ShellPage& page, BuiltSections& built) {
    GtkWidget* group = adw_preferences_group_new();
    GtkWidget* host = new_slot_host(true);
    gtk_widget_set_hexpand(host, TRUE);
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), host);
    built.hosts.push_back({*page.slot, SlotPlacement::SlotHost, WidgetRef::share(host)});
    return group;
}

// Takes the widgets from `state.pages`, which must already hold each page of the props. It returns
// the box to show, but stores the stack inside it as the container, because page changes are read
// from and made on the stack.
GtkWidget* stacked_pages(ShellState& state, const ShellProps& props) {
    GtkWidget* stack = adw_view_stack_new();
    for (const ShellPage& page : props.pages) {
        AdwViewStackPage* stacked = adw_view_stack_add_titled(ADW_VIEW_STACK(stack), state.pages.at(page.name).get(),
                                                              page.name.c_str(), page.title.c_str());
        if (page.icon) adw_view_stack_page_set_icon_name(stacked, page.icon->c_str());
    }
    // A selection that names no page leaves the stack on the page it chose itself.
    if (state.pages.contains(props.selected))
        adw_view_stack_set_visible_child_name(ADW_VIEW_STACK(stack), props.selected.c_str());
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // With a single page there is nothing to switch between, so the switcher is left out.
    if (state.pages.size() > 1) {
        GtkWidget* switcher = adw_view_switcher_new();
        adw_view_switcher_set_policy(ADW_VIEW_SWITCHER(switcher), ADW_VIEW_SWITCHER_POLICY_WIDE);
        adw_view_switcher_set_stack(ADW_VIEW_SWITCHER(switcher), ADW_VIEW_STACK(stack));
        gtk_widget_set_margin_top(switcher, 6);
        gtk_widget_set_margin_bottom(switcher, 6);
        gtk_box_append(GTK_BOX(box), switcher);
    }
    gtk_widget_set_vexpand(stack, TRUE);
    gtk_box_append(GTK_BOX(box), stack);
    state.container = WidgetRef::share(stack);
    return box;
}

// The pages go into a view stack with a switcher, over the panel's leaflet.
void show_stacked(ShellState& state, const ShellProps& props) {
    GtkWidget* panel = state.panel.get();
    GtkWidget* pages = stacked_pages(state, props);
    kuv::gtk::name_library_parts(pages);  // the switcher's tabs
    GtkWidget* leaflet = subpage_leaflet(pages);
    state.leaflet = WidgetRef::share(leaflet);
    // The framework sizes the panel through its size request; the host (which
    // asks for nothing itself) takes exactly that, and the pages get it.
    GtkWidget* host = new_slot_host(false);
    gtk_widget_set_parent(leaflet, host);
    gtk_fixed_put(GTK_FIXED(panel), host, 0, 0);
    // The binding copies the current value at once and follows later changes: when the framework
    // sets the panel's request to 600, the host's becomes 600 too.
    g_object_bind_property(panel, "width-request", host, "width-request", G_BINDING_SYNC_CREATE);
    g_object_bind_property(panel, "height-request", host, "height-request", G_BINDING_SYNC_CREATE);
}

// The pages become the preferences window's own; the panel shows nothing.
void show_in_dialog(ShellState& state, const ShellProps& props, AdwPreferencesWindow* dialog) {
    // Mode and container are set before anything else here, since later code uses the mode to
    // decide how to cast the container.
    state.mode = ShellMode::Dialog;
    state.container = WidgetRef::share(GTK_WIDGET(dialog));
    for (const ShellPage& page : props.pages)
        adw_preferences_window_add(dialog, ADW_PREFERENCES_PAGE(state.pages.at(page.name).get()));
    adw_preferences_window_set_search_enabled(dialog, state.pages.size() > 1);
    kuv::gtk::name_library_parts(GTK_WIDGET(dialog));  // the window's tabs for the pages
    if (state.pages.contains(props.selected)) adw_preferences_window_set_visible_page_name(dialog, props.selected.c_str());
}

// Tells the node of every page the user switches to.
void report_page_changes(const std::shared_ptr<ShellState>& state) {
    // The container must be set by now, so this runs after show_in_dialog or show_stacked. Both
    // select the first page before this connection exists, and that choice is therefore not
    // reported.
    const bool dialog = state->mode == ShellMode::Dialog;
    // The state holds the container and the container holds this handler, so a strong pointer
    // would form a cycle that never frees. The preferences window may also outlive the panel, and
    // the handler then does nothing.
    kuv::gtk::connect<void(GObject*, GParamSpec*)>(
        state->container.get(), dialog ? "notify::visible-page" : "notify::visible-child-name",
        [weak = std::weak_ptr<ShellState>(state)](GObject*, GParamSpec*) {
            const auto alive = weak.lock();
            // While select_page switches pages, `updating` is set, so a change that came from the
            // program is not sent back as the user's.
            if (!alive || alive->updating) return;
            if (const auto name = visible_page_name(*alive))
                kuv::gtk::deliver_event(alive->node, ev::Custom{std::string(panel_select_event), *name, 0});
        });
}

// Builds the pages first, then places them in a window or stack, then connects the signal, and
// registers the state last. Slots only get queued here: their widgets arrive under the returned
// panel later. Props of another type are a programming error and panic.
GtkWidget* create_shell(const AnyValue& props_value, std::uint64_t node) {
    const auto* props = props_value.get<ShellProps>();
    if (!props) throw Panic("kuv renderer: props are not ShellProps");
    auto state = std::make_shared<ShellState>();
    state->node = node;
    BuiltSections built;
    for (const ShellPage& page : props->pages) {
        GtkWidget* widget = adw_preferences_page_new();
        adw_preferences_page_set_title(ADW_PREFERENCES_PAGE(widget), page.title.c_str());
        adw_preferences_page_set_name(ADW_PREFERENCES_PAGE(widget), page.name.c_str());
        if (page.icon) adw_preferences_page_set_icon_name(ADW_PREFERENCES_PAGE(widget), page.icon->c_str());
        add_section_groups(widget, page.sections, node, built);
        if (page.slot) {
            GtkWidget* group = page_slot_section(page, built);
            adw_preferences_page_add(ADW_PREFERENCES_PAGE(widget), ADW_PREFERENCES_GROUP(group));
            state->page_slot_sections.insert_or_assign(page.name, WidgetRef::share(group));
        }
        // Lets the scroller take the spare height of the page.
        if (GtkWidget* scrolled = find_scrolled_window(widget)) gtk_widget_set_vexpand(scrolled, TRUE);
        state->pages.insert_or_assign(page.name, WidgetRef::share(widget));
    }
    keep_built(*state, built);

    GtkWidget* panel = gtk_fixed_new();
    gtk_widget_set_overflow(panel, GTK_OVERFLOW_HIDDEN);
    state->panel = WidgetRef::share(panel);
    // The props carry the node the panel is mounted under. If a preferences window belongs to it,
    // the pages go there; otherwise the panel shows them itself and also handles sub-pages.
    if (AdwPreferencesWindow* dialog = kuv::gtk::preferences_window_for(props->window)) {
        show_in_dialog(*state, *props, dialog);
    } else {
        show_stacked(*state, *props);
        watch_subpages(state);
    }
    report_page_changes(state);
    // The state is moved away here, so nothing after this line may use it. From now on updates,
    // measurements and events can find the panel.
    settings_gtk_state().panels.borrow()->insert_or_assign(panel, std::move(state));
    return panel;
}

// Puts the widgets of the page's earlier dynamic sections away: their slot
// widgets wait in the panel again, their groups leave the page.
void remove_page_contents(ShellState& state, GtkWidget* page, const PageContents& contents) {
    // Slots not yet adopted are dropped from the queue first, because their targets are the rows
    // about to go.
    std::erase_if(state.pending, [&](const PendingSlot& entry) {
        return std::find(contents.slot_ids.begin(), contents.slot_ids.end(), entry.slot_id) != contents.slot_ids.end();
    });
    for (std::uint64_t slot_id : contents.slot_ids) {
        const WidgetRef widget = slot_widget(slot_id);
        GtkWidget* parent = widget ? gtk_widget_get_parent(widget.get()) : nullptr;
        // A slot without a widget, or one still waiting in the panel, needs no move.
        if (!parent || parent == state.panel.get()) continue;
        // The slot widgets have to leave before their groups are removed, or they would go with
        // the rows. `widget` keeps each one alive between the two parents.
        gtk_widget_unparent(widget.get());
        gtk_fixed_put(GTK_FIXED(state.panel.get()), widget.get(), 0, 0);
    }
    for (const auto& [id, group] : contents.sections) {
        adw_preferences_page_remove(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(group.get()));
        state.sections.erase(id);
    }
    // A row id is not stored with its kind, so it is erased from all three maps; erasing an absent
    // id does nothing.
    for (std::uint64_t row_id : contents.row_ids) {
        state.action_rows.erase(row_id);
        state.slot_rows.erase(row_id);
        state.captions.erase(row_id);
    }
}

// Only sections from an earlier update are replaced; those the page was created with stay. A page
// with A and its own content, updated with B and C, shows A, B, C, content; a further update with
// D leaves A, D, content.
void replace_page_sections(ShellState& state, const ShellUpdate& update) {
    const WidgetRef page = lookup(state.pages, update.name);
    if (!page) return;
    if (const auto found = state.page_contents.find(update.name); found != state.page_contents.end()) {
        // Moved out before the erase, which would otherwise destroy the record that
        // remove_page_contents still needs.
        const PageContents previous = std::move(found->second);
        state.page_contents.erase(found);
        remove_page_contents(state, page.get(), previous);
    }
    const WidgetRef slot_section = lookup(state.page_slot_sections, update.name);
    // Groups can only be appended to a page, so its own content is taken off and put back after
    // the new sections. `slot_section` keeps the group alive in between.
    if (slot_section) adw_preferences_page_remove(ADW_PREFERENCES_PAGE(page.get()), ADW_PREFERENCES_GROUP(slot_section.get()));
    BuiltSections built;
    add_section_groups(page.get(), update.sections, state.node, built);
    // The page's own content stays after all its sections.
    if (slot_section) adw_preferences_page_add(ADW_PREFERENCES_PAGE(page.get()), ADW_PREFERENCES_GROUP(slot_section.get()));
    // Records what the next replacement has to remove. This must happen before keep_built, which
    // empties the maps and moves the slot entries out.
    PageContents contents;
    for (const auto& [id, group] : built.sections) contents.sections.emplace_back(id, WidgetRef::share(group.get()));
    for (const auto* rows : {&built.action_rows, &built.slot_rows, &built.captions})
        for (const auto& entry : *rows) contents.row_ids.push_back(entry.first);
    for (const auto* slots : {&built.suffixes, &built.hosts})
        for (const PendingSlot& entry : *slots) contents.slot_ids.push_back(entry.slot_id);
    keep_built(state, built);
    state.page_contents.insert_or_assign(update.name, std::move(contents));
}

// An unknown name or the page already shown changes nothing. When no page is visible, the
// comparison fails and the switch goes ahead.
void select_page(ShellState& state, const std::string& name) {
    if (!state.pages.contains(name) || visible_page_name(state) == name) return;
    // The property notification arrives during the call below, so the flag only has to be set
    // around it.
    state.updating = true;
    if (state.mode == ShellMode::Dialog)
        adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(state.container.get()), name.c_str());
    else
        adw_view_stack_set_visible_child_name(ADW_VIEW_STACK(state.container.get()), name.c_str());
    state.updating = false;
}

// An update whose page, section or row is no longer there finds an empty reference and is ignored,
// so updates may arrive after a replacement of sections.
void apply_update(ShellState& state, const ShellUpdate& update) {
    const char* text = update.text.c_str();
    switch (update.kind) {
    case ShellUpdateKind::SelectPage: select_page(state, update.name); break;
    case ShellUpdateKind::PageTitle:
        if (const WidgetRef page = lookup(state.pages, update.name)) {
            adw_preferences_page_set_title(ADW_PREFERENCES_PAGE(page.get()), text);
            kuv::gtk::name_library_parts(page.get());
            // The view stack keeps its own title for each page, which the switcher shows, so it
            // has to be changed beside the page's title.
            if (state.mode == ShellMode::Stack)
                adw_view_stack_page_set_title(adw_view_stack_get_page(ADW_VIEW_STACK(state.container.get()), page.get()),
                                              text);
        }
        break;
    case ShellUpdateKind::SectionTitle:
        if (const WidgetRef group = lookup(state.sections, update.id)) {
            adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(group.get()), text);
            kuv::gtk::name_library_parts(group.get());
        }
        break;
    case ShellUpdateKind::SectionDescription:
        // An empty text is passed as null, which removes the description.
        if (const WidgetRef group = lookup(state.sections, update.id))
            adw_preferences_group_set_description(ADW_PREFERENCES_GROUP(group.get()), update.text.empty() ? nullptr : text);
        break;
    case ShellUpdateKind::RowTitle:
        if (const WidgetRef row = lookup(state.action_rows, update.id))
            adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row.get()), text);
        break;
    case ShellUpdateKind::RowSubtitle:
        if (const WidgetRef row = lookup(state.action_rows, update.id)) adw_action_row_set_subtitle(ADW_ACTION_ROW(row.get()), text);
        break;
    case ShellUpdateKind::RowSensitive:
        // The id may belong to an action row or a slot row, so both maps are tried.
        if (const WidgetRef row = lookup(state.action_rows, update.id)) gtk_widget_set_sensitive(row.get(), update.sensitive);
        if (const WidgetRef row = lookup(state.slot_rows, update.id)) gtk_widget_set_sensitive(row.get(), update.sensitive);
        break;
    case ShellUpdateKind::CaptionText:
        if (const WidgetRef label = lookup(state.captions, update.id)) gtk_label_set_text(GTK_LABEL(label.get()), text);
        break;
    case ShellUpdateKind::PageSections: replace_page_sections(state, update); break;
    }
}

// Adoption runs for any value, even one that is not a ShellUpdate. Slots queued by a PageSections
// update wait for the next update or measurement.
void update_shell(GtkWidget* widget, const AnyValue& value) {
    const auto state = state_of(widget);
    if (!state) return;
    adopt_pending_slots(*state);
    if (const auto* update = value.get<ShellUpdate>()) apply_update(*state, *update);
}

// Slots are adopted first so that their controls count in the sizes. The answer covers the largest
// page, so switching pages does not resize the panel: heights of 300 and 420 give 420. A proposed
// width is taken as it is; a proposed height is used only when the panel has no state.
Size measure_shell(GtkWidget* widget, Proposal proposal) {
    const auto state = state_of(widget);
    if (!state) return {proposal.width.value_or(0), proposal.height.value_or(0)};
    adopt_pending_slots(*state);
    int natural_width = 0;
    for (const auto& [name, page] : state->pages) {
        int natural = 0;
        gtk_widget_measure(page.get(), GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &natural, nullptr, nullptr);
        natural_width = std::max(natural_width, natural);
    }
    const int for_width = proposal.width ? whole_points(*proposal.width) : -1;
    int height = 0;
    for (const auto& [name, page] : state->pages) height = std::max(height, page_content_height(page.get(), for_width));
    return {proposal.width.value_or(static_cast<double>(natural_width)), static_cast<double>(height)};
}

// The state may already be gone when the thread shuts down, hence the check.
void teardown_shell(GtkWidget* widget) {
    SettingsGtkState* alive = settings_gtk_state_if_alive();
    if (!alive) return;
    std::shared_ptr<ShellState> released;
    {
        // The state is moved out and freed only after this borrow has ended, since releasing its
        // widgets can run code that borrows the panels again.
        auto panels = alive->panels.borrow();
        if (const auto found = panels->find(widget); found != panels->end()) {
            released = std::move(found->second);
            panels->erase(found);
        }
    }
}

// Registers the panel's four functions under its node kind during static initialization.
const kuv::gtk::RendererRegistration panel_registration{[] {
    return kuv::gtk::RendererEntry{panel_node_kind, &create_shell, &update_shell, &measure_shell, &teardown_shell};
}};

} // namespace

} // namespace kuv::settings::gtk
