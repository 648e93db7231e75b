/*
 * Checks the log from line format to output: how a line is laid out and escaped, how KUV_LOG sets
 * the threshold, which records pass it, when colour is allowed, and what reaches standard error.
 * The threshold is shared by the whole process, so each test that changes it first takes a guard
 * that restores it. Records are observed either through a Capture or by redirecting standard error
 * to a file.
 */
#include <kuv/base/cleanup.hpp>
#include <kuv/base/log.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

using kuv::log::Level;

// Restores the process threshold after a test changes it.
auto restore_threshold_at_exit() {
    // The capture reads the threshold when the guard is made, so the guard has to be taken before
    // the test sets its own level.
    return kuv::Cleanup([saved = kuv::log::threshold()] { kuv::log::set_threshold(saved); });
}

// The level name is padded to five characters and followed by one space, which lines up the
// targets: INFO and WARN get two spaces, ERROR gets one.
TEST(LogFormat, LevelFieldIsFiveCharactersWide) {
    EXPECT_EQ(kuv::log::format_line(Level::Info, "kuv_core::lifecycle", "hello"), "INFO  kuv_core::lifecycle: hello");
    EXPECT_EQ(kuv::log::format_line(Level::Warn, "t", "m"), "WARN  t: m");
    EXPECT_EQ(kuv::log::format_line(Level::Error, "t", "m"), "ERROR t: m");
    EXPECT_EQ(kuv::log::format_line(Level::Debug, "t", "m"), "DEBUG t: m");
    EXPECT_EQ(kuv::log::format_line(Level::Trace, "t", "m"), "TRACE t: m");
}

// A message carrying outside text (a link from the desktop, a server's
// answer) stays one line and sends the terminal no command.
TEST(LogFormat, ControlCharactersOfTheMessageAreEscaped) {
    struct Case { const char* name; std::string message; std::string shown; };
    // Line breaks and tabs get their short escapes, other control characters their code point in
    // hex, and bytes outside UTF-8 a form such as \xff. A backslash already in the text is left
    // alone, so the result cannot always be turned back into the message.
    const Case cases[] = {
        {"line breaks and tab", "a\nWARN  forged: b\r\tc", "a\\nWARN  forged: b\\r\\tc"},
        {"terminal escape", "x\x1b[2J\x07y", "x\\u{1b}[2J\\u{7}y"},
        {"delete and C1 introducer", "\x7f\u009b31m", "\\u{7f}\\u{9b}31m"},
        {"byte that is not UTF-8", "bad\xff\x9b", "bad\\xff\\x9b"},
        {"printable text unchanged", "caf\u00e9 \u2014 /inbox?x=1\\y", "caf\u00e9 \u2014 /inbox?x=1\\y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kuv::log::format_line(Level::Warn, "kuv_core::nav", c.message), "WARN  kuv_core::nav: " + c.shown);
    }
}

TEST(LogThreshold, KuvLogChoosesTheLevel) {
    auto restore_threshold = restore_threshold_at_exit();
    struct Case { std::optional<std::string> value; Level expected; };
    const Case cases[] = {
        {"DEBUG", Level::Debug}, {"debug", Level::Debug}, {"TrAcE", Level::Trace},
        {"off", Level::Off}, {"error", Level::Error}, {"warn", Level::Warn},
        // Not one of the six words: the default applies.
        {"warning", Level::Info}, {"", Level::Info}, {" info", Level::Info},
        {"kuv_core=debug", Level::Info}, {std::nullopt, Level::Info},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("<unset>"));
        kuv::log::set_threshold(Level::Info);  // an earlier valid choice is kept on a bad value
        // Set before init_logger, which reads the variable, and restored at the end of each round.
        kuv::testing::ScopedEnv env{{"KUV_LOG", c.value}};
        kuv::log::init_logger();
        EXPECT_EQ(kuv::log::threshold(), c.expected);
    }
}

TEST(LogThreshold, InvalidValueKeepsAnEarlierChoice) {
    auto restore_threshold = restore_threshold_at_exit();
    // Trace differs from the default Info, so a fallback to the default would show.
    kuv::log::set_threshold(Level::Trace);
    kuv::testing::ScopedEnv env{{"KUV_LOG", "verbose"}};
    kuv::log::init_logger();
    EXPECT_EQ(kuv::log::threshold(), Level::Trace);
}

TEST(LogThreshold, RecordsAboveTheThresholdAreDropped) {
    auto restore_threshold = restore_threshold_at_exit();
    kuv::log::set_threshold(Level::Warn);
    kuv::log::Capture capture;
    kuv::log::error("t", "e");
    kuv::log::warn("t", "w");
    kuv::log::info("t", "i");
    kuv::log::debug("t", "d");
    // Records equal to the threshold pass; those less severe do not.
    EXPECT_EQ(capture.messages("t"), (std::vector<std::string>{"e", "w"}));

    kuv::log::set_threshold(Level::Off);
    kuv::log::error("t", "nothing");
    // Off silences even errors, so the count stays at the two from before.
    EXPECT_EQ(capture.messages("t").size(), 2u);
}

// An argument that counts how often it is formatted. The count sits behind a pointer because the
// formatter receives the value as const.
struct CountsFormatting {
    int* count;
};

} // namespace

// A specialization has to be declared in a namespace enclosing fmt, so the unnamed namespace is
// closed before it and reopened after.
template <>
struct fmt::formatter<CountsFormatting> : fmt::formatter<std::string_view> {
    auto format(const CountsFormatting& value, fmt::format_context& ctx) const {
        ++*value.count;
        return fmt::formatter<std::string_view>::format("x", ctx);
    }
};

namespace {

TEST(LogThreshold, MessageIsNotBuiltWhenItsLevelIsOff) {
    auto restore_threshold = restore_threshold_at_exit();
    kuv::log::set_threshold(Level::Info);
    kuv::log::Capture capture;
    int count = 0;
    kuv::log::debug("t", "{}", CountsFormatting{&count});
    // The level is tested before the arguments are formatted, so a dropped record costs no
    // formatting.
    EXPECT_EQ(count, 0);
    kuv::log::info("t", "{}", CountsFormatting{&count});
    EXPECT_EQ(count, 1);
}

TEST(LogColour, TerminalConventionsDecide) {
    using Env = std::map<std::string, std::string>;
    struct Case { const char* name; Env env; bool terminal; bool expected; };
    // A non-empty NO_COLOR decides first, then a non-empty CLICOLOR_FORCE, which also colours
    // files. The rest matter only on a terminal: CLICOLOR set to 0 or 1 outweighs TERM, and CI
    // counts even when empty.
    const Case cases[] = {
        {"nothing set, file", {}, false, false},
        {"nothing set, terminal", {}, true, false},
        {"TERM on a terminal", {{"TERM", "xterm"}}, true, true},
        {"TERM dumb", {{"TERM", "dumb"}}, true, false},
        {"TERM but not a terminal", {{"TERM", "xterm"}}, false, false},
        {"NO_COLOR wins over force", {{"NO_COLOR", "1"}, {"CLICOLOR_FORCE", "1"}}, true, false},
        {"empty NO_COLOR ignored", {{"NO_COLOR", ""}, {"TERM", "xterm"}}, true, true},
        {"CLICOLOR_FORCE in a file", {{"CLICOLOR_FORCE", "1"}}, false, true},
        {"empty CLICOLOR_FORCE ignored", {{"CLICOLOR_FORCE", ""}}, false, false},
        {"CLICOLOR 0 on a terminal", {{"CLICOLOR", "0"}, {"TERM", "xterm"}}, true, false},
        {"CLICOLOR on a dumb terminal", {{"CLICOLOR", "1"}, {"TERM", "dumb"}}, true, true},
        {"CI on a terminal", {{"CI", ""}}, true, true},
        {"CI in a file", {{"CI", "true"}}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing the case by reference is enough, as the reader is used only within this round.
        kuv::env::Reader reader = [&](const std::string& name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(kuv::log::colour_allowed(reader, c.terminal), c.expected);
    }
}

// Runs `body` with standard error redirected to a file and returns what was written.
template <class F>
std::string stderr_of(F body) {
    kuv::testing::TempDir dir;
    auto path = dir.path() / "stderr";
    // Flushed before the switch, so text buffered earlier goes to the old target and not into the
    // file.
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    FILE* file = std::fopen(path.c_str(), "w");
    // Replaces the descriptor itself, which catches output through the stream and direct writes
    // alike.
    dup2(fileno(file), STDERR_FILENO);
    body();
    // Flushed again while the descriptor still points at the file; later, the text would end up on
    // the real standard error.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(file);
    std::ifstream in(path);
    std::stringstream text;
    // The file is read only after it has been closed.
    text << in.rdbuf();
    return text.str();
}

TEST(LogOutput, WritesPlainOrColouredLinesToStandardError) {
    auto restore_threshold = restore_threshold_at_exit();
    // Clears the colour variables, so a CI machine or a user's shell cannot change the expected
    // lines.
    kuv::testing::ScopedEnv env{{"KUV_LOG", "info"}, {"NO_COLOR", std::nullopt}, {"CLICOLOR_FORCE", std::nullopt},
                                {"CLICOLOR", std::nullopt}, {"CI", std::nullopt}};
    kuv::log::init_logger();

    EXPECT_EQ(stderr_of([] { kuv::log::warn("kuv_core::frames", "saved {} frames", 2); }),
              "WARN  kuv_core::frames: saved 2 frames\n");

    // init_logger is not called again: the colour choice follows the environment as it is when a
    // record is written.
    env.set("CLICOLOR_FORCE", "1");
    // Only the level word is coloured: the red sequence before it, the reset right after.
    EXPECT_EQ(stderr_of([] { kuv::log::error("t", "m"); }), "\x1b[31mERROR\x1b[0m t: m\n");

    // CLICOLOR_FORCE is still set, so this also shows NO_COLOR winning in real output.
    env.set("NO_COLOR", "1");
    EXPECT_EQ(stderr_of([] { kuv::log::info("t", "m"); }), "INFO  t: m\n");
}

} // namespace
