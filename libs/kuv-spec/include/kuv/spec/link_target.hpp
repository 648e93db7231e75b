// Which link targets may be opened when the link comes from text the program
// shows (markdown, labels with stored or downloaded text): such text is not
// the program's own, so it must not reach local files, other programs'
// schemes or in-app routes through a click.
#pragma once

#include <string_view>

namespace kuv {

// True when the target has the scheme http, https or mailto (letters in any case).
bool is_openable_link(std::string_view target);

} // namespace kuv
