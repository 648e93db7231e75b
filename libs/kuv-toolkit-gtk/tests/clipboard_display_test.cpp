// The real X11 clipboard tool on the test display: the text copied is what
// the clipboard then holds.
#include "clipboard_reader.hpp"
#include "gtk_fixture.hpp"

#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/clipboard.hpp>

#include <string>

namespace {

TEST(ClipboardOnDisplay, XclipPutsTheTextOnTheClipboardByteForByte) {
    kuv::gtk::testing::init_toolkit();
    kuv::testing::ScopedEnv display{{"WAYLAND_DISPLAY", std::nullopt}};
    const std::string text = "Übermorgen: Milch\nund Brot";
    EXPECT_EQ(kuv::gtk::testing::copy_and_read([&] { ASSERT_TRUE(kuv::gtk::copy_to_clipboard(text)); }, text), text);
    // Taking the clipboard over ends the xclip process that served it.
    gdk_clipboard_set_text(gdk_display_get_clipboard(gdk_display_get_default()), "");
    kuv::gtk::testing::run_for(std::chrono::milliseconds(200));
}

} // namespace
