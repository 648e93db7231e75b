// One row of the item list: completion button or note mark, title and
// detail line, importance star and colour dot. Every text and condition
// reads the row's document signal, so the row follows edits of its item.
#include "list/list_pieces.hpp"
#include "views/after_layout.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/navigation/destinations.hpp>
#include <ostrel/views/item_list.hpp>

#include <kuv/pieces/button.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/context_menu.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/image.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/menu_items.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/spec/symbol.hpp>

#include <optional>
#include <vector>

namespace ostrel::list {

namespace {

using RowDocument = kuv::Signal<DocumentRef>;

// The mark's title names its item, so a screen reader's list of buttons
// says which item each one completes.
kuv::Text completion_title(RowDocument document) {
    return [document] {
        const Document& shown = *document.get();
        return kuv::localization::LocalizedText(is_done(shown) ? "reopen_named" : "done_named")
            .arg("title", display_title(shown))
            .resolve();
    };
}

// What a screen reader says for the row: its title, its state, then its
// detail line.
std::string row_name(const Document& document, const std::string& detail) {
    // A starred, finished item adds its importance first and its completion second, each after a
    // comma. An item with neither state and no detail is read as its bare title.
    std::string name = display_title(document);
    for (const auto& [state, key] : {std::pair{is_starred(document), "row_important"}, std::pair{is_done(document), "row_completed"}})
        if (state) name += ", " + kuv::localization::localize(key);
    if (!detail.empty()) name += ", " + detail;
    return name;
}

// Hands over a function and not a colour, so a tint follows a later change of the item's colour.
// The optional is always filled, since item_color falls back to a default.
kuv::Reactive<std::optional<kuv::Color>> tinted_with_item_color(RowDocument document) {
    return [document] { return std::optional(kuv::Color::literal(item_color(*document.get()))); };
}

// The title and icon read the document with tracking, so both turn when the item is completed
// elsewhere. The action reads it only when pressed, and so toggles the state the item has then,
// not the one it had when the button was built.
auto completion_button(const SharedScene& scene, RowItem row) {
    return kuv::button(completion_title(row.item))
               .icon([document = row.item] {
                   return kuv::ButtonIcon{is_done(*document.get()) ? kuv::Symbol::Check : kuv::Symbol::Circle};
               })
               .icon_only()
               .style(kuv::ButtonAppearance::Plain)
               .action([scene, document = row.item] { toggle_done(*scene, *document.get_untracked()); })
           | kuv::keyed_id("row_done", row.key);
}

// Takes the completion button's place on rows that are not tasks, and shares its colour with the
// dot at the row's end.
auto note_mark(RowDocument document) {
    return kuv::SymbolImage("kind_note").tint(tinted_with_item_color(document)) | kuv::frame(24, 24);
}

// Built from the row's current document each time the menu opens.
std::vector<kuv::PieceMenuItem> row_actions(RowDocument row, const SharedScene& scene) {
    // The shared reference is held beside the plain one so that the document outlives a signal
    // change while the items are built. The completion command captures it too, so it acts on the
    // document its title was chosen from.
    const DocumentRef shared = row.get_untracked();
    const Document& document = *shared;
    std::vector<kuv::PieceMenuItem> items;
    if (document.kind == DocumentKind::Task && !is_trashed(document))
        items.push_back(kuv::PieceMenuItem::command(kuv::localization::localize(is_done(document) ? "reopen" : "done"),
                                                    [scene, shared] {
                                                        toggle_done(*scene, *shared);
                                                        // The row may leave the list with its state.
                                                        return_keyboard_to_list();
                                                    }));
    // Captured by value below, so the title and the write agree: an item shown as "restore" writes
    // "0", one shown as "move_trash" writes "1". A trashed item gets this command alone, as does a
    // note.
    const bool trashed = is_trashed(document);
    items.push_back(kuv::PieceMenuItem::command(
        kuv::localization::localize(trashed ? "restore" : "move_trash"),
        [scene, id = document.id, trashed] {
            // The edit goes first, so the call after it runs with the change already requested.
            // Only the id is kept here, since a field edit needs no document.
            scene->edit_field(id, field::trash, trashed ? "0" : "1");
            let_go_of_moved_item(*scene, id);
        }));
    return items;
}

} // namespace

// Assembles the row from pieces that each read the document signal, so an edit updates texts,
// marks and tints without the row being built again by this function.
kuv::AnyPieceBox item_row(const SharedScene& scene, RowItem row) {
    const RowDocument document = row.item;
    // Also reads today's date, so a due item can turn overdue when the day changes even though its
    // document does not. The condition for the second line, the line itself and the spoken name
    // all use this one function and cannot disagree.
    auto detail = [scene, document] { return item_row_detail(*document.get(), scene->today.get()); };
    auto leading_mark = kuv::dynamic([document] { return document.get()->kind == DocumentKind::Task; },
                                     [scene, row] { return completion_button(scene, row); },
                                     [document] { return note_mark(document); });
    // Without a detail the second label is left out, so the title does not sit above an empty
    // line.
    auto texts = kuv::column({.spacing = 4.0}, kuv::label([document] { return display_title(*document.get()); }),
                             kuv::dynamic([detail] { return !detail().empty(); }, [detail] { return kuv::label(detail).dim(); }));
    auto star = kuv::dynamic([document] { return is_starred(*document.get()); }, [] {
        return kuv::SymbolImage("star").tint(kuv::Color::literal(star_tint)) | kuv::frame(15, 15);
    });
    auto color_dot = kuv::SymbolImage("color_dot").tint(tinted_with_item_color(document)) | kuv::frame(9, 9);
    // The texts take the spare width, which keeps the star and the dot at the row's far end
    // however short the title is.
    return kuv::erase(
        kuv::row({8.0, kuv::CrossAlignment::Centre}, std::move(leading_mark),
                 std::move(texts) | kuv::fill(kuv::FillAxis::Horizontal), std::move(star), std::move(color_dot))
        | kuv::padding(8.0)
        | kuv::context_menu([document, scene](double, double) { return row_actions(document, scene); })
        | kuv::accessibility_label([document, detail] { return row_name(*document.get(), detail()); }));
}

} // namespace ostrel::list
