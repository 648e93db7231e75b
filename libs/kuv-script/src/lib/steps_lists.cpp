// List, outline and undo steps. Rows are edited through the list drivers'
// scripted operations, which apply the rules of the user's gesture (the
// list's capabilities, guards and sections); a refusal becomes the step's
// message and changes nothing.
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/list/list_ops.hpp>
#include <kuv/list/outline_driver.hpp>
#include <kuv/list/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/script-protocol/json_text.hpp>
#include <kuv/window/edit_commands.hpp>

#include <fmt/format.h>

namespace kuv::script::detail {
namespace {

// The application's own history, never a focused field's typing: a driver
// undoes what the user did to the data.
Response history(HistoryCommand command) {
    // A false result from the handler ends the step here, before effects are drained.
    if (!run_undo_handler(command)) return Response::error("no undo stack installed", false);
    drain_effects();
    return Response::success();
}

}  // namespace

// Resolves the element, asks the list driver to move the row, and drains effects once the move is
// accepted. The row positions go to the driver unchecked by this step, so range errors are the
// driver's to report.
Response reorder(const op::Reorder& step) {
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    const auto moved = list_reorder_row(*node, step.from, step.to);
    if (!moved)
        return Response::error(
            fmt::format("reorder {} {}->{}: {}", script::quoted(step.id), step.from, step.to, moved.error()), false);
    // Drained before answering, so that effects queued by the move have run when the next step
    // looks at the interface.
    drain_effects();
    return Response::success();
}

Response delete_row(const op::DeleteRow& step) {
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    const auto deleted = list_delete_row(*node, step.row);
    if (!deleted)
        return Response::error(fmt::format("delete_row {} {}: {}", script::quoted(step.id), step.row, deleted.error()),
                               false);
    drain_effects();
    return Response::success();
}

// Presses one action behind a row's swipe edge. The action can be picked by `action`, by a literal
// label or by a message key, and the three are handed to the driver together.
Response swipe_row(const op::SwipeRow& step) {
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    SwipeEdge edge = SwipeEdge::Trailing;
    // An absent edge equals neither name, so it passes both tests and keeps the trailing default.
    // A present but unknown edge is refused before the list is touched.
    if (step.edge == "leading") {
        edge = SwipeEdge::Leading;
    } else if (step.edge && step.edge != "trailing") {
        return Response::error(fmt::format("swipe_row {}: edge {} (leading|trailing)", script::quoted(step.id),
                                           script::quoted(*step.edge)),
                               false);
    }
    std::optional<std::string> label = step.label;
    // A literal label wins over a key; the key is looked up only when no label was given, so that
    // the driver compares against the text in the current language.
    if (!label && step.key) label = localize_with_args(*step.key, std::nullopt);
    // The driver gets a view into the local `label`, which has to stay alive until this call
    // returns.
    const auto pressed = list_press_swipe_action(
        *node, step.row, edge, step.action, label ? std::optional<std::string_view>(*label) : std::nullopt);
    if (!pressed)
        return Response::error(fmt::format("swipe_row {} {}: {}", script::quoted(step.id), step.row, pressed.error()),
                               false);
    drain_effects();
    return Response::success();
}

// Translates the row's key into its id through the outline driver, then posts the expansion to the
// element as an event.
Response expand(const op::Expand& step) {
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    std::optional<RowId> row;
    {
        // The driver is confined to this block, and just the row id leaves it, so the driver is
        // gone before the event is posted.
        const auto driver = tree::outline_driver(*node);
        if (!driver)
            return Response::error(fmt::format("expand {}: no tree at this node", script::quoted(step.id)), false);
        // A driver without a key lookup leaves `row` empty, which is answered like an unknown key.
        if (driver->id_of_key) row = driver->id_of_key(step.row);
    }
    if (!row)
        return Response::error(
            fmt::format("expand {}: no row {}", script::quoted(step.id), script::quoted(step.row)), true);
    // The event carries the wanted state and is no toggle: expanding a row that is already open
    // asks for open again.
    return answer_of(post_to_element(step.id, ev::TreeRowExpanded{*row, step.expanded}));
}

// Turns the row and parent keys into ids, settles the target index, and then performs the move
// with the driver already out of scope.
Response tree_move(const op::TreeMove& step) {
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    const std::string id = script::quoted(step.id);
    std::optional<RowId> row;
    std::optional<RowId> parent;
    std::uint64_t index = 0;
    {
        const auto driver = tree::outline_driver(*node);
        if (!driver) return Response::error(fmt::format("tree_move {}: no tree at this node", id), false);
        const auto row_of = [&](std::string_view key) {
            return driver->id_of_key ? driver->id_of_key(key) : std::nullopt;
        };
        row = row_of(step.row);
        if (!row)
            return Response::error(fmt::format("tree_move {}: no row {}", id, script::quoted(step.row)), true);
        // Without a parent key, `parent` stays empty. A key that was given but not found is an
        // error, so a misspelt parent does not turn into a move without one.
        if (step.parent) {
            parent = row_of(*step.parent);
            if (!parent)
                return Response::error(
                    fmt::format("tree_move {}: no parent row {}", id, script::quoted(*step.parent)), true);
        }
        // Without a position the row goes last among its new siblings, as a
        // drop onto the parent row itself places it.
        if (step.index) index = *step.index;
        else if (driver->child_count) index = driver->child_count(parent);
    }
    const auto moved = outline_move_row(*node, *row, parent, index, 0);
    if (!moved)
        return Response::error(fmt::format("tree_move {} {}: {}", id, script::quoted(step.row), moved.error()), false);
    drain_effects();
    return Response::success();
}

Response undo(const op::Undo&) { return history(HistoryCommand::Undo); }
Response redo(const op::Redo&) { return history(HistoryCommand::Redo); }

}  // namespace kuv::script::detail
