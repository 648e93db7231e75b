// What the native controls share: the label for props of the wrong type,
// routing updates and the registry entries of this library's controls.
#include "controls/controls.hpp"

#include <kuv/base/log.hpp>

#include <string>

namespace kuv::gtk {

GtkWidget* wrong_props_label(std::string_view kind) {
    log::warn("kuv_spec", "placeholder for piece kind {} on toolkit gtk: props of another type", kind);
    return gtk_label_new(("⟨" + std::string(kind) + "⟩").c_str());
}

bool apply_control_update(GtkWidget* widget, const AnyValue& update) {
    if (const auto* text_area = update.get<TextAreaUpdate>()) return apply_text_area_update(widget, *text_area);
    if (const auto* picker = update.get<PickerUpdate>()) return apply_picker_update(widget, *picker);
    return false;
}

std::vector<RendererEntryFn> native_control_entries() { return {&date_picker_entry}; }

} // namespace kuv::gtk
