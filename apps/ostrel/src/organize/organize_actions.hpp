// What the organise page does to groups and lists: its rows in their order
// and the actions of its buttons. Every change is one scene operation, so a
// failure leaves the stored container as it was and shows the scene's error.
#pragma once

#include <ostrel/scene/scene.hpp>

#include <kuv/reactive/signal.hpp>

#include <compare>
#include <string>
#include <vector>

namespace ostrel::organize {

// One group or list: those outside the trash come first, each part by id.
struct SectionRow {
    bool in_trash = false;
    std::string id;

    friend std::strong_ordering operator<=>(const SectionRow&, const SectionRow&) = default;
    friend bool operator==(const SectionRow&, const SectionRow&) = default;
};

// Every document of the kind among the documents (for a list or group, the
// held lists and groups suffice), trashed ones included.
[[nodiscard]] std::vector<SectionRow> section_rows(const SharedDocuments& documents, DocumentKind kind);

// Creates a container titled with the trimmed name and empties the name; a
// blank name does nothing, and a failed creation keeps what was typed.
void create_collection(const kuv::Signal<std::string>& name, const Scene& scene, DocumentKind kind);

// Restores a trashed row, or moves any other to the trash; nothing is deleted.
void toggle_trash(const Scene& scene, const SectionRow& row);

} // namespace ostrel::organize
