/*
 * Keeps a gesture record per node in a table that belongs to the current thread, and registers the
 * routing functions with the pump during static initialisation. Access goes through `with_table`,
 * which holds a borrow of the table while a callback runs, so a callback must not call back into
 * these functions. Changes go through `write`, which creates a missing record; queries use `find`
 * and create nothing.
 */
#include "gesture_routing.hpp"

#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/pump_hooks.hpp>
#include <kuv/gesture/gesture.hpp>

#include <unordered_map>

namespace kuv::gesture {
namespace {

using GestureTable = std::unordered_map<NodeId, GestureRecord>;

struct GestureState {
    BorrowCell<GestureTable> table{{}, "kuv: gesture records already in use"};
};

constinit thread_local ThreadSlot<GestureState> t_gestures{
    "kuv: gesture records used during or after their thread's teardown"};

// Raw pointer input reaches the recognisers through the pump.
[[maybe_unused]] const bool registered = [] {
    // The variable exists so that this call runs before it is needed by input; its value is not
    // read.
    pump::recognise_with({&apply_state_event, &route_now, &cancel_in_disabled_subtrees});
    return true;
}();

// The pointer is for use inside the borrow; erasing the node's entry ends its life.
GestureRecord* find(GestureTable& table, NodeId node) {
    const auto found = table.find(node);
    return found == table.end() ? nullptr : &found->second;
}

// The borrow ends when this returns, so callbacks hand back values rather than references into the
// table.
template <class F>
decltype(auto) with_table(F&& use) {
    auto table = t_gestures.get().table.borrow();
    return use(*table);
}

template <class F>
void write(NodeId node, F&& change) {
    with_table([&](GestureTable& table) { change(table[node]); });
}

bool handles_tap(const GestureRecord& record) { return record.tap || record.double_tap; }

// Whether a record keeps a gesture for itself: a node that wants presses
// passes on whatever it did not enable; a long-press or touches node passes
// on pans unless it also pans.
bool decides_to_handle(const GestureRecord& record, GestureKind kind) {
    const bool is_tap = kind == GestureKind::Tap;
    // Example: a node with press and tap keeps taps but passes on pans. A record with none of
    // these flags set, such as one created by a scroll, keeps both.
    if (record.press) return is_tap ? handles_tap(record) : record.pan;
    if (is_tap) return !record.long_press || handles_tap(record);
    return record.long_press || record.touches ? record.pan : true;
}

} // namespace

// Tap and pan can be switched on here but not off; the flag is ignored for them. For a double tap
// the flag is stored as the option that `on_click` also requires, so with false the node still
// keeps taps but gets no double taps. Other kinds change no field, yet still leave a record
// behind.
void enable(NodeId node, GestureKind kind, bool flag) {
    write(node, [&](GestureRecord& record) {
        switch (kind) {
        case GestureKind::Tap: record.tap = true; break;
        case GestureKind::LongPress: record.long_press = flag; break;
        case GestureKind::DoubleTap:
            record.double_tap = true;
            record.double_tap_option = flag;
            break;
        case GestureKind::Press: record.press = flag; break;
        case GestureKind::Touches: record.touches = flag; break;
        case GestureKind::Pan: record.pan = true; break;
        default: break;
        }
    });
}

void set_pan_axis(NodeId node, PanAxis axis) {
    write(node, [&](GestureRecord& record) { record.pan_axis = axis; });
}

void forget(NodeId node) {
    with_table([&](GestureTable& table) { table.erase(node); });
}

void reset() {
    with_table([](GestureTable& table) { table.clear(); });
}

// A node without a record counts as handling everything, which makes `bubble` leave its events
// alone.
bool handles(NodeId node, GestureKind kind) {
    return with_table([&](GestureTable& table) {
        const GestureRecord* record = find(table, node);
        return !record || decides_to_handle(*record, kind);
    });
}

bool has_record(NodeId node) {
    return with_table([&](GestureTable& table) { return find(table, node) != nullptr; });
}

// Returns a copy in no particular order, so a caller may change the table while walking the list.
std::vector<NodeId> tracked_nodes() {
    return with_table([](GestureTable& table) {
        std::vector<NodeId> nodes;
        nodes.reserve(table.size());
        for (const auto& entry : table) nodes.push_back(entry.first);
        return nodes;
    });
}

void with_record(NodeId node, const std::function<void(GestureRecord&)>& step) { write(node, step); }

void set_pending_velocity(NodeId node, GestureKind kind, ev::Point velocity) {
    write(node, [&](GestureRecord& record) {
        (kind == GestureKind::Scroll ? record.scroll_tracker : record.pan_tracker).set_pending(velocity);
    });
}

void track_scroll(NodeId node, ev::Phase phase, double dx, double dy, GestureTime now) {
    write(node, [&](GestureRecord& record) {
        if (phase == ev::Phase::Began) {
            record.scroll_tracker.restart();
            record.scroll_translation = {};
        }
        // Scroll events carry steps while the tracker wants positions, so the steps are summed:
        // (0, 3) and then (1, 4) give (1, 7).
        record.scroll_translation.x += dx;
        record.scroll_translation.y += dy;
        record.scroll_tracker.add(now, record.scroll_translation, phase == ev::Phase::Ended);
    });
}

void track_pan(NodeId node, ev::Phase phase, std::optional<ev::Point> velocity, GestureTime now, ev::Point at) {
    write(node, [&](GestureRecord& record) {
        // Restarting clears the pending velocity, so it has to come before a new one is stored,
        // and the sample that may use it comes last.
        if (phase == ev::Phase::Began) record.pan_tracker.restart();
        if (velocity) record.pan_tracker.set_pending(*velocity);
        record.pan_tracker.add(now, at, phase == ev::Phase::Ended);
    });
}

ev::Point velocity(NodeId node, GestureKind kind) {
    return with_table([&](GestureTable& table) {
        const GestureRecord* record = find(table, node);
        if (!record) return ev::Point{};
        return (kind == GestureKind::Scroll ? record->scroll_tracker : record->pan_tracker).velocity();
    });
}

} // namespace kuv::gesture
