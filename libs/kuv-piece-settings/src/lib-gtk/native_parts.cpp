// What the settings' GTK renderers offer the piece side.
#include "settings_gtk_state.hpp"

#include <kuv/piece-settings-gtk/row_renderer.hpp>
#include <kuv/piece-settings/native_rows.hpp>
#include <kuv/toolkit-gtk/clipboard.hpp>
#include <kuv/toolkit-gtk/icons.hpp>

#include <span>

namespace kuv::settings::gtk {
namespace {

// The user learns nothing from a failed copy but an unchanged clipboard.
void copy_text(std::string_view text) { (void)kuv::gtk::copy_to_clipboard(text); }

constexpr NativeParts gtk_parts{&kuv::gtk::symbol_icon_name, &reserve_suffix, &push_subpage, &copy_text};
const NativeSettingsParts::Registrar native_parts_registrar{"gtk", std::span(&gtk_parts, 1)};

} // namespace
} // namespace kuv::settings::gtk
