#include <kuv/pieces/nav_stack.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/nav/nav_store.hpp>
#include <kuv/nav/route.hpp>
#include <kuv/pieces/nav_pages.hpp>

#include "../toolbar/toolbar_scope.hpp"

namespace kuv::nav_stack {

std::string saved_text(const std::vector<std::string>& segments) { return Route::to_string(segments, {}); }

std::optional<std::vector<std::string>> saved_segments(std::string_view state_id) {
    if (has_launch_deep_link()) return std::nullopt;
    const auto text = NavStateStore::load_state(state_id);
    if (!text) return std::nullopt;
    return Route::parse(*text).segments;
}

std::optional<NavScope> scope_to_attach() {
    auto scope = nav_scope::innermost();
    if (!scope || !scope->split || *scope->split) return std::nullopt;
    return scope;
}

NodeId create_stack_node(NodeId parent, const std::string&, const std::shared_ptr<NavPageMap>&) {
    NavProps props;
    props.style = NavStyle::stack;
    return create_child_with_state(parent, "kuv.nav", AnyValue::make<NavProps>(props),
                                   std::make_shared<PassThroughDelegate>());
}

NodeId create_stack_page(NodeId nav, const NavPageRequest& request, const std::shared_ptr<NavPageMap>&) {
    return create_sized_nav_page(nav, NavPageProps{request.title, request.declared, request.style, NavPane::Detail});
}

ToolbarGate enclosing_toolbar_gate() { return current_toolbar_gate(); }

ToolbarGate depth_gate(Signal<std::uint64_t> depth, std::uint64_t level, ToolbarGate outer) {
    return std::make_shared<const std::function<bool()>>([depth, level, outer = std::move(outer)] {
        const bool shown = depth.try_with([level](std::uint64_t now) { return now == level; }).value_or(false);
        return shown && (!outer || (*outer)());
    });
}

} // namespace kuv::nav_stack
