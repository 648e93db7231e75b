// Connections of the test helpers to an X server shared with other clients.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace kuv::gtk::testing {

// Opens the display (the default one for an empty name) and throws when it
// cannot. Errors on this connection are ignored: another client's window may
// vanish between listing it and asking about it, and Xlib's default handler
// would end the whole test process, leaving the programs it started running.
// Errors on other connections (GDK's own) still reach their handler.
Display* open_tolerant_display(const std::string& name);

// Closes the connection and forgets it.
void close_tolerant_display(Display* display);

} // namespace kuv::gtk::testing
