/*
 * Keeps a list of window records for each thread and works out the size class in effect from the
 * latest measurement and an override. Access to a window's values goes through signals(), which
 * finds the record or creates it, so even a read can add one. A measurement is stored first and
 * then passed to make_effective, which lays out only on a change; clearing an override replays the
 * stored measurement. Pending insets wait beside the list until the next record takes them.
 */
#include <kuv/ambient/ambient.hpp>
#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/decimal.hpp>
#include <kuv/base/env.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/tracking.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace kuv::ambient {
namespace {

struct AmbientState {
    // signals() hands out copies of the handles and ends its borrow on return, so effects woken by
    // a later set can look up windows themselves.
    BorrowCell<std::vector<std::pair<NodeId, WindowSignals>>> windows{{}, "kuv: ambient records already in use"};
    std::optional<Insets> pending_safe_area;
    BorrowCell<std::vector<SizeAdjustment>> size_adjustments{{}, "kuv: size adjustments already in use"};
};

constinit thread_local ThreadSlot<AmbientState> t_ambient{
    "kuv: ambient values used during or after their thread's teardown"};

AmbientState& records() { return t_ambient.get(); }

WidthClass width_class(double width) {
    // The largest bound is tested first: 1000 fails 1600 and 1200 and stops at 840, Expanded.
    // Not-a-number fails every comparison and falls through.
    if (width >= 1600) return WidthClass::ExtraLarge;
    if (width >= 1200) return WidthClass::Large;
    if (width >= 840) return WidthClass::Expanded;
    if (width >= 600) return WidthClass::Medium;
    return WidthClass::Compact;
}

HeightClass height_class(double height) {
    if (height >= 900) return HeightClass::Expanded;
    if (height >= 480) return HeightClass::Medium;
    return HeightClass::Compact;
}

WindowSignals create_record() {
    // A first read may come from inside a piece or an effect; without the root owner the signals
    // would be disposed along with it.
    return with_owner(root_owner(), [] {
        return WindowSignals{
            Signal<std::optional<SizeClass>>(std::nullopt),
            Signal<std::optional<SizeClass>>(std::nullopt),
            Signal<bool>(false),
            Signal<Insets>(initial_safe_area()),
        };
    });
}

// Makes `wanted` effective and lays out, unless it already is.
void make_effective(const WindowSignals& record, SizeClass wanted) {
    // An empty class equals nothing, so the first measurement lays out even when it is Compact.
    if (record.size_class.get_untracked() == wanted) return;
    record.size_class.set(wanted);
    tree::layout_if_needed();
}

} // namespace

SizeClass size_class_for(NodeId, double width, double height) { return {width_class(width), height_class(height)}; }

WindowSignals signals(NodeId window) {
    auto windows = records().windows.borrow();
    for (const auto& [key, record] : *windows) {
        if (key == window) return record;
    }
    // Creation reads the pending safe area but never the list, so the list
    // may stay taken: a re-entrant use is a fault and panics.
    auto record = create_record();
    windows->emplace_back(window, record);
    return record;
}

void update_size_class(NodeId window, SizeClass natural) {
    const auto record = signals(window);
    // Stored even under an override, so that clearing it can return to the newest measurement.
    record.natural_size_class.set(natural);
    if (record.overridden.get_untracked()) return;
    make_effective(record, natural);
}

std::optional<SizeClass> size_class(NodeId window) { return signals(window).size_class.get(); }

std::optional<SizeClass> size_class_untracked(NodeId window) { return signals(window).size_class.get_untracked(); }

std::optional<SizeClass> current_size_class() {
    if (!tree_installed()) return std::nullopt;
    const auto window = current_window_root();
    return size_class(window ? *window : tree::main_window());
}

void set_size_class_override(SizeClass wanted) {
    const auto record = signals(tree::main_window());
    // The flag goes up before the layout, so a measurement reported during that layout cannot
    // displace the override.
    record.overridden.set(true);
    make_effective(record, wanted);
}

void clear_size_class_override() {
    const auto record = signals(tree::main_window());
    record.overridden.set(false);
    const auto natural = record.natural_size_class.get_untracked();
    // With nothing measured yet there is no class to return to, and the overriding one stays until
    // the next measurement.
    if (!natural) return;
    make_effective(record, *natural);
}

void set_safe_area(NodeId window, Insets insets) { signals(window).safe_area.set(insets); }

void set_pending_safe_area(Insets insets) { records().pending_safe_area = insets; }

Insets initial_safe_area() {
    // The exchange empties the slot, so one set of pending insets serves one record.
    if (auto pending = std::exchange(records().pending_safe_area, std::nullopt)) return *pending;
    const auto text = env::get_text("KUV_SAFE_AREA_TOP");
    if (!text) return {};
    const auto top = parse_decimal(*text);
    if (!top) return {};
    return Insets{*top, 0, 0, 0};
}

void forget_window(NodeId window) {
    auto windows = records().windows.borrow();
    std::erase_if(*windows, [&](const auto& entry) { return entry.first == window; });
}

void add_size_adjustment(SizeAdjustment adjustment) {
    records().size_adjustments.borrow()->push_back(adjustment);
}

std::vector<SizeAdjustment> size_adjustments() { return *records().size_adjustments.borrow(); }

void forget_size_adjustments(NodeId window) {
    // An adjustment without a window never equals a window id, so it survives.
    std::erase_if(*records().size_adjustments.borrow(),
                  [&](const SizeAdjustment& adjustment) { return adjustment.window == window; });
}

} // namespace kuv::ambient
