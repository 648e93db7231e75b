// What the two searches share: the query cell with the field's change
// handling, the "kuv::search" toolbar item, and the effect that shows the
// bound text in the field.
#pragma once

#include <kuv/menu/toolbar.hpp>
#include <kuv/pieces/search.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

struct SearchState {
    Binding<std::string> text;
    SearchSubmit submit;
    std::string query;  // as the field shows it

    // A typed text is remembered before the binding is written, so the
    // query effect recognises it and does not send it back.
    void typed(const std::string& typed_text);
    void submitted(const std::string& submitted_text) const;
};

// A toolbar handler for the field, running only while the current owner lives.
std::uint64_t register_search_handler(const std::shared_ptr<SearchState>& state);

struct SearchItemTexts {
    std::string query;
    std::string prompt;
    std::vector<std::string> suggestions;
};

// At the end of the bar.
ToolbarItemSpec search_item(SearchItemTexts texts, std::uint64_t handler);

// Shows a text the application sets in the field through `send`.
void follow_query(const std::shared_ptr<SearchState>& state, std::function<void(const std::string&)> send);

} // namespace kuv
