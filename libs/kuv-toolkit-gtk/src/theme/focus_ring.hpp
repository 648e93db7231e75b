// The ring that shows which focusable widget has the keyboard focus.
#pragma once

namespace kuv::gtk::detail {

// The rule that draws the ring of widgets with the class "kuv-focusable",
// added for the default display once per thread; without a display a later
// call tries again.
void install_focus_ring_css();

} // namespace kuv::gtk::detail
