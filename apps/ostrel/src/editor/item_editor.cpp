#include "editor_parts.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/views/details_pane.hpp>
#include <ostrel/views/field_binding.hpp>

#include <kuv/pieces/button.hpp>
#include <kuv/pieces/card.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/date_picker.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/labeled.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/scroll.hpp>
#include <kuv/pieces/text_area.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/tracking.hpp>

namespace ostrel {

namespace {

using editor::message;

bool in_trash(const Scene& scene, const std::string& item_id) {
    return FieldBinding(scene, item_id, field::trash).read() == "1";
}

// The editor of the item that New task or New note just made takes the
// request, so the keyboard goes to its title once, and no other editor's.
kuv::FocusOnMount take_title_focus(const Scene& scene, const std::string& item_id) {
    if (scene.title_focus.get_untracked() != item_id) return kuv::FocusOnMount::No;
    scene.title_focus.set(std::nullopt);
    return kuv::FocusOnMount::Yes;
}

kuv::AnyPieceBox text_section(const Scene& scene, const std::string& item_id, bool is_task) {
    auto title = kuv::TextField(FieldBinding(scene, item_id, field::title).text())
                     .focus_on_mount(take_title_focus(scene, item_id));
    return kuv::erase(kuv::section(
        kuv::group(kuv::labeled(message("title"), std::move(title) | kuv::id("item_title")),
                   kuv::TextArea(FieldBinding(scene, item_id, field::body).text()).placeholder(message("body_hint")).lines(3, 0)
                       | kuv::accessibility_label(message("body")) | kuv::id("item_body"),
                   editor::alternate_versions_section(scene, item_id, field::title),
                   editor::alternate_versions_section(scene, item_id, field::body)),
        message(is_task ? "task" : "note")));
}

// A switch beside its title; the title is also its accessible name.
kuv::AnyPieceBox labeled_toggle(const char* title_key, kuv::Binding<bool> binding, const char* element_id) {
    return kuv::erase(kuv::labeled(message(title_key), kuv::toggle(std::move(binding)) | kuv::id(element_id)));
}

kuv::AnyPieceBox details_section(const Scene& scene, const std::string& item_id, bool is_task) {
    const FieldBinding due(scene, item_id, field::due);
    kuv::PieceGroup rows;
    if (is_task) rows.push_back(labeled_toggle("done", FieldBinding(scene, item_id, field::done).flag(), "item_done"));
    rows.push_back(labeled_toggle("star", FieldBinding(scene, item_id, field::star).flag(), "item_star"));
    rows.push_back(labeled_toggle("my_day", FieldBinding(scene, item_id, field::day).date_toggle(DateToggle::MatchToday),
                                  "item_today"));
    rows.push_back(labeled_toggle("schedule", due.date_toggle(DateToggle::NonEmpty), "schedule"));
    rows.push_back(kuv::erase(kuv::dynamic([due] { return !due.read().empty(); }, [due] {
        return kuv::erase(kuv::labeled(message("due"), kuv::date_picker(due.date()) | kuv::id("item_due")));
    })));
    rows.push_back(parent_picker(scene, item_id, ParentKind::List));
    rows.push_back(color_chooser(scene, item_id));
    return kuv::erase(kuv::section(std::move(rows), message("details")));
}

// The button that had the keyboard goes with the editor, so the keyboard
// goes back to the item list, where the arrow keys choose the next item.
// After layout, so the list has let go of the row that left it first.
void return_keyboard_to_list() {
    editor::after_layout([] {
        if (const auto list = kuv::tree::find_by_element_id("item_list")) kuv::tree::set_focused(*list);
    });
}

// Trashing or restoring closes the editor once the write succeeded.
kuv::AnyPieceBox trash_button(const Scene& scene, const std::string& item_id) {
    auto toggle_trash = [scene, item_id] {
        const bool trashed = kuv::untracked([&] { return in_trash(scene, item_id); });
        scene.edit_field(item_id, field::trash, trashed ? "0" : "1");
        if (!scene.error.get_untracked().empty()) return;
        scene.selection.set(std::nullopt);
        return_keyboard_to_list();
    };
    return kuv::erase(
        kuv::button([scene, item_id] { return message(in_trash(scene, item_id) ? "restore" : "move_trash").get(); },
                    std::move(toggle_trash))
        | kuv::id("item_trash"));
}

} // namespace

kuv::AnyPieceBox item_editor(const Scene& scene, const std::string& item_id) {
    // A document's kind never changes, and the editor is rebuilt for every
    // selected id, so the kind is read once.
    const bool is_task = scene.documents.with_untracked([&](const SharedDocuments& documents) {
        const auto found = documents.find(item_id);
        return found != documents.end() && found->second->kind == DocumentKind::Task;
    });
    return kuv::erase(kuv::scroll(kuv::erase(
        kuv::column(kuv::group(text_section(scene, item_id, is_task), details_section(scene, item_id, is_task),
                               editor::steps_section(scene, item_id), editor::tags_section(scene, item_id),
                               trash_button(scene, item_id)),
                    12)
        | kuv::padding(kuv::SpacingStep::S2))));
}

} // namespace ostrel
