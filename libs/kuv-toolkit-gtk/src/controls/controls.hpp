// The native controls the tree builds for input pieces: the text area, the
// picker and the registered controls (date picker, ...). Each control keeps
// its record in a per-thread widget store; values set by the renderer never
// come back as the user's events.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/image/readout.hpp>
#include <kuv/spec/picker_props.hpp>
#include <kuv/spec/progress_props.hpp>
#include <kuv/spec/text_area_props.hpp>
#include <kuv/spec/input_props.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::gtk {

// A label that shows "⟨kind⟩" where no widget can be built: a kind nobody
// draws, or props of the wrong type. Reported as a placeholder.
GtkWidget* placeholder_label(std::string_view kind);

// A new search entry that Escape empties, as users of search entries expect;
// the emptied text is reported as any other change.
GtkWidget* new_search_entry();

// Set while the renderer changes a control's value itself, so that the
// control's change handlers stay silent; shared with those handlers.
using UpdateFlag = std::shared_ptr<bool>;
inline UpdateFlag new_update_flag() { return std::make_shared<bool>(false); }
template <class Change>
void while_updating(const UpdateFlag& flag, Change&& change) {
    *flag = true;
    change();
    *flag = false;
}

// The widget's natural size (a proposed width replaces the natural width)
// with each side at least the least size.
Size natural_size_at_least(GtkWidget* widget, Size least, std::optional<double> proposed_width = std::nullopt);

// The shortest decimal text that reads back as the same double, without
// exponent: 2 for 2.0, 2.5 for 2.5.
std::string shortest_decimal(double value);

// Sets the text of an entry as the program's, not the user's typing: the
// field's own Undo does not bring back what it showed before (an item's
// title in place of the next item's).
void show_editable_text(GtkEditable* editable, const char* text);

GtkWidget* build_text_area(std::uint64_t node_key, const AnyValue& props);
GtkWidget* build_text_field(std::uint64_t node_key, const AnyValue& props);
GtkWidget* build_picker(const AnyValue& props, std::uint64_t node_key);
// A separator across its parent or along it, as the props say.
GtkWidget* build_divider(const AnyValue& props);
// A progress bar, or the activity indicator for progress without a fraction.
GtkWidget* build_progress(const AnyValue& props);
// The side a widget of a fixed native size (the activity indicator) has.
std::optional<Size> fixed_native_size(GtkWidget* widget);

bool apply_text_area_update(GtkWidget* widget, const TextAreaUpdate& update);
bool apply_text_field_update(GtkWidget* widget, const TextFieldUpdate& update);
// Shows the field's text or hides it, lets it be edited or not, limits its
// length and tells the input method what it holds; any other widget is
// left as it is. Answers the replacement when the traits ask for another
// class (a secure field is a password entry): a new floating widget
// carrying the field's text, placeholder and sensitivity, with the traits
// applied to it instead; else null.
GtkWidget* apply_text_input_traits(GtkWidget* widget, const TextInputTraits& traits);
// Shows the renderer's text in a text field; false for any other widget.
bool show_text_field_text(GtkWidget* widget, std::string_view text);
bool apply_picker_update(GtkWidget* widget, const PickerUpdate& update);
// The options and choice a picker shows; none for any other widget, and for
// a drop-down while option changes queued for drop-downs wait for their
// idle turn.
std::optional<ShownChoice> shown_choice(GtkWidget* widget);
// The label of the option a picker shows chosen; none without a choice and
// for any other widget.
std::optional<std::string> selected_label(GtkWidget* widget);
bool apply_progress_update(GtkWidget* widget, const ProgressUpdate& update);
// Each shows the update on a widget of its kind; false for any other widget.
bool apply_toggle_update(GtkWidget* widget, const ToggleUpdate& update);
bool apply_slider_update(GtkWidget* widget, const SliderUpdate& update);
// The text a text area holds; none for any other widget.
std::optional<std::string> text_area_text(GtkWidget* widget);
// Shows the renderer's text in a text area; false for any other widget.
bool show_text_area_text(GtkWidget* widget, std::string_view text);
// The size a text area asks for; none for any other widget.
std::optional<Size> measure_text_area(GtkWidget* widget, Proposal proposal);

RendererEntry color_picker_entry();
RendererEntry combo_box_entry();
RendererEntry date_picker_entry();
RendererEntry search_field_entry();
RendererEntry stepper_entry();
RendererEntry time_picker_entry();

// The entries of the controls this library renders through the registry.
std::vector<RendererEntryFn> native_control_entries();

} // namespace kuv::gtk
