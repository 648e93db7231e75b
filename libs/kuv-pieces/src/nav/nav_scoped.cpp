#include <kuv/pieces/nav_scoped.hpp>

#include <kuv/base/cleanup.hpp>
#include <kuv/menu/toolbar.hpp>

namespace kuv {

BuildScope capture_build_scope() {
    const ToolbarKey key = scope::current_key();
    return {scope::current_node(), key.scoped, scope::current_toolbar_scope(), key.node, scope::current_flags()};
}

NodeId ScopedPiece::mount(NodeId parent) && {
    std::optional<BuildScope> captured = *m_cell->borrow();  // not held while the content builds
    if (!captured || !captured->scoped) return std::move(*m_inner).mount(parent);
    toolbar::push_scope(captured->node, captured->flags, captured->window, captured->toolbar_scope);
    Cleanup pop = [] { toolbar::pop_scope(); };
    return std::move(*m_inner).mount(parent);
}

} // namespace kuv
