// What a renderer reads back from its widgets, for checks that look at the
// window rather than at the tree's records: what a node's widget shows (a
// `NativeReadout` in `NodeTree::read_native_value`'s answer, empty without
// a widget), how it is drawn (`CaptureTree::presentation_state`), and the
// accessibility view the toolkit exposes.
//
//   with_tree([&](CaptureTree& capture) { return capture.presentation_state(node); });
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/spec/accessibility.hpp>
#include <kuv/spec/label_props.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

// Each channel 0.0 to 1.0.
struct DisplayedColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
};

// How one widget is drawn: its opacity, its bounds in its parent widget
// while it is mapped, the translation of its transform and the background
// recorded for it.
struct WidgetPresentation {
    double opacity = 1;
    std::optional<Rect> bounds;
    ev::Point translation;
    std::optional<DisplayedColor> background;
};

// What is on screen for a node, from the widgets of the node and of the
// nodes above it; each part absent when no widget reports it.
struct DisplayedState {
    // The product of their opacities.
    std::optional<double> opacity;
    // The sum of their translations.
    std::optional<ev::Point> translation;
    // The bounds of the node's own widget; never an ancestor's.
    std::optional<Rect> frame;
    // The nearest background, the node's widget first.
    std::optional<DisplayedColor> background;
};

// The toolkit's own accessibility view of a widget; `reported` false when
// the toolkit exposes none, and then nothing else is meaningful.
struct NativeAccessibility {
    bool reported = false;
    std::uint8_t role = Accessibility::role_none;  // codes of `Accessibility`
    std::uint8_t role_detail = 0;                  // a heading's level
    std::optional<std::string> label;
    std::optional<std::string> value;
    std::optional<std::string> identifier;
};

// What a picker shows: how many options it offers and which one is chosen;
// a navigation menu's rows and its selected row alike.
struct ShownChoice {
    std::uint64_t options = 0;
    std::optional<std::uint64_t> selected;
    friend bool operator==(const ShownChoice&, const ShownChoice&) = default;
};

// A row a list or outline has built: the texts of its labels, joined by
// ", ", and whether an outline shows its children.
struct ShownListRow {
    std::string text;
    bool expanded = false;
    friend bool operator==(const ShownListRow&, const ShownListRow&) = default;
};

// What a node's widget shows; each part absent when the widget has none.
// The platform style a surface is drawn in.
enum class ShownSurface : std::uint8_t { Card, WindowBackground };

struct NativeReadout {
    // A slider's value or a progress bar's fraction.
    std::optional<double> number;
    // The widget's bounds in its window's content, while it is mapped.
    std::optional<Rect> frame;
    // A label's text, a button's label, a visible entry's text, the label
    // of a picker's chosen option; a list row's texts, joined by ", ".
    std::optional<std::string> text;
    // A toggle button's, switch's or check button's on state; whether a
    // list row shows its check mark; whether a navigation menu told its
    // open state shows itself open; whether an inspector shows its
    // inspector pane.
    std::optional<bool> checked;
    // A picker's options and choice, absent while new options it was
    // given wait to be shown; a navigation menu's rows and selection; a
    // navigation stack's pages and the one on top; a list's or outline's
    // rows and its selected row, by position.
    std::optional<ShownChoice> choice;
    // The rows a list or outline has built, in order.
    std::optional<std::vector<ShownListRow>> rows;
    // The widget takes input: it and every widget above it are sensitive.
    bool enabled = true;
    // The widget hides what is typed into it.
    bool secure = false;
    // Shown: mapped and drawable.
    std::optional<bool> visible;
    // A container or cover drawn in the platform's card or window style.
    std::optional<ShownSurface> surface;
    NativeAccessibility accessibility;
};

// One node that carries an element identifier and has a widget.
struct AuditRecord {
    std::string element_id;
    Accessibility declared;  // what the pieces set
    std::string kind;
    NativeReadout readout;
};

// What the tree recorded of a node as its piece created and changed it
// and as the user's input was reported to it; no widget is asked, so a
// change the user makes shows here only once it is reported back.
struct AuditState {
    std::optional<LabelFont> font;  // a label's
    std::string text;
    std::vector<std::string> options;  // a picker's
    std::optional<std::string> tooltip;
    double value = 0;
    std::int64_t selected_index = 0;  // -1: none
    // A toggle's or button's state; a progress shown without a value.
    bool checked = false;
    // The node's own state, false below a disabled node too.
    bool enabled = true;
    bool focused = false;
    friend bool operator==(const AuditState&, const AuditState&) = default;
};

// What `CaptureTree::capture_after_paint` holds in its answer: whether the
// window has painted since the checkpoint for that capture was set up, or,
// as a `std::string`, why it cannot paint. A tree that keeps no checkpoints
// answers an empty value.
enum class PaintCheckpoint : std::uint8_t { Pending, Ready };

} // namespace kuv
