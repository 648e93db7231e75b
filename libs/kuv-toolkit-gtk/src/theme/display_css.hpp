// Style rules the library adds for the default display, once per thread.
#pragma once

namespace kuv::gtk::detail {

// Adds the rules at the application's priority, once: `installed` is set
// when they were added; without a display a later call tries again.
void add_display_css_once(bool& installed, const char* css);

} // namespace kuv::gtk::detail
