#include <ostrel/navigation/destinations.hpp>

#include <kuv/localization/lookup.hpp>

#include <array>

namespace ostrel {

namespace {

struct SmartList {
    std::string_view destination;
    std::string_view icon;
    kuv::Rgba tint;
};

// In sidebar order; the label of each is the message named like its destination.
constexpr std::array<SmartList, smart_list_count> smart_lists = {{
    {"inbox", "inbox", kuv::Rgba::from_bytes(121, 101, 190)},
    {"today", "sun", kuv::Rgba::from_bytes(189, 112, 27)},
    {"planned", "calendar", kuv::Rgba::from_bytes(196, 89, 114)},
    {"starred", "star", kuv::Rgba::from_bytes(189, 112, 27)},
    {"all", "stack", kuv::Rgba::from_bytes(57, 121, 184)},
    {"notes", "kind_note", kuv::Rgba::from_bytes(36, 135, 114)},
    {"completed", "kind_todo", kuv::Rgba::from_bytes(36, 135, 114)},
    {"trash", "trash_bin", kuv::Rgba::from_bytes(115, 131, 150)},
}};

const SmartList& smart_list_of(std::string_view destination) {
    for (const SmartList& list : smart_lists) {
        if (list.destination == destination) return list;
    }
    return smart_lists.front();
}

} // namespace

std::string_view smart_list_destination(std::size_t position) {
    return position < smart_lists.size() ? smart_lists[position].destination : smart_lists.front().destination;
}

SmartListStyle smart_list_style(std::string_view destination) {
    const SmartList& list = smart_list_of(destination);
    return {kuv::localization::localize(list.destination), list.icon, list.tint};
}

} // namespace ostrel
