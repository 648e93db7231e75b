// The clipboard tools as child processes: which tool runs first, the text
// reaching it byte for byte, failures falling through to the other tool and
// a hanging tool stopped at the time limit. The tools here are scripts on a
// search path of the test's own.
#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/clipboard.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using kuv::gtk::copy_to_clipboard;
using kuv::testing::ScopedEnv;
using kuv::testing::TempDir;

// Each test has a directory of its own as the whole PATH, so tools installed on the machine are
// not found and a missing script means a missing tool. For the same reason the scripts name
// /bin/cat and /bin/sleep by their full paths.
class ClipboardTools : public ::testing::Test {
protected:
    // A tool that keeps its input and its arguments, then ends with the status.
    void install(const std::string& name, int status) { write_tool(name, "exit " + std::to_string(status)); }
    // The exec puts sleep in the shell's place, so stopping the tool's process stops the sleep
    // itself and leaves no child behind. By then the input has been read and kept.
    void install_hanging(const std::string& name) { write_tool(name, "exec /bin/sleep 30"); }
    void write_tool(const std::string& name, const std::string& ending) {
        const auto path = tools.path() / name;
        // The script reads its input to the end before it goes on, so it finishes only once the
        // writer has closed the pipe. The temporary stream closes at the end of this statement, so
        // the script is complete before anything runs it.
        std::ofstream(path) << "#!/bin/sh\n/bin/cat > '" << (tools.path() / (name + ".in")).string() << "'\n"
                            << "echo \"$@\" > '" << (tools.path() / (name + ".args")).string() << "'\n"
                            << ending << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // No value means that the tool never ran: the shell creates the .in file before cat reads a
    // byte, so a tool that ran and got nothing gives an empty string instead.
    std::optional<std::string> received(const std::string& name, const char* what = ".in") const {
        std::ifstream in(tools.path() / (name + what), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Must stay before env, whose initializer uses its path.
    TempDir tools;
    ScopedEnv env{{"PATH", tools.path().string()}};
};

TEST_F(ClipboardTools, TheDisplaysOwnToolRunsFirstAndTheOtherOnlyWhenItFails) {
    struct Case {
        const char* what;
        std::optional<std::string> wayland_display;
        std::optional<int> wl_copy, xclip;  // exit status; none: not installed
        bool copied;
        bool wl_copy_ran, xclip_ran;
    };
    // In the row where wl-copy fails under Wayland, wl-copy reads the text and exits with 1, then
    // xclip gets the same text and exits with 0: the copy succeeds and both have run.
    const Case cases[]{
        {"Wayland, both work", "wayland-0", 0, 0, true, true, false},
        {"Wayland set but empty", "", 0, 0, true, true, false},
        {"X11 even with wl-copy installed", std::nullopt, 0, 0, true, false, true},
        {"Wayland without wl-copy", "wayland-0", std::nullopt, 0, true, false, true},
        {"Wayland, wl-copy fails", "wayland-0", 1, 0, true, true, true},
        {"X11, xclip fails", std::nullopt, 0, 3, true, true, true},
        {"both fail", std::nullopt, 1, 1, false, true, true},
        {"neither installed", "wayland-0", std::nullopt, std::nullopt, false, false, false},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.what);
        // Scripts and kept inputs of the row before would otherwise pass for installed tools and
        // for runs of this row.
        for (const char* name : {"wl-copy", "xclip", "wl-copy.in", "xclip.in"})
            std::filesystem::remove(tools.path() / name);
        if (tried.wl_copy) install("wl-copy", *tried.wl_copy);
        if (tried.xclip) install("xclip", *tried.xclip);
        ScopedEnv display{{"WAYLAND_DISPLAY", tried.wayland_display}};
        EXPECT_EQ(copy_to_clipboard("Buy milk"), tried.copied);
        EXPECT_EQ(received("wl-copy").has_value(), tried.wl_copy_ran);
        EXPECT_EQ(received("xclip").has_value(), tried.xclip_ran);
    }
}

TEST_F(ClipboardTools, TheTextAndTheFixedArgumentsReachTheToolUnchanged) {
    install("xclip", 0);
    ScopedEnv display{{"WAYLAND_DISPLAY", std::nullopt}};
    // Quotes, backticks and $( ) would be changed or run if the text ever passed through a shell;
    // the arguments checked below show that it travels by the input alone.
    const std::string text = "Ünïcödé line\nsecond; $(rm -rf x) `id` \"quoted\"\n\t";
    EXPECT_TRUE(copy_to_clipboard(text));
    EXPECT_EQ(received("xclip"), text);
    EXPECT_EQ(received("xclip", ".args"), "-selection clipboard -in\n");

    // With xclip gone and no Wayland display, the copy falls through to wl-copy, which shows that
    // tool's arguments.
    std::filesystem::remove(tools.path() / "xclip");
    install("wl-copy", 0);
    EXPECT_TRUE(copy_to_clipboard(""));
    EXPECT_EQ(received("wl-copy"), "") << "an empty text closes the input at once";
    EXPECT_EQ(received("wl-copy", ".args"), "--type text/plain\n");
}

TEST_F(ClipboardTools, ALargeTextIsWrittenWhole) {
    install("xclip", 0);
    ScopedEnv display{{"WAYLAND_DISPLAY", std::nullopt}};
    // 3 << 20 is 3,145,728 bytes, so the writer has to carry on as the tool drains the pipe. The
    // different last character shows that the very end arrived.
    std::string text(3 << 20, 'x');  // far more than a pipe holds
    text.back() = '!';
    EXPECT_TRUE(copy_to_clipboard(text));
    EXPECT_EQ(received("xclip"), text);
}

TEST_F(ClipboardTools, AToolThatHangsIsStoppedAtTheTimeLimit) {
    install_hanging("xclip");
    install("wl-copy", 0);
    ScopedEnv display{{"WAYLAND_DISPLAY", std::nullopt}};
    EXPECT_TRUE(copy_to_clipboard("Buy milk", 300ms)) << "the other tool took it";
    EXPECT_EQ(received("wl-copy"), "Buy milk");
    // Run directly, the hanging tool has no other to fall back on, so its own failure is what
    // comes back.
    EXPECT_FALSE(kuv::gtk::run_clipboard_tool("xclip", {}, "x", 300ms));
}

TEST_F(ClipboardTools, AToolThatEndsWithoutReadingFailsWithoutHarm) {
    const auto path = tools.path() / "xclip";
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    // The pipe breaks while the text is written; the process goes on.
    const bool copied = kuv::gtk::run_clipboard_tool("xclip", {}, std::string(1 << 20, 'x'), 2s);
    // The exit status 0 is not enough, as the text was not taken. The size matters: a short text
    // would fit into the pipe and could be written without anyone reading it, while 1 << 20 bytes,
    // or 1,048,576, cannot.
    EXPECT_FALSE(copied);
}

} // namespace
