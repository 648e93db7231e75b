/*
 * Holds the rules both searches follow for the field's placement, its toolbar item and the flow of
 * text in either direction. Text typed by the user goes through the toolbar handler into the state
 * and the binding. Text set by the application comes back through an effect, which compares it
 * with the remembered query before sending it to the field.
 */
#include "search_item.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/reactive/owner.hpp>

namespace kuv {

bool search_in_toolbar(SearchPlacement placement) {
    if (placement == SearchPlacement::Inline) return false;
    // Only automatic placement asks for toolbar support here; an explicit toolbar placement is
    // decided by the search capability alone.
    if (placement == SearchPlacement::Automatic && tree::capability(Cap::Toolbar) == SupportLevel::Unsupported) {
        return false;
    }
    return tree::capability(Cap::ToolbarSearch) != SupportLevel::Unsupported;
}

void SearchState::typed(const std::string& typed_text) {
    query = typed_text;
    text.write(typed_text);
}

void SearchState::submitted(const std::string& submitted_text) const {
    if (submit) (*submit)(submitted_text);
}

std::uint64_t register_search_handler(const std::shared_ptr<SearchState>& state) {
    // The owner is captured at registration and made current again for the call, as toolbar events
    // arrive outside it.
    return toolbar::register_handler([state, owner = current_owner()](const ToolbarValue& value) {
        if (!owner_is_alive(owner)) return;
        with_owner(owner, [&] {
            if (const auto* typed = std::get_if<toolbar_value::Text>(&value)) state->typed(typed->text);
            else if (const auto* submitted = std::get_if<toolbar_value::Submit>(&value)) state->submitted(submitted->text);
        });
    });
}

ToolbarItemSpec search_item(SearchItemTexts texts, std::uint64_t handler) {
    ToolbarItemSpec item;
    item.id = "kuv::search";
    item.title = texts.prompt;
    item.kind = toolbar_kind::SearchField{std::move(texts.query), std::move(texts.prompt), std::move(texts.suggestions)};
    item.action = handler;
    item.placement = ToolbarPlace::Last;
    return item;
}

void follow_query(const std::shared_ptr<SearchState>& state, std::function<void(const std::string&)> send) {
    property_effect<std::string>([state] { return state->text.read(); }, state->query,
                                 [state, send = std::move(send)](const std::string& query) {
                                     // After the user types "ab" both sides hold "ab" and nothing
                                     // is sent; if the application then sets "", they differ and
                                     // the field is cleared.
                                     if (state->query == query) return;
                                     state->query = query;
                                     send(query);
                                 });
}

} // namespace kuv
