/*
 * Puts a page's search field into the toolbar of the current scope and keeps it in step with the
 * page's reactive values. The toolbar is mounted once from a snapshot of those values, and effects
 * then carry later changes. Visibility and prompt changes replace the whole item list, while query
 * and suggestion changes update the mounted item by its id. The shared page state holds what the
 * next rebuild needs, and the owner's cleanup unmounts the toolbar.
 */
#include <kuv/pieces/search.hpp>

#include <kuv/menu/toolbar.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/tracking.hpp>

#include "../decorators/inner_node.hpp"
#include "../toolbar/toolbar_scope.hpp"
#include "search_item.hpp"

namespace kuv {

namespace {

struct PageToolbar {
    std::shared_ptr<SearchState> state;
    SearchSuggestions suggestions;
    std::string prompt;
    bool shown = true;
    std::uint64_t toolbar = 0;

    // Every build registers a fresh handler: the registry releases the
    // replaced item's.
    std::vector<ToolbarItemSpec> items() const {
        // A hidden search still has a mounted toolbar, only an empty one, so showing it later is
        // just another publish.
        if (!shown) return {};
        std::vector<std::string> offered;
        // Untracked, because a rebuild can run inside an effect that should not come to depend on
        // what the suggestions read.
        if (suggestions) offered = untracked([&] { return (*suggestions)(state->text.read()); });
        return {search_item({state->query, prompt, std::move(offered)}, register_search_handler(state))};
    }

    void publish() const { set_window_toolbar(toolbar, items()); }
};

} // namespace

void mount_page_search(PageSearch search) {
    const ToolbarKey target = scope::current_key();
    const ToolbarGate gate = current_toolbar_gate();
    auto page = std::make_shared<PageToolbar>();
    // The query starts equal to the bound text, so follow_query has nothing to send until the two
    // differ.
    page->state = std::make_shared<SearchState>(
        SearchState{search.text, std::move(search.submit), search.text.read_untracked()});
    page->suggestions = search.suggestions;
    page->prompt = search.prompt ? search.prompt->get_untracked() : std::string();
    page->shown = search.visible.get_untracked();
    page->toolbar = toolbar::mount(target, page->items(), gate);

    if (search.visible.is_reactive()) {
        property_effect<bool>([visible = search.visible] { return visible.get(); }, page->shown, [page](const bool& shown) {
            // Stored before publishing, since items() reads it to choose between the field and an
            // empty list.
            page->shown = shown;
            page->publish();
        });
    }
    if (search.prompt && search.prompt->is_reactive()) {
        property_effect<std::string>([prompt = *search.prompt] { return prompt.get(); }, page->prompt,
                                     [page](const std::string& prompt) {
                                         page->prompt = prompt;
                                         // While hidden the new prompt is only stored; the publish
                                         // that shows the field again picks it up.
                                         if (page->shown) page->publish();
                                     });
    }
    follow_toolbar_gate(gate);
    follow_query(page->state, [target](const std::string& query) {
        update_toolbar_item(target, {"kuv::search", toolbar_change::Text{query}});
    });
    if (const auto suggestions = search.suggestions) {
        const auto text = search.text;
        property_effect<std::vector<std::string>>(
            [suggestions, text] { return (*suggestions)(text.read()); },
            untracked([&] { return (*suggestions)(text.read()); }), [target](const std::vector<std::string>& offered) {
                update_toolbar_item(target, {"kuv::search", toolbar_change::Options{offered}});
            });
    }
    on_cleanup(current_owner(), [toolbar = page->toolbar] { toolbar::unmount(toolbar); });
}

std::unique_ptr<Wrapper> searchable(PageSearch search) {
    return on_inner_node([search = std::move(search)](NodeId) { mount_page_search(search); });
}

} // namespace kuv
