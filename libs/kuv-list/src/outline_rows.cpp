/*
 * Moves an outline row through the driver's own guard and handler, and reports a missing tree, an
 * outline without move support or a refusal as an error text instead of panicking.
 */
#include <kuv/list/outline_driver.hpp>
#include <kuv/list/tree_ops.hpp>

namespace kuv {

std::expected<void, std::string> outline_move_row(NodeId outline, RowId row, std::optional<RowId> new_parent,
                                                  std::uint64_t index, std::uint64_t word) {
    const auto driver = tree::outline_driver(outline);
    if (!driver) return std::unexpected(std::string("no tree at this node"));
    if (!driver->move) return std::unexpected(std::string("tree is not movable"));
    // True from this guard means refuse.
    if (driver->move->guard(row, new_parent, index, word))
        return std::unexpected(std::string("move denied by the guard"));
    driver->move->handler(row, new_parent, index, word);
    return {};
}

} // namespace kuv
