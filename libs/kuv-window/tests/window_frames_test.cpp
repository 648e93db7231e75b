/*
 * Checks how window sizes are kept in a text file, one tab-separated line for each key, and read
 * back. Saving drops the key's readable lines and appends a new one, leaving damaged lines as they
 * were; restoring takes the first readable line of the key. The fixture points the data directory
 * at a temporary one, so the tests work on a real file of their own.
 */
#include <kuv/base/log.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/window/window_frames.hpp>

#include <kuv/testing/file_bytes.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace kuv::frames {
namespace {

using kuv::testing::ScopedEnv;
using kuv::testing::TempDir;

class WindowFrames : public ::testing::Test {
protected:
    std::filesystem::path file() const { return dir.path() / "config" / std::string(kFileName); }
    std::string contents() const { return kuv::testing::file_bytes(file()); }
    // Binary mode keeps line endings exactly as given. The stream is a temporary, so the file is
    // closed by the end of the statement and can be read at once.
    void write(std::string_view text) const {
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << text;
    }

    // Must be declared before env, whose initializer reads its path; it is also destroyed after
    // env for the same reason.
    TempDir dir;
    ScopedEnv env{{"KUV_DATA_DIR", dir.path().string()}, {"KUV_CACHE_DIR", std::nullopt}};
};

TEST_F(WindowFrames, FirstSaveWritesOneLineAndCreatesAPrivateDirectory) {
    save("main", {1220, 800, false});
    // The fields are the key, two zeros, the width, the height and the maximized flag.
    EXPECT_EQ(contents(), "main\t0\t0\t1220\t800\t0\n");
    struct stat info{};
    ASSERT_EQ(::stat(file().parent_path().c_str(), &info), 0);
    // The mask leaves the permission bits only; 0700 gives the owner alone access to the
    // directory.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(restore("main"), (RememberedFrame{1220, 800, false}));
    EXPECT_EQ(restore("other"), std::nullopt);
}

TEST_F(WindowFrames, SavingAKeyAgainMovesItsLineToTheEnd) {
    write("a\t0\t0\t10\t10\t0\nb\t0\t0\t20\t20\t1\nc\t0\t0\t30\t30\t0\n");
    save("a", {10.5, 99, true});
    // The other lines keep their order, and the rewritten one shows a fractional width and the
    // flag as 1.
    EXPECT_EQ(contents(), "b\t0\t0\t20\t20\t1\nc\t0\t0\t30\t30\t0\na\t0\t0\t10.5\t99\t1\n");
}

TEST_F(WindowFrames, DamagedLinesAreSkippedOnRestoreAndKeptOnSave) {
    const std::string damaged =
        "w\t0\t0\t0\t10\t0\n"         // zero width
        "w\t0\t0\t10\t-1\t0\n"        // negative height
        "w\t0\t0\tnan\t10\t0\n"       // not a number
        "w\t0\t0\tinf\t10\t0\n"       // infinite
        "w\tx\t0\t10\t10\t0\n"        // bad number
        "w\t0\t0\t 10\t10\t0\n"       // blank before a number
        "w\t0\t0\t10\t10\n"           // five fields
        "no tabs at all\n"
        "\n";
    write(damaged);
    EXPECT_EQ(restore("w"), std::nullopt);
    // None of the damaged lines counts as the key's own, so saving appends a line and replaces
    // nothing.
    save("w", {300, 200, false});
    EXPECT_EQ(contents(), damaged + "w\t0\t0\t300\t200\t0\n");
}

TEST_F(WindowFrames, ParsesTheTableOfLines) {
    struct Case {
        std::string_view line;
        std::optional<RememberedFrame> frame;
    };
    // The second and third fields must be there but are not returned. Only a flag of exactly 1
    // means maximized, a seventh field is ignored, and 1e999 is refused because it overflows a
    // double.
    const Case cases[] = {
        {"k\t1\t2\t3\t4\t1", RememberedFrame{3, 4, true}},
        {"k\t1\t2\t3\t4\ttrue", RememberedFrame{3, 4, false}},
        {"k\t1\t2\t3\t4\t2", RememberedFrame{3, 4, false}},
        {"k\t1\t2\t3\t4\t", RememberedFrame{3, 4, false}},
        {"k\t1\t2\t3\t4\t1\textra", RememberedFrame{3, 4, true}},
        {"k\t-1e3\t+2\t3.5e2\t.5\t0", RememberedFrame{350, 0.5, false}},
        {"k\t1\t2\t3\t4", std::nullopt},
        {"k\t1\t2\t++3\t4\t0", std::nullopt},
        {"k\t1\t2\t3px\t4\t0", std::nullopt},
        {"k\t1\t2\t1e999\t4\t0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto parsed = parse_line(c.line);
        // Also makes the dereference of the expected frame below valid, since both sides then hold
        // a value.
        ASSERT_EQ(parsed.has_value(), c.frame.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->first, "k");
            EXPECT_EQ(parsed->second, *c.frame);
        }
    }
}

TEST_F(WindowFrames, ReadsWindowsLineEndingsAndWritesPlainOnes) {
    write("a\t0\t0\t10\t10\t1\r\nb\t0\t0\t20\t20\t0\r\n");
    EXPECT_EQ(load_lines(), (std::vector<std::string>{"a\t0\t0\t10\t10\t1", "b\t0\t0\t20\t20\t0"}));
    EXPECT_EQ(restore("a"), (RememberedFrame{10, 10, true}));
    save("b", {21, 21, false});
    // A save writes the whole file anew, so the untouched first line loses its carriage return
    // too.
    EXPECT_EQ(contents(), "a\t0\t0\t10\t10\t1\nb\t0\t0\t21\t21\t0\n");
}

TEST_F(WindowFrames, DuplicateKeysRestoreTheUpperLineAndASaveRemovesBoth) {
    // The last line has no newline at its end and still counts as a line of its own.
    write("k\t0\t0\t1\t1\t0\nother\t0\t0\t5\t5\t0\nk\t0\t0\t2\t2\t0");
    EXPECT_EQ(restore("k"), (RememberedFrame{1, 1, false}));
    save("k", {3, 3, false});
    EXPECT_EQ(contents(), "other\t0\t0\t5\t5\t0\nk\t0\t0\t3\t3\t0\n");
}

TEST_F(WindowFrames, AKeyThatCannotBeOneFieldIsNotSaved) {
    // A tab or a newline in the key would split its line into other fields or lines, so no file is
    // even created.
    for (const std::string_view key : {"a\tb", "a\nb"}) {
        SCOPED_TRACE(key);
        save(key, {10, 10, false});
        save(key, {10, 10, false});
        EXPECT_FALSE(std::filesystem::exists(file()));
    }
}

// One byte that is not UTF-8 damages its own line only: the other windows'
// sizes still restore, and the next save keeps every line it does not replace.
TEST_F(WindowFrames, ALineThatIsNotTextIsSkippedOnRestoreAndKeptOnSave) {
    const std::string before = "k\t0\t0\t1\t1\t0\n"
                               "\xff\n"
                               "bad\t0\t0\t2\xC3\t2\t0\n"
                               "\xC3\x28\t0\t0\t5\t5\t0\n"
                               "other\t0\t0\t3\t3\t1\n";
    write(before);
    // Loading keeps all five lines, damaged ones included; it is restoring that passes over them.
    EXPECT_EQ(load_lines().size(), 5u);
    EXPECT_EQ(restore("k"), (RememberedFrame{1, 1, false}));
    EXPECT_EQ(restore("other"), (RememberedFrame{3, 3, true}));
    EXPECT_EQ(restore("bad"), std::nullopt);
    // Even a key with exactly the same bytes does not match, because the line itself is not valid
    // text.
    EXPECT_EQ(restore("\xC3\x28"), std::nullopt);
    save("main", {640, 480, false});
    EXPECT_EQ(contents(), before + "main\t0\t0\t640\t480\t0\n");
    save("k", {7, 7, false});
    // Cutting from the 0xFF byte drops just the first line, the old one for this key. Its
    // replacement comes after the line saved in between.
    EXPECT_EQ(contents(), before.substr(before.find('\xff')) + "main\t0\t0\t640\t480\t0\nk\t0\t0\t7\t7\t0\n");
}

TEST_F(WindowFrames, AnUnwritableFileIsReportedAtDebugLevel) {
    std::filesystem::create_directories(file());  // a directory where the file should be
    const auto threshold = log::threshold();
    log::set_threshold(log::Level::Debug);
    log::Capture capture;
    save("k", {1, 1, false});
    // The threshold is put back before the assertions, so a failed one cannot leave it at Debug
    // for later tests.
    log::set_threshold(threshold);
    const auto messages = capture.messages("kuv_core::frames");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("remembered window frame not saved: ")) << messages[0];
}

// The digits are the fewest that give the same double back, and an exponent is never used: 1e21 is
// written out with its 21 zeros. Negative zero keeps its sign.
TEST(WindowFrameNumbers, AreWrittenInShortestPlainDecimal) {
    EXPECT_EQ(format_number(1220), "1220");
    EXPECT_EQ(format_number(10.5), "10.5");
    EXPECT_EQ(format_number(-0.0), "-0");
    EXPECT_EQ(format_number(0.1), "0.1");
    EXPECT_EQ(format_number(1e21), "1000000000000000000000");
    EXPECT_EQ(format_number(1.5e-7), "0.00000015");
}

} // namespace
} // namespace kuv::frames
