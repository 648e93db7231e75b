/*
 * Passes window reports and search-root queries on to one process-wide keeper. Until one is set
 * through `keep_with`, reports are dropped and the search root is nullopt; a second keeper panics.
 */
#include <kuv/base/panic.hpp>
#include <kuv/core/shown_windows.hpp>

namespace kuv::shown_windows {
namespace {

// Filled while the program starts, read-only afterwards.
Keeper& kept() {
    static Keeper keeper;
    return keeper;
}

} // namespace

void keep_with(const Keeper& keeper) {
    if (kept().report) throw Panic("kuv: a second keeper of shown windows");
    kept() = keeper;
}

void report(NodeId window, Shown shown) {
    if (kept().report) kept().report(window, shown);
}

std::optional<NodeId> search_root() {
    return kept().search_root ? kept().search_root() : std::nullopt;
}

} // namespace kuv::shown_windows
