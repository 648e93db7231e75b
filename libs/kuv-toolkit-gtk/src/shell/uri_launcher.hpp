// Links handed to the desktop: the system's default handler opens them.
// Tests put a launcher of their own in place, so no browser starts.
#pragma once

#include <functional>
#include <string>

namespace kuv::gtk::detail {

using UriLauncher = std::function<void(const std::string& uri)>;

// Opens the link when it is one the program may open (http, https,
// mailto); any other is refused with a warning.
void open_link(const std::string& uri);

// Puts a launcher in place of the desktop's for this thread and answers the
// one it replaced; an empty launcher brings the desktop's back.
UriLauncher replace_uri_launcher(UriLauncher launcher);

} // namespace kuv::gtk::detail
