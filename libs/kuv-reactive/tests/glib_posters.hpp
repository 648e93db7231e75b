// Installs posters over the GLib main loop of the default context, as the
// toolkit backend does at start-up: posted closures run as one-shot idle
// sources, delayed ones as one-shot timeouts. Installing twice is harmless.
#pragma once

namespace kuv::testing {

void install_glib_posters();

} // namespace kuv::testing
