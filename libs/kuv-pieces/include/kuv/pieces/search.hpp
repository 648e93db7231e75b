// Search fields of pages and navigation pieces. A field lives in the
// window's toolbar as the item "kuv::search" where the toolkit can show one,
// else inline in the piece. The field and the bound text stay in step both
// ways: what the user types is written to the binding, and a text the
// application sets is shown, but the user's own text never travels back.
//
//   mount_piece(list | searchable(PageSearch(Binding<std::string>::of(query), Text("Search"))), parent);
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/spec/navigation_props.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kuv {

enum class SearchPlacement : std::uint8_t { Automatic = 0, ToolbarWhenPossible = 1, Inline = 2 };

// Decided once, when a search is mounted: automatic asks for a toolbar
// first, both then for toolbar search.
bool search_in_toolbar(SearchPlacement placement);

using SearchSuggestions = std::shared_ptr<const std::function<std::vector<std::string>(const std::string& text)>>;
using SearchSubmit = std::shared_ptr<const std::function<void(const std::string& text)>>;

// A page's search field, always in the window's toolbar.
struct PageSearch {
    explicit PageSearch(Binding<std::string> bound, std::optional<Text> shown_prompt = std::nullopt)
        : text(std::move(bound)), prompt(std::move(shown_prompt)) {}

    Binding<std::string> text;
    std::optional<Text> prompt;  // the item's title and the field's placeholder
    Flag visible = true;
    SearchSuggestions suggestions;
    SearchSubmit submit;
};

// Installs the page's search for the window of the current build scope
// until the current owner goes.
void mount_page_search(PageSearch search);

// The builder: mounts the inner piece, then its page search.
std::unique_ptr<Wrapper> searchable(PageSearch search);

// The search of a navigation sidebar, in the toolbar or in the sidebar.
struct SidebarSearch {
    SidebarSearch(Binding<std::string> bound, Text shown_prompt, SearchPlacement where = SearchPlacement::Automatic)
        : placement(where), text(std::move(bound)), prompt(std::move(shown_prompt)) {}

    SearchPlacement placement;
    Binding<std::string> text;
    Text prompt;
    std::vector<std::string> fixed_suggestions;
    SearchSuggestions suggestions;
    std::shared_ptr<const std::function<std::uint64_t()>> number;  // a count the field may show
    SearchSubmit submit;
};

void mount_sidebar_search(SidebarSearch search, NodeId sidebar);
// What the search holds now, read untracked, for the sidebar's node.
NavSearchValues sidebar_search_values(const SidebarSearch& search);

// What an inline search field is told. (Focus requests are the find
// command's `FocusRequest`.)
namespace search_field_update {
struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
};
struct Number {
    std::uint64_t value = 0;
    friend bool operator==(const Number&, const Number&) = default;
};
struct Suggestions {
    std::vector<std::string> texts;
    friend bool operator==(const Suggestions&, const Suggestions&) = default;
};
} // namespace search_field_update
using SearchFieldUpdate = std::variant<search_field_update::Text, search_field_update::Number, search_field_update::Suggestions>;

} // namespace kuv
