// The middle column of the planner: a banner naming the destination with
// its item count, quick capture, the sort picker and the list of the
// destination's items, or an empty state when there are none.
//
//   mount_piece(ostrel::item_list_column(scene), parent);
//
// The texts below are what the column shows; each is a tracked read of the
// scene, so an effect that computes one follows the documents, the
// destination, the search, the sort and the date.
#pragma once

#include <ostrel/model/document.hpp>
#include <ostrel/scene/scene.hpp>

#include <kuv/core/piece.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/spec/color.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

[[nodiscard]] kuv::AnyPieceBox item_list_column(const Scene& scene);

// Sets the scene's sort to the choice kept in the preferences and keeps
// every later choice there, so the next start lists in the same order.
void keep_sort_choice(const Scene& scene);

// The banner's title: the tag name of a tag view, the display title of a
// list or group, else the smart list's label (the inbox's for a page).
[[nodiscard]] std::string column_title(const Scene& scene);
// "One item" or "N items": the number of rows the list shows; empty while
// the stored items are still being read.
[[nodiscard]] std::string item_count_badge(const Scene& scene);

// The row's second line: its due date (overdue when before the scene's day
// and not done), else its tags, else the first line of its notes cut to 120
// characters; empty when there is none of these.
[[nodiscard]] std::string item_row_detail(const Document& document, std::string_view today);

// The opaque colour named by the item's "color" field (iris otherwise).
[[nodiscard]] kuv::Rgba item_color(const Document& document);

// The empty state's line and hint.
[[nodiscard]] std::string empty_list_text(const Destination& shown, std::string_view search);
[[nodiscard]] std::string empty_list_hint(const Destination& shown);

// Creates a task titled with the trimmed capture text; clears the text
// only when that succeeded. A blank text does nothing.
void quick_capture_submit(const kuv::Signal<std::string>& capture, const Scene& scene);

} // namespace ostrel
