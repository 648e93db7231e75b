// What the X11 clipboard holds, read by the desktop's own tool.
#pragma once

#include "gtk_fixture.hpp"

#include <chrono>
#include <cstdio>
#include <functional>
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

// The clipboard's text once a copy made by `copy` reads `expected`, or as
// last read. A copy may go through a tool process, which a busy machine
// starts late, and another test on the shared display may take the
// clipboard meanwhile: then the copy is made again.
inline std::string copy_and_read(const std::function<void()>& copy, const std::string& expected) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (text != expected && std::chrono::steady_clock::now() < deadline) {
        copy();
        const auto next_copy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((text = clipboard_text()) != expected && std::chrono::steady_clock::now() < next_copy)
            run_for(std::chrono::milliseconds(50));
    }
    return text;
}

} // namespace kuv::gtk::testing
