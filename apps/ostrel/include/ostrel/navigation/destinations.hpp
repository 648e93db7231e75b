// What the item list can show and how: the eight smart lists with their
// labels, icons and tints, the title every view shows for a document, what
// a search text looks for and the item counts of destinations.
// Scene::visible_items and Scene::select_destination build on these.
//
// A destination is a smart list ("inbox", "today", "planned", "starred",
// "all", "notes", "completed", "trash"), "tag:" and a tag name, the id of a
// list or group, or a page ("organize", "servers", "settings").
//
//   auto style = ostrel::smart_list_style("today");   // My Day, "sun", #BD701B
//   std::string shown = ostrel::display_title(doc);   // "Untitled task" for a blank title
#pragma once

#include <ostrel/model/document.hpp>
#include <ostrel/scene/scene.hpp>

#include <kuv/spec/color.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

inline constexpr std::size_t smart_list_count = 8;

// The smart list at a sidebar position 0 to 7; "inbox" for any other position.
[[nodiscard]] std::string_view smart_list_destination(std::size_t position);

struct SmartListStyle {
    std::string label; // localised: the message whose key is the destination
    std::string_view icon;
    kuv::Rgba tint;
};

// The style of a smart list; any other destination gets the inbox's.
[[nodiscard]] SmartListStyle smart_list_style(std::string_view destination);

// The stored title when it is not blank, else the localised placeholder of
// the kind ("Untitled task", "Untitled note", ...).
[[nodiscard]] std::string display_title(const Document& document);

// What a search text looks for: trimmed of white space and lower-cased.
[[nodiscard]] std::string search_needle(std::string_view search);

// How many documents the destination holds on the scene's date (tracked:
// the smart-list badges follow the documents and midnight).
[[nodiscard]] std::size_t destination_count(const Scene& scene, std::string_view destination);

} // namespace ostrel
