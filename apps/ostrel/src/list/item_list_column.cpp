// The item list column: banner, quick capture, sort picker and the List of
// the destination's items, with the window's search field and the New task
// and New note toolbar items while it is mounted.
#include "list/list_pieces.hpp"
#include "views/message_text.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/navigation/destination.hpp>
#include <ostrel/navigation/destinations.hpp>
#include <ostrel/views/item_list.hpp>

#include <kuv/pieces/collection_builders.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/decoration.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/image.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/labeled.hpp>
#include <kuv/pieces/list.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/picker.hpp>
#include <kuv/pieces/search.hpp>
#include <kuv/pieces/toolbar.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/spec/symbol.hpp>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace ostrel {

namespace {


kuv::AnyPieceBox banner(const Scene& scene) {
    auto titles = kuv::column(
        // Beside the picture a longer title takes a second line rather than
        // being cut.
        kuv::group(kuv::label([scene] { return column_title(scene); })
                       .weight(kuv::FontWeight::Heavy)
                       .scale(1.6)
                       .wrap()
                       .line_limit(2)
                       .color(kuv::Color::literal(kuv::Rgba{1, 1, 1, 1}))
                       | kuv::accessibility_heading() | kuv::id("list_title"),
                   kuv::label([scene] { return item_count_badge(scene); })
                       .color(kuv::Color::literal(list::banner_count))),
        4.0);
    kuv::Decoration surface = kuv::Decoration::rounded(kuv::CornerRadius::absolute(12));
    surface.fill = kuv::Color::literal(list::banner_background);
    return kuv::erase(
        kuv::row(kuv::group(std::move(titles) | kuv::fill(kuv::FillAxis::Horizontal),
                            kuv::SymbolImage("hills") | kuv::frame(105, 64)),
                 0.0, kuv::CrossAlignment::Centre)
        | kuv::padding(12.0) | kuv::fill(kuv::FillAxis::Horizontal) | kuv::decoration(surface));
}

kuv::AnyPieceBox sort_picker(const Scene& scene) {
    std::vector<kuv::PickerOption<SortMode>> options{{SortMode::Focus, message_text("sort_focus")},
                                                     {SortMode::Title, message_text("sort_title")},
                                                     {SortMode::Due, message_text("sort_due")}};
    return kuv::erase(
        kuv::labeled(message_text("sort"), kuv::picker<SortMode>(std::move(options), kuv::Binding<SortMode>::of(scene.sort))
                                          | kuv::id("sort")));
}

// The selected item's position among the rows; none when it is not shown.
std::vector<std::size_t> selected_rows(const Scene& scene) {
    const auto selected = scene.selection.get();
    if (!selected) return {};
    if (const auto position = scene.visible_position(*selected)) return {*position};
    return {};
}

// At most one: completing or reopening an open task.
std::vector<kuv::SwipeItem> row_swipe_actions(const Scene& scene, std::size_t position) {
    const DocumentRef row = kuv::untracked([&] {
        return scene.visible.with([&](const ItemRows& rows) {
            return position < rows.size() ? rows[position] : DocumentRef();
        });
    });
    if (!row) return {};
    const Document& document = *row;
    if (document.kind != DocumentKind::Task || is_trashed(document)) return {};
    return {kuv::SwipeItem{.title = kuv::localization::localize(is_done(document) ? "reopen" : "done"),
                           .presentation = kuv::AnyValue::make<std::uint8_t>(static_cast<std::uint8_t>(kuv::Symbol::Check)),
                           .action = [scene, row] { toggle_done(scene, *row); }}};
}

kuv::AnyPieceBox item_rows(const Scene& scene) {
    using Rows = kuv::List<DocumentRef, std::string>;
    const SharedScene shared = std::make_shared<const Scene>(scene);
    return kuv::erase(
        // The rows are handed over shared: a change of one row copies no other.
        // and each step of the rows reaches the list as the splices it made.
        Rows(kuv::ListSource<DocumentRef, std::string>([scene] { return scene.visible.get(); },
                                                       [](const DocumentRef& document) { return document->id; })
                 .spliced([scene](const ItemRows& earlier) {
                     return scene.visible_splices_since(earlier);
                 }),
             [shared](list::RowItem row) { return list::item_row(shared, std::move(row)); })
            .selection([scene] { return selected_rows(scene); })
            // A row the user unselects leaves no item selected.
            .on_select_many([scene](std::vector<std::string> ids) {
                scene.selection.set(ids.empty() ? std::nullopt : std::optional(std::move(ids.front())));
            })
            // Enter on a row with the keyboard but not chosen (where the
            // keyboard went after its neighbour left) opens it as a click would.
            .on_activate([scene](std::string id) { scene.selection.set(std::move(id)); })
            .trailing_swipe([scene](std::size_t position) { return row_swipe_actions(scene, position); })
            .empty([scene] { return list::empty_list_view(scene); })
        // Read as the list of what the banner names.
        | kuv::accessibility_label([scene] { return column_title(scene); }) | kuv::id("item_list")
        | kuv::fill(kuv::FillAxis::Both));
}

std::vector<kuv::ToolbarItem> creation_items(const Scene& scene) {
    std::vector<kuv::ToolbarItem> items;
    items.push_back(kuv::ToolbarItem::button("new_task", message_text("new_task"), [scene] {
                        scene.create_untitled(DocumentKind::Task);
                    }).symbol(kuv::Symbol::Add));
    items.push_back(kuv::ToolbarItem::button("new_note", message_text("new_note"), [scene] {
                        scene.create_untitled(DocumentKind::Note);
                    }).symbol(kuv::Symbol::New));
    return items;
}

// The column outlives the pages shown in its place; there the field would
// take text that filters nothing, so it is shown with the items alone.
kuv::PageSearch item_search(const Scene& scene) {
    kuv::PageSearch search(kuv::Binding<std::string>::of(scene.search), message_text("search"));
    search.visible = [scene] { return scene.destination.get().shows_items(); };
    return search;
}

} // namespace

kuv::AnyPieceBox item_list_column(const Scene& scene) {
    // Lives as long as the column, so a capture survives the capture row going.
    const auto capture = kuv::create_signal(kuv::current_owner(), std::string());
    auto capture_row = kuv::dynamic([scene] { return scene.destination.get().takes_captures(); },
                                    [scene, capture] {
                                        return list::quick_capture_bar(capture,
                                                                       [scene, capture] { quick_capture_submit(capture, scene); });
                                    });
    auto top = kuv::column({.spacing = 12.0}, banner(scene), std::move(capture_row), sort_picker(scene)) | kuv::padding(16.0);
    // The search and the New items belong to the window while the column is
    // mounted, not to the column's place: they stay when a page stands in
    // its place or an item is open over it.
    return kuv::erase(kuv::column({.alignment = kuv::CrossAlignment::Centre}, std::move(top), item_rows(scene))
                      | kuv::fill(kuv::FillAxis::Both)
                      | kuv::searchable(item_search(scene))
                      | kuv::with_toolbar(creation_items(scene))
                      | kuv::in_window_scope());
}

} // namespace ostrel
