#include "focus_ring.hpp"

#include "display_css.hpp"

namespace kuv::gtk::detail {
namespace {

// Drawn inside the widget, so a parent that clips its children never hides it.
constexpr const char focus_ring_css[] =
    ".kuv-focusable:focus-visible { outline: 2px solid alpha(@accent_color, 0.5); outline-offset: -2px; }";

} // namespace

void install_focus_ring_css() {
    thread_local bool installed = false;
    add_display_css_once(installed, focus_ring_css);
}

} // namespace kuv::gtk::detail
