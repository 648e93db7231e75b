// What the sidebar lists from the documents: the lists under their groups
// and the tag names, both leaving trashed documents out.
#pragma once

#include <ostrel/model/document.hpp>

#include <kuv/spec/color.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::sidebar {

struct ListEntry {
    std::string group_title;
    std::string group_id;  // empty for the lists outside any group
    std::string title;
    std::string id;
    std::string color;
    bool opens_group = false;  // the first list shown under its group

    friend bool operator==(const ListEntry&, const ListEntry&) = default;
};

// The live lists among the documents (the held lists and groups suffice),
// ordered by group title, group id, title, id and colour; a list whose group
// is missing, trashed or not a group is under the localised "Lists".
std::vector<ListEntry> list_entries(const SharedDocuments& documents);

// The colour a list's row is tinted with; iris for any unknown value.
kuv::Rgba list_tint(std::string_view color);

} // namespace ostrel::sidebar
