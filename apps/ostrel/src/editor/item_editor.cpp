#include "editor_parts.hpp"
#include "views/title_input.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/model/title_text.hpp>
#include <ostrel/views/details_pane.hpp>
#include <ostrel/views/field_binding.hpp>

#include <kuv/pieces/button.hpp>
#include <kuv/pieces/card.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/date_picker.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/either_shown.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/labeled.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/scroll.hpp>
#include <kuv/pieces/text_area.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>
#include <kuv/reactive/trigger.hpp>

#include <cstdint>
#include <limits>
#include <utility>

namespace ostrel {

namespace {

using editor::message;

bool in_trash(const Scene& scene) {
    return FieldBinding(scene, ItemRef::selected(scene), field::trash).read() == "1";
}

// Whether the selected item is a task (tracked); a note, or an id that no
// document has, is not.
bool selected_is_task(const Scene& scene) {
    const std::string item_id = ItemRef::selected(scene).get();
    return scene.documents.with([&](const SharedDocuments& documents) {
        const auto found = documents.find(item_id);
        return found != documents.end() && found->second->kind == DocumentKind::Task;
    });
}

// The fields keep no typing history: the scene's edit history holds their
// typing as steps among the item's other edits, so undo and redo go back
// and forth through one list. Like every other control they follow the
// selection; what a field shows beside its text (the title's note on its
// limit) belongs to one item and goes when another opens.
//
// The title takes one line, and nothing past the limit: what would pass it
// is refused as it is typed or pasted, with a note that names the limit,
// until a change fits again.
//
// `caret_to_end` puts the caret after the title with nothing selected, where
// the next key adds to it (GTK selects a field's whole text when the
// keyboard is handed to it).
constexpr std::uint64_t text_end = std::numeric_limits<std::uint64_t>::max();  // held to the text's length
kuv::AnyPieceBox title_field(const Scene& scene, const kuv::Trigger& caret_to_end) {
    const ItemRef item = ItemRef::selected(scene);
    const TitleInput title;
    editor::on_item_change(item, [title] { title.forget_cut(); });
    auto field = kuv::TextField(FieldBinding(scene, item, field::title).text())
                     .typing_undo(kuv::TypingUndo::Application)
                     .input_rule(title.rule())
                     .select_on(kuv::SelectRequest{caret_to_end, [] { return std::pair(text_end, text_end); }})
                 | kuv::id("item_title");
    return kuv::erase(kuv::column({.spacing = 4}, kuv::labeled(message("title"), std::move(field)),
                                  title.limit_note("title_limit", [] { return true; })));
}

kuv::AnyPieceBox text_section(const Scene& scene) {
    const ItemRef item = ItemRef::selected(scene);
    kuv::Text heading([scene] { return message(selected_is_task(scene) ? "task" : "note").get(); });
    const kuv::Trigger title_caret_to_end;
    auto edit_title = [title_caret_to_end] {
        give_keyboard_after_layout("item_title", [title_caret_to_end] { title_caret_to_end.notify(); });
    };
    return kuv::erase(kuv::section(
        kuv::group(title_field(scene, title_caret_to_end), editor::notes_area(scene, item),
                   editor::alternate_versions_section(scene, item, field::title, std::move(edit_title)),
                   editor::alternate_versions_section(scene, item, field::body, [] { give_keyboard_after_layout("item_body"); })),
        std::move(heading)));
}

// A switch beside its title; the title is also its accessible name.
kuv::AnyPieceBox labeled_toggle(const char* title_key, kuv::Binding<bool> binding, const char* element_id) {
    return kuv::erase(kuv::labeled(message(title_key), kuv::toggle(std::move(binding)) | kuv::id(element_id)));
}

kuv::AnyPieceBox details_section(const Scene& scene) {
    const ItemRef item = ItemRef::selected(scene);
    const FieldBinding due(scene, item, field::due);
    kuv::PieceGroup rows;
    // Only a task can be completed. Built once and shown for tasks, so
    // choosing or capturing a task builds nothing.
    rows.push_back(kuv::erase(kuv::either_shown([scene] { return selected_is_task(scene); },
                                                labeled_toggle("done", FieldBinding(scene, item, field::done).flag(),
                                                               "item_done"))));
    rows.push_back(labeled_toggle("star", FieldBinding(scene, item, field::star).flag(), "item_star"));
    rows.push_back(labeled_toggle("my_day", FieldBinding(scene, item, field::day).date_toggle(DateToggle::MatchToday),
                                  "item_today"));
    rows.push_back(labeled_toggle("schedule", due.date_toggle(DateToggle::NonEmpty), "schedule"));
    rows.push_back(kuv::erase(kuv::either_shown([due] { return !due.read().empty(); },
                                                kuv::erase(kuv::labeled(message("due"),
                                                                        kuv::date_picker(due.date()) | kuv::id("item_due"))))));
    rows.push_back(parent_picker(scene, item, ParentKind::List));
    rows.push_back(color_chooser(scene, item));
    return kuv::erase(kuv::section(std::move(rows), message("details")));
}

// Trashing or restoring closes the editor once the write succeeded.
kuv::AnyPieceBox trash_button(const Scene& scene) {
    auto toggle_trash = [scene] {
        const auto selected = scene.selection.get_untracked();
        if (!selected) return;
        const FieldBinding trash(scene, ItemRef::selected(scene), field::trash);
        trash.write(trash.read_untracked() == "1" ? "0" : "1");
        let_go_of_moved_item(scene, *selected);
    };
    return kuv::erase(kuv::button([scene] { return message(in_trash(scene) ? "restore" : "move_trash").get(); },
                                  std::move(toggle_trash))
                      | kuv::id("item_trash"));
}

kuv::AnyPieceBox editor_content(const Scene& scene) {
    const ItemRef item = ItemRef::selected(scene);
    return kuv::erase(kuv::scroll(kuv::erase(kuv::column({.spacing = 12}, text_section(scene), details_section(scene),
                                                         editor::steps_section(scene, item),
                                                         editor::tags_section(scene, item), trash_button(scene))
                                             | kuv::padding(kuv::SpacingStep::S2))));
}

// The item that New task or New note just made takes the request, so the
// keyboard goes to its title once, and no other item's. After layout, as
// the field of a new editor is in its window only then.
void give_new_items_the_keyboard(const Scene& scene) {
    kuv::create_effect([scene] {
        const std::optional<std::string> selected = scene.selection.get();
        if (!selected || scene.title_focus.get() != selected) return;
        kuv::untracked([&] { scene.title_focus.set(std::nullopt); });
        give_keyboard_after_layout("item_title");
    });
}

// Another item shows from its top, as the first one did.
void scroll_to_top_for_each_item(const Scene& scene, kuv::NodeId scroll) {
    editor::on_item_change(ItemRef::selected(scene), [scroll] {
        after_layout(
            [scroll] { kuv::tree::scroll_to(scroll, kuv::ScrollTarget{kuv::ScrollEdge::Top}, kuv::ScrollMotion::Instant); });
    });
}

struct ItemEditorProps {
    Scene scene;

    kuv::NodeId mount(kuv::NodeId parent) && {
        const kuv::NodeId editor = std::move(*editor_content(scene)).mount(parent);
        give_new_items_the_keyboard(scene);
        scroll_to_top_for_each_item(scene, editor);
        return editor;
    }
};

} // namespace

kuv::AnyPieceBox item_editor(const Scene& scene) {
    return kuv::erase(kuv::Piece<ItemEditorProps>(ItemEditorProps{scene}));
}

} // namespace ostrel
