// The parts the item editor stacks, each over the scene and the edited
// item, which is the selected one: the parts follow the selection.
#pragma once

#include "views/after_layout.hpp"

#include <ostrel/scene/scene.hpp>
#include <ostrel/views/field_binding.hpp>

#include <kuv/core/piece.hpp>
#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/reactive/signal.hpp>

#include <functional>
#include <optional>
#include <string>

namespace ostrel::editor {

inline kuv::Text message(std::string key) {
    return kuv::localized(kuv::localization::LocalizedText(std::move(key)));
}

// Offered for "title" and "body": shown while the field holds more than one
// distinct value, each with a button that keeps it. The button goes with
// the section, so `then_edit` gives the keyboard to the field whose version
// was kept.
kuv::AnyPieceBox alternate_versions_section(const Scene& scene, const ItemRef& item, std::string_view field_name,
                                            std::function<void()> then_edit);

// The field under a section's list where a new entry is typed: Enter in it
// and the button beside it run the same action. The button's message key is
// also its element identifier.
struct EntryInput {
    kuv::Signal<std::string> text;
    std::string hint_key;
    std::string element_id;
    std::string button_key;
    std::function<void()> add;
    // Shown under the field: why what was typed was not added.
    std::optional<kuv::AnyPieceBox> note = std::nullopt;
};

// Runs the work (untracked) each time the item changes from one id to
// another, not when it is first read.
void on_item_change(const ItemRef& item, std::function<void()> work);

// The text of an entry input, emptied when another item opens: what was
// typed for one item is not added to the next.
kuv::Signal<std::string> entry_text(const ItemRef& item);

// A section headed by `title_key`: the rows, then the entry input.
kuv::AnyPieceBox list_section(const std::string& title_key, kuv::AnyPieceBox rows, EntryInput input);

// The item's notes, with why and a way to discard them while the store has
// not taken what the area holds.
kuv::AnyPieceBox notes_area(const Scene& scene, const ItemRef& item);

kuv::AnyPieceBox steps_section(const Scene& scene, const ItemRef& item);
kuv::AnyPieceBox tags_section(const Scene& scene, const ItemRef& item);

} // namespace ostrel::editor
