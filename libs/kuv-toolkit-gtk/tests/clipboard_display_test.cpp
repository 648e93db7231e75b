// The real X11 clipboard tool on the test display: the text copied is what
// the clipboard then holds.
#include "gtk_fixture.hpp"

#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/clipboard.hpp>

#include <cstdio>
#include <string>

namespace {

std::string clipboard_text() {
    FILE* reader = popen("xclip -selection clipboard -out", "r");
    if (!reader) return {};
    std::string text;
    char chunk[256];
    for (std::size_t read; (read = fread(chunk, 1, sizeof chunk, reader)) > 0;) text.append(chunk, read);
    pclose(reader);
    return text;
}

TEST(ClipboardOnDisplay, XclipPutsTheTextOnTheClipboardByteForByte) {
    kuv::gtk::testing::init_toolkit();
    kuv::testing::ScopedEnv display{{"WAYLAND_DISPLAY", std::nullopt}};
    const std::string text = "Übermorgen: Milch\nund Brot";
    ASSERT_TRUE(kuv::gtk::copy_to_clipboard(text));
    EXPECT_EQ(clipboard_text(), text);
    // Taking the clipboard over ends the xclip process that served it.
    gdk_clipboard_set_text(gdk_display_get_clipboard(gdk_display_get_default()), "");
    kuv::gtk::testing::run_for(std::chrono::milliseconds(200));
}

} // namespace
