/*
 * Mounts a sidebar's search either as a toolbar item or as a field on the sidebar's own node, and
 * can also report its current values as a snapshot. The placement is decided once at mounting, and
 * the later effects send query and suggestion changes to whichever place was chosen. Both places
 * share one search state, so typing and submitting behave alike. Cleanups tied to the current
 * owner undo the registration or the mount.
 */
#include <kuv/pieces/search.hpp>

#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/tracking.hpp>
#include <kuv/window/edit_commands.hpp>

#include "../toolbar/toolbar_scope.hpp"
#include "search_item.hpp"

namespace kuv {

namespace {

void send_to_field(NodeId field, SearchFieldUpdate update) {
    tree::send_registered(field, std::move(update));
}

// The toolbar item; a dynamic prompt rebuilds it with what the field shows.
void mount_in_toolbar(const SidebarSearch& search, const std::shared_ptr<SearchState>& state) {
    const ToolbarGate gate = current_toolbar_gate();
    // Used for the first mount and for prompt changes alike. It reads the query when called, so a
    // rebuild keeps text typed since mounting, and it registers a handler for the new item.
    const auto item = [state, fixed = search.fixed_suggestions](std::string prompt) {
        return search_item({state->query, std::move(prompt), fixed}, register_search_handler(state));
    };
    const std::string prompt = search.prompt.get_untracked();
    const std::uint64_t toolbar = toolbar::mount(scope::current_key(), {item(prompt)}, gate);
    on_cleanup(current_owner(), [toolbar] { toolbar::unmount(toolbar); });
    follow_toolbar_gate(gate);
    // A fixed prompt needs no effect, as the item mounted above already shows it.
    if (!search.prompt.is_reactive()) return;
    property_effect<std::string>([prompt = search.prompt] { return prompt.get(); }, prompt,
                                 [toolbar, item](const std::string& now) { set_window_toolbar(toolbar, {item(now)}); });
}

// The field is the sidebar's own: it reports on the sidebar's node, and the
// find command focuses it.
void mount_inline(NodeId sidebar, const std::shared_ptr<SearchState>& state) {
    register_search_field(sidebar);
    // Paired with the registration above, so the find command stops reaching this sidebar once its
    // owner is disposed.
    on_cleanup(current_owner(), [sidebar] { unregister_search_field(sidebar); });
    attach_node_handler(sidebar, [state](const Event& event) {
        if (const auto* changed = event.get<ev::SearchChanged>()) state->typed(changed->text);
        else if (const auto* submitted = event.get<ev::SearchSubmitted>()) state->submitted(submitted->text);
    });
}

} // namespace

void mount_sidebar_search(SidebarSearch search, NodeId sidebar) {
    const bool in_toolbar = search_in_toolbar(search.placement);
    const ToolbarKey target = scope::current_key();
    // Seeded from the binding without tracking; both mounts and follow_query share this one
    // object, which is how typed text is recognised later.
    auto state = std::make_shared<SearchState>(SearchState{search.text, search.submit, search.text.read_untracked()});
    if (in_toolbar) mount_in_toolbar(search, state);
    else mount_inline(sidebar, state);

    follow_query(state, [in_toolbar, target, sidebar](const std::string& query) {
        if (in_toolbar) update_toolbar_item(target, {"kuv::search", toolbar_change::Text{query}});
        else send_to_field(sidebar, search_field_update::Text{query});
    });
    if (const auto number = search.number) {
        property_effect<std::uint64_t>([number] { return (*number)(); }, untracked([&] { return (*number)(); }),
                                       [sidebar](const std::uint64_t& value) {
                                           // The number goes to the sidebar node in both
                                           // placements, since the toolbar item has no place for
                                           // it.
                                           send_to_field(sidebar, search_field_update::Number{value});
                                       });
    }
    if (const auto suggestions = search.suggestions) {
        property_effect<std::vector<std::string>>(
            [suggestions, text = search.text] { return (*suggestions)(text.read()); }, search.fixed_suggestions,
            [in_toolbar, target, sidebar](const std::vector<std::string>& offered) {
                if (in_toolbar) update_toolbar_item(target, {"kuv::search", toolbar_change::Options{offered}});
                else send_to_field(sidebar, search_field_update::Suggestions{offered});
            });
    }
}

NavSearchValues sidebar_search_values(const SidebarSearch& search) {
    // Untracked, so taking the snapshot does not subscribe the caller to the search's signals. The
    // suggestions are computed from the query just read, which keeps the two consistent; without a
    // suggestion function the fixed list is used.
    return untracked([&] {
        NavSearchValues values;
        values.query = search.text.read();
        values.prompt = search.prompt.get();
        values.in_toolbar = search_in_toolbar(search.placement);
        if (search.number) values.number = (*search.number)();
        values.suggestions = search.suggestions ? (*search.suggestions)(values.query) : search.fixed_suggestions;
        return values;
    });
}

} // namespace kuv
