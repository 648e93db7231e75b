// The style rules the library adds for the default display: the keyboard
// ring of focusable widgets, the frame of text areas and the rows of lists.
#pragma once

namespace kuv::gtk::detail {

// Adds every rule at once, the first time a widget needs one, once per
// thread; without a display a later call tries again. A provider added to
// the display later would restyle every widget of every window, as opening
// the first text area long after start-up did.
void install_display_css();

} // namespace kuv::gtk::detail
