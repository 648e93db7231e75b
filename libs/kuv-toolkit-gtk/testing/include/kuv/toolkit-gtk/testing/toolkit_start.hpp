// Test helper: GTK and libadwaita set up once per process on the default
// display, for every test that shows real widgets.
#pragma once

namespace kuv::gtk::testing {

// Sets GTK and libadwaita up the first time it is called; true when GTK
// has a default display. A display serving a busy test run may refuse a
// connection for a moment, so it is tried again for up to 30 seconds.
bool start_toolkit();

} // namespace kuv::gtk::testing
