/*
 * Mounts a scroll node with its content and connects it to offset and phase callbacks, scroll
 * requests and a bound value. Viewport events come in through node handlers; requests and bound
 * values go out through effects. Where phases are not native, they are derived from offset
 * reports: a report means the user scrolls, and a pause means idle. The reports share one state
 * object that the node's handler holds strongly and the settle task only weakly.
 */
#include <kuv/pieces/scroll.hpp>

#include <kuv/base/panic.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/sleep.hpp>
#include <kuv/core/task.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/poster.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

#include "../sources/ordered_bounds.hpp"
#include "scroll_node.hpp"

namespace kuv {

namespace {

// Passes each new phase on once; the start of scrolling may take the
// keyboard focus away where the piece dismisses the keyboard itself.
struct PhaseStep {
    ScrollPhase last = ScrollPhase::Idle;
    std::function<void(ScrollPhase)> on_phase;
    bool dismisses_keyboard = false;

    void operator()(ScrollPhase phase) {
        // The new phase is stored before the callbacks run, so repeated offsets in one scroll give
        // a single step: from idle, the sequence User, User, Idle passes on one User and one Idle.
        if (std::exchange(last, phase) == phase) return;
        if (phase == ScrollPhase::User && dismisses_keyboard) {
            if (const auto focused = focused_node()) with_tree([&](InputTree& tree) { tree.set_focused(*focused, false); });
        }
        if (on_phase) on_phase(phase);
    }
};

struct ScrollReports {
    std::function<void(double, double)> on_offset;
    PhaseStep step;
    bool wants_phases = false;
    bool native_phases = false;
    Owner owner;
    // The settle task started last; 0 until the first one is spawned, which is why it is tested
    // before cancelling.
    TaskId settle = 0;
};

// Says idle once offsets paused. It runs outside the reactive owner, so it
// does nothing once the piece's owner is gone.
TaskId spawn_settle(const std::shared_ptr<ScrollReports>& reports) {
    return task::spawn([weak = std::weak_ptr(reports), pause = Sleep(scroll_settle_ms)](Context& cx) mutable {
        if (pause.poll(cx) == Poll::Pending) return Poll::Pending;
        const auto alive = weak.lock();
        if (alive && owner_is_alive(alive->owner)) with_owner(alive->owner, [&] { alive->step(ScrollPhase::Idle); });
        return Poll::Ready;
    });
}

void attach_reports(NodeId node, std::shared_ptr<ScrollReports> reports) {
    attach_node_handler(node, [reports](const Event& event) {
        if (const auto* phase = event.get<ev::ScrollingChanged>()) {
            // Phase events count only where they are native; otherwise the offset branch derives
            // the phases, so the two sources never mix.
            if (reports->native_phases) reports->step(phase->phase);
        } else if (const auto* offset = event.get<ev::ScrollOffsetChanged>()) {
            if (reports->on_offset) reports->on_offset(offset->offset.x, offset->offset.y);
            if (!reports->wants_phases || reports->native_phases) return;
            reports->step(ScrollPhase::User);
            // A further offset restarts the pause, so Idle follows the last offset by
            // scroll_settle_ms and does not fall in mid-scroll.
            if (reports->settle) task::cancel(reports->settle);
            reports->settle = spawn_settle(reports);
        }
    });
}

void follow_requests(NodeId node, Binding<std::optional<ScrollTarget>> requests) {
    create_effect([node, requests = std::move(requests), first = true]() mutable {
        const std::optional<ScrollTarget> target = requests.read();
        // The first run only subscribes, so a request already set at mount is not followed. The
        // empty value written below also ends here.
        if (std::exchange(first, false) || !target) return;
        // After this turn, so the layout the request may depend on is done.
        post_to_main([node, target = *target] { tree::scroll_to(node, target); });
        // Clearing the binding makes a later request for the same target a change again; untracked
        // keeps whatever the write reads out of this effect's dependencies.
        untracked([&] { requests.write(std::nullopt); });
    });
}

double clamped(double value, const ValueRange& range) {
    const auto [low, high] = range;
    // std::clamp has undefined behaviour when low exceeds high, so the bounds are checked first.
    // With a range of 0 to 10, a value of 12 becomes 10.
    detail::require_ordered_bounds(low, high);
    return std::clamp(value, low, high);
}

void bind_scroll_value(NodeId node, Binding<double> value, std::optional<ValueRange> range) {
    struct Reported {
        bool fresh = false;
        double value = 0;
    };
    auto reported = std::make_shared<Reported>();
    attach_node_handler(node, [reported, value](const Event& event) {
        const auto* scrolled = event.get<ev::ScrollValue>();
        if (!scrolled) return;
        *reported = {true, scrolled->value};
        if (!(value.read_untracked() == scrolled->value)) value.write(scrolled->value);
    });
    create_effect([node, value = std::move(value), range, reported, first = true]() mutable {
        const double wanted = value.read();
        if (std::exchange(first, false)) return;
        untracked([&] {
            // One run uses up the mark. A viewport report of 40 writes 40, and the run sees the
            // same number and sends nothing; had the binding stored 50 instead, 50 would go back
            // with from_viewport set.
            const bool from_viewport = std::exchange(reported->fresh, false);
            // The viewport's own report coming back through the binding.
            if (from_viewport && std::abs(reported->value - wanted) <= 1e-9) return;
            const double sent = range ? clamped(wanted, *range) : wanted;
            tree::send(node, ScrollValueUpdate{sent, from_viewport});
        });
    });
}

} // namespace

NodeId create_scroll_node(NodeId parent, const ScrollProps& props, Insets insets, bool fill_height) {
    LayoutTraits traits;
    traits.fill_width = true;
    traits.fill_height = fill_height;
    return create_child_with_state(parent, "kuv.scroll", AnyValue::make<ScrollProps>(props),
                                   std::make_shared<ScrollContentLayout>(insets, props.axis == ScrollAxis::Horizontal),
                                   traits, kuv::MeasureBoundary::Stops);
}

NodeId ScrollSettings::mount(NodeId parent) && {
    const bool native_phases = tree::capability(Cap::ScrollPhases) == SupportLevel::Native;
    const bool emulated_dismissal =
        dismiss_keyboard && tree::capability(Cap::ScrollKeyboardDismiss) == SupportLevel::Partial;
    const bool wants_phases = on_phase || emulated_dismissal;
    // The initialisation is positional, so the order must match the fields of ScrollProps. Offsets
    // are also requested without on_offset when phases have to be derived from them.
    const ScrollProps props{value_range,   extra,       axis,        indicators_hidden,
                            first_byte,    on_offset || (wants_phases && !native_phases),
                            wants_phases,  second_byte, dismiss_keyboard, value.has_value()};
    const NodeId node = create_scroll_node(parent, props, insets, true);
    std::move(*std::exchange(content, nullptr)).mount(node);

    if (requests) follow_requests(node, std::move(*requests));
    if (on_offset || wants_phases) {
        attach_reports(node, std::make_shared<ScrollReports>(ScrollReports{
                                 std::move(on_offset), PhaseStep{ScrollPhase::Idle, std::move(on_phase), emulated_dismissal},
                                 wants_phases, native_phases, current_owner(), 0}));
    }
    if (value) bind_scroll_value(node, std::move(*value), value_range);
    return node;
}

} // namespace kuv
