/*
 * Creates navigation page nodes, builds the predicates that decide whether a gated action may run,
 * and tells nodes when holds on them start or end. A gate is a shared function that reads its
 * sources anew at each call, so it follows their current values. Holds are counted in a counter
 * the caller owns, and a message goes out only when that counter enters or leaves zero.
 */
#include <kuv/pieces/nav_pages.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/layout.hpp>

#include "../toolbar/toolbar_scope.hpp"

namespace kuv {

namespace {

constexpr std::uint8_t unset_state = 255;

} // namespace

NodeId create_nav_page(NodeId nav, NavPageProps props, NodeCallback on_event) {
    const NodeId page = create_child_with_state(nav, "kuv.nav_page", AnyValue::make<NavPageProps>(std::move(props)),
                                                std::make_shared<PassThroughDelegate>(), LayoutTraits{}, kuv::MeasureBoundary::Stops);
    attach_node_handler(page, std::move(on_event));
    return page;
}

NodeId create_sized_nav_page(NodeId nav, NavPageProps props) {
    const NodeId page = create_nav_page(nav, std::move(props), [](const Value&) {});
    tree::register_window(page);
    // Empty until the first resize, so that one is laid out whatever its size; later events with
    // an unchanged size are dropped.
    auto last = std::make_shared<std::optional<Size>>();
    attach_node_handler(page, [page, last](const Value& value) {
        const auto* resized = value.get<ev::Resized>();
        if (!resized) return;
        const Size size{resized->width, resized->height};
        if (*last == size) return;
        *last = size;
        tree::note_window_size_and_layout(page, size.width, size.height);
    });
    return page;
}

NavGate make_gate(GateSources sources) {
    return std::make_shared<const std::function<bool()>>([sources = std::move(sources)] {
        const bool allowed = sources.allowed ? sources.allowed->get() : true;
        if (sources.state) {
            const std::uint8_t state = sources.state->get();
            if (state != unset_state) {
                if (!allowed) return false;
                // State 0 permits without asking the veto. State 1, like an unset state, goes on
                // to it: a veto returning true then refuses.
                if (state == 0) return true;
            }
        }
        if (!allowed) return false;
        if (!sources.veto) return true;
        const auto veto = sources.veto->get();
        return !(veto && *veto && (**veto)());
    });
}

NavGate scoped_gate(NavGate predicate) {
    const ToolbarGate scope = current_toolbar_gate();
    if (!scope) return predicate;
    return std::make_shared<const std::function<bool()>>(
        [scope, predicate = std::move(predicate)] { return (*scope)() && (*predicate)(); });
}

namespace {

// Counts the change; answers whether the count crossed between zero and
// non-zero.
bool count_hold(std::uint64_t& count, HoldChange change) {
    const std::uint64_t before = count;
    if (change == HoldChange::Raise) ++count;
    else if (count > 0) --count;
    // Raising 0 to 1 and lowering 1 to 0 answer true; 1 to 2 answers false, and so does lowering
    // at zero, where the count stays put.
    return (before == 0) != (count == 0);
}

} // namespace

void adjust_hold(NodeId page, std::uint64_t& count, HoldChange change) {
    if (!count_hold(count, change)) return;
    tree::send_registered(page, PageHold{count > 0});
}

void adjust_back_lock(NodeId nav, std::uint64_t& count, HoldChange change) {
    if (!count_hold(count, change)) return;
    tree::send(nav, nav_command::LockBack{count > 0});
}

} // namespace kuv
