// Per-window ambient values that pieces read to adapt their layout: the
// effective size class, the size class measured from the window's size, the
// override flag of automated runs and the safe-area insets. All are signals
// under the root owner, so they outlive the pieces of a window.
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/reactive/signal.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace kuv {

enum class WidthClass : std::uint8_t { Compact = 0, Medium = 1, Expanded = 2, Large = 3, ExtraLarge = 4 };
enum class HeightClass : std::uint8_t { Compact = 0, Medium = 1, Expanded = 2 };

struct SizeClass {
    WidthClass width = WidthClass::Compact;
    HeightClass height = HeightClass::Compact;
    friend bool operator==(const SizeClass&, const SizeClass&) = default;
};

namespace ambient {

struct WindowSignals {
    Signal<std::optional<SizeClass>> size_class;
    Signal<std::optional<SizeClass>> natural_size_class;
    Signal<bool> overridden;
    Signal<Insets> safe_area;
};

// Width: Compact below 600, Medium from 600, Expanded from 840, Large from
// 1200, ExtraLarge from 1600. Height: Compact below 480, Medium from 480,
// Expanded from 900. Not-a-number is Compact.
SizeClass size_class_for(NodeId window, double width, double height);

// Records a measured class and makes it effective unless overridden; lays
// out only when the effective class changes.
void update_size_class(NodeId window, SizeClass natural);

std::optional<SizeClass> size_class(NodeId window);            // tracked
std::optional<SizeClass> size_class_untracked(NodeId window);
// The class of the window being built, else of the main window; none without
// a tree.
std::optional<SizeClass> current_size_class();

// The override concerns the main window; both panic without a tree.
void set_size_class_override(SizeClass size_class);
void clear_size_class_override();

void set_safe_area(NodeId window, Insets insets);
// Insets that the next record created takes as its initial safe area.
void set_pending_safe_area(Insets insets);
// The pending insets (consumed), else a top inset from KUV_SAFE_AREA_TOP.
Insets initial_safe_area();

void forget_window(NodeId window);

// A size adjustment of a window; one without a window applies to the main
// window and stays when windows close. Nothing in the framework adds one yet.
struct SizeAdjustment {
    double width = 0;
    double height = 0;
    std::optional<NodeId> window;
    double extra_height = 0;
    friend bool operator==(const SizeAdjustment&, const SizeAdjustment&) = default;
};

void add_size_adjustment(SizeAdjustment adjustment);
std::vector<SizeAdjustment> size_adjustments();
// Drops the closing window's adjustments, keeping the others in order.
void forget_size_adjustments(NodeId window);
// The window's record, created on first use.
WindowSignals signals(NodeId window);

} // namespace ambient
} // namespace kuv
