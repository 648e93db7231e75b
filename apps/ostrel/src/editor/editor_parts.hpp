// The parts the item editor stacks, each over the scene and the edited id.
#pragma once

#include <ostrel/scene/scene.hpp>

#include <kuv/core/piece.hpp>
#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/reactive/signal.hpp>

#include <functional>
#include <optional>
#include <string>

namespace ostrel::editor {

// The item whose editor the details pane shows, and the step that keeps it
// following the selection (see opened_item.cpp); `pane` is the pane's node.
using OpenedItem = kuv::Signal<std::optional<std::string>>;
void follow_selection(const Scene& scene, const OpenedItem& opened, kuv::NodeId pane);

inline kuv::Text message(std::string key) {
    return kuv::localized(kuv::localization::LocalizedText(std::move(key)));
}

// Runs the work once the tree is laid out after this turn (see after_layout.cpp).
void after_layout(std::function<void()> work);

// Offered for "title" and "body": shown while the field holds more than one
// distinct value, each with a button that keeps it.
kuv::AnyPieceBox alternate_versions_section(const Scene& scene, const std::string& item_id, std::string_view field_name);

// The field under a section's list where a new entry is typed: Enter in it
// and the button beside it run the same action. The button's message key is
// also its element identifier.
struct EntryInput {
    kuv::Signal<std::string> text;
    std::string hint_key;
    std::string element_id;
    std::string button_key;
    std::function<void()> add;
};

// A section headed by `title_key`: the rows, then the entry input.
kuv::AnyPieceBox list_section(const std::string& title_key, kuv::AnyPieceBox rows, EntryInput input);

kuv::AnyPieceBox steps_section(const Scene& scene, const std::string& item_id);
kuv::AnyPieceBox tags_section(const Scene& scene, const std::string& item_id);

} // namespace ostrel::editor
