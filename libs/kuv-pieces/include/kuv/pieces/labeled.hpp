// Labelled controls: a control beside a visible title, in a row whose
// title column is as wide as the title (or, inside a form, as the widest
// title of the form's rows, so their controls line up). A control that does
// not fit beside its title goes below it. The title is also the control's
// accessibility label unless the control has one.
//
//   mount_piece(form(group(labeled("Name", TextField::of(name)), labeled("Done", toggle(done)))), parent);
#pragma once

#include <kuv/pieces/group.hpp>
#include <kuv/pieces/text.hpp>

namespace kuv {

inline constexpr double labeled_column_gap = 12.0;
inline constexpr double labeled_stacked_gap = 6.0;
inline constexpr double form_spacing = 16.0;

struct LabeledSettings {
    AnyPieceBox control;
    Text title = std::string();
    NodeId mount(NodeId parent) &&;
};
using Labeled = Piece<LabeledSettings>;

template <class Control>
Labeled labeled(Text title, Control control) {
    return Labeled{{as_any(std::move(control)), std::move(title)}};
}

struct FormSettings {
    PieceGroup content;
    NodeId mount(NodeId parent) &&;
};
using Form = Piece<FormSettings>;
inline Form form(PieceGroup content) { return Form{{std::move(content)}}; }

// Gives the node the title as its accessibility label unless it has one; a
// computed title keeps it current.
void default_accessibility_label(NodeId node, const Text& title);

} // namespace kuv
