// The notes area. Notes the store did not take belong to their item: the
// area shows them while that item is open, with a note on why and a button
// that discards them, and shows each other item's own notes.
#include "editor_parts.hpp"

#include <ostrel/model/fields.hpp>

#include <kuv/pieces/button.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/text_area.hpp>
#include <kuv/reactive/tracking.hpp>

namespace ostrel::editor {

namespace {

// The item's unsaved notes (tracked); none while the store has them all.
std::optional<UnsavedNotes> unsaved_of(const Scene& scene, const ItemRef& item) {
    const std::string id = item.get();
    return scene.unsaved_notes.with([&](const UnsavedNotesByItem& unsaved) -> std::optional<UnsavedNotes> {
        const auto found = unsaved.find(id);
        if (found == unsaved.end()) return std::nullopt;
        return found->second;
    });
}

// What the area shows and writes: the item's unsaved notes while it has
// them, else its stored notes.
kuv::Binding<std::string> shown_notes(const Scene& scene, const ItemRef& item) {
    const FieldBinding body(scene, item, field::body);
    auto read = [scene, item, body] {
        auto unsaved = unsaved_of(scene, item);
        return unsaved ? std::move(unsaved->text) : body.read();
    };
    return {read, [read] { return kuv::untracked(read); }, [body](std::string text) { body.write(text); }};
}

std::string refusal_text(NotesRefusal refusal) {
    switch (refusal) {
    case NotesRefusal::TooLong:
        return kuv::localization::LocalizedText("notes_too_long").arg("limit", max_body_bytes).resolve();
    case NotesRefusal::TooLarge: return kuv::localization::LocalizedText("notes_too_large").resolve();
    case NotesRefusal::WriteFailed: break;
    }
    return kuv::localization::LocalizedText("notes_not_saved").resolve();
}

// Under the area while the item's notes are unsaved: why, and the way back
// to the stored notes.
kuv::AnyPieceBox unsaved_note(const Scene& scene, const ItemRef& item) {
    auto refusal = [scene, item] {
        const auto unsaved = unsaved_of(scene, item);
        return unsaved ? std::optional(unsaved->refusal) : std::nullopt;
    };
    return kuv::erase(kuv::dynamic([refusal] { return refusal().has_value(); }, [scene, item, refusal] {
        auto why = kuv::label([refusal] { return refusal_text(refusal().value_or(NotesRefusal::WriteFailed)); })
                       .wrap()
                       .dim()
                   | kuv::id("notes_unsaved");
        auto discard = kuv::button(message("discard_notes"),
                                   [scene, item] { scene.discard_unsaved_notes(item.get_untracked()); })
                       | kuv::id("discard_notes");
        return kuv::column({.spacing = 4}, std::move(why), std::move(discard));
    }));
}

} // namespace

kuv::AnyPieceBox notes_area(const Scene& scene, const ItemRef& item) {
    auto area = kuv::TextArea(shown_notes(scene, item))
                    .placeholder(message("body_hint"))
                    .lines(3, 0)
                    .typing_undo(kuv::TypingUndo::Application)
                | kuv::accessibility_label(message("body")) | kuv::id("item_body");
    return kuv::erase(kuv::column({.spacing = 4}, std::move(area), unsaved_note(scene, item)));
}

} // namespace ostrel::editor
