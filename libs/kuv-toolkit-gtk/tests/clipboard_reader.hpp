// What the X11 clipboard holds, read by the desktop's own tool.
#pragma once

#include <cstdio>
#include <string>

namespace kuv::gtk::testing {

// The read is bounded: the owner of the selection may be a test process
// that is itself blocked, and xclip would wait for its answer for ever.
inline std::string clipboard_text() {
    FILE* reader = popen("timeout 10 xclip -selection clipboard -out", "r");
    if (!reader) return {};
    std::string text;
    char chunk[256];
    for (std::size_t read; (read = fread(chunk, 1, sizeof chunk, reader)) > 0;) text.append(chunk, read);
    pclose(reader);
    return text;
}

} // namespace kuv::gtk::testing
