// The planner program as a user starts it: the real executable on the
// virtual display, with its own home, directories and session bus. The tests
// look at its windows from outside (through X11) and quit it the way the
// desktop does (its "quit" action over the bus, or the window's close).
#include "support/program_process.hpp"

#include <kuv/persistence/testing/damaged_pages.hpp>
#include <kuv/platform-linux/testing/test_bus.hpp>
#include <kuv/script/testing/driver.hpp>
#include <kuv/testing/child_process.hpp>
#include <kuv/testing/file_bytes.hpp>
#include <kuv/testing/loopback_port.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/testing/x11_display.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kuv::gtk::testing::X11Window;
using kuv::testing::ChildProcess;
using ostrel::testing::kWaitLimit;
using ostrel::testing::Program;
using kuv::script::Json;

constexpr const char* kExitReport = "INFO  kuv_core::lifecycle: Clean exit for Ostrel v1.0.2";

class ProgramTest : public ::testing::Test {
protected:
    // Starts the program with the extra variables, waits for its one window,
    // quits it and hands back its exit status and output.
    auto run_once(std::vector<std::string> extra_env) {
        Program program(bus, std::move(extra_env));
        EXPECT_EQ(program.await_windows(display).size(), 1u);
        program.quit(bus);
        return program.finish();
    }

    kuv::dbus::testing::TestBus bus;
    kuv::gtk::testing::X11Display display;
};

TEST_F(ProgramTest, OpensOneWindowTitledFromTheCatalogAndReportsOnQuit) {
    Program program(bus);
    const auto windows = program.await_windows(display);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, "Ostrel");
    EXPECT_EQ(windows[0].width, 1220);
    EXPECT_EQ(windows[0].height, 800);

    program.quit(bus);
    const auto [status, output] = program.finish();
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(kExitReport), std::string::npos) << output;
    EXPECT_EQ(output.find("WARN"), std::string::npos) << output;
}

TEST_F(ProgramTest, TheWindowVariableSetsTheWindowSize) {
    Program program(bus, {"KUV_WINDOW=900x600"});
    const auto windows = program.await_windows(display);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].width, 900);
    EXPECT_EQ(windows[0].height, 600);
    program.quit(bus);
    EXPECT_EQ(program.finish().first, 0);
}

TEST_F(ProgramTest, AnIdentifierGlibRefusesFallsBackToTheDefaultWithAWarning) {
    const auto [status, output] = run_once({"KUV_APP_ID=not an id!"});
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("WARN  kuv_toolkit_gtk: KUV_APP_ID not an id! is not a valid application id; using "
                          "dev.tamberly.kuv.app instead"),
              std::string::npos)
        << output;
}

// A link handed in from outside is outside text: logged, it stays on one
// line and sends the terminal no command.
TEST_F(ProgramTest, AnUnmatchedLaunchLinkIsLoggedOnOneEscapedLine) {
    const auto [status, output] = run_once({"KUV_OPEN_URL=ostrel://nowhere\nERROR forged: \x1b[2Jgone"});
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("nowhere\\nERROR forged: \\u{1b}[2Jgone"), std::string::npos) << output;
    EXPECT_EQ(output.find("\nERROR forged"), std::string::npos) << output;
    EXPECT_EQ(output.find("\x1b[2J"), std::string::npos) << output;
}

TEST_F(ProgramTest, AnAcceptedIdentifierNamesTheApplicationOnTheBus) {
    Program program(bus, {"KUV_APP_ID=org.example.Planner"});
    ASSERT_EQ(program.await_windows(display).size(), 1u);
    program.quit(bus, "/org/example/Planner", "org.example.Planner");
    const auto [status, output] = program.finish();
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(kExitReport), std::string::npos) << output;
}

TEST_F(ProgramTest, ASecondLaunchActivatesTheFirstWithoutASecondWindow) {
    Program first(bus);
    ASSERT_EQ(first.await_windows(display).size(), 1u);
    Program second(bus);
    EXPECT_EQ(second.finish().first, 0);
    // The activation the second launch sent has been handled by now.
    first.settle(bus);
    EXPECT_EQ(first.await_windows(display).size(), 1u);
    first.quit(bus);
    EXPECT_EQ(first.finish().first, 0);
}

TEST_F(ProgramTest, ClosingTheWindowQuitsWithTheExitReport) {
    Program program(bus);
    const auto windows = program.await_windows(display);
    ASSERT_EQ(windows.size(), 1u);
    display.request_close(windows[0].id);
    const auto [status, output] = program.finish();
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(kExitReport), std::string::npos) << output;
}

// A session's end (SIGTERM) and Ctrl+C in a terminal (SIGINT) quit the way
// the window's close does: the exit report is written and the status is 0.
TEST_F(ProgramTest, TerminationSignalsQuitWithTheExitReport) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        Program program(bus);
        ASSERT_EQ(program.await_windows(display).size(), 1u);
        ASSERT_EQ(::kill(program.pid(), signal), 0);
        const auto [status, output] = program.finish();
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find(kExitReport), std::string::npos) << output;
    }
}

// A virtual display of its own, so no other test's window covers the one looked at.
class PrivateDisplay {
public:
    PrivateDisplay()
        : m_server(ChildProcess::start({"Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"})) {
        const auto number = m_server.read_line(kWaitLimit);
        if (!number || number->empty()) throw std::runtime_error("Xvfb printed no display number");
        m_name = ":" + *number;
    }
    const std::string& name() const { return m_name; }

private:
    ChildProcess m_server;
    std::string m_name;
};

// What a user sees: the light libadwaita window with its header bar above the planner, on a screen that is
// black elsewhere.
TEST_F(ProgramTest, TheWindowShowsAHeaderBarAboveTheContentArea) {
    PrivateDisplay screen;
    kuv::gtk::testing::X11Display own_display(screen.name());
    Program program(bus, {"KUV_WINDOW=400x300", "DISPLAY=" + screen.name()});
    ASSERT_EQ(program.await_windows(own_display).size(), 1u);
    kuv::testing::TempDir directory;
    const auto png = directory.path() / "screen.png";
    GdkPixbuf* shot = nullptr;
    auto brightness = [&](int x, int y) {
        const guchar* at =
            gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) + x * gdk_pixbuf_get_n_channels(shot);
        return (at[0] + at[1] + at[2]) / 3;
    };
    // The first frame comes when it comes: a loaded machine draws late.
    for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;;) {
        ASSERT_TRUE(own_display.save_screenshot(png));
        GError* error = nullptr;
        if (shot) g_object_unref(shot);
        shot = gdk_pixbuf_new_from_file(png.c_str(), &error);
        ASSERT_NE(shot, nullptr) << (error ? error->message : "");
        if (brightness(20, 380) > 200 || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(100ms);
    }
    // Without a window manager the window sits at the top left corner of the screen.
    // The bottom left of the content is the item list; the top edge of the bar is clear of its search field.
    EXPECT_GT(brightness(20, 380), 200) << "content area";
    EXPECT_GT(brightness(200, 4), 150) << "header bar";
    EXPECT_LT(brightness(200, 4), brightness(20, 380)) << "the header bar is darker than the content";
    EXPECT_LT(brightness(500, 150), 30) << "outside the window";
    EXPECT_LT(brightness(200, 470), 30) << "below the window (at least the planner's minimum height)";
    g_object_unref(shot);
    program.quit(bus);
    EXPECT_EQ(program.finish().first, 0);
}

TEST_F(ProgramTest, AnAutomationDriverReachesTheRunningWindowWithItsToken) {
    const kuv::testing::ReservedLoopbackPort reserved;
    const int port = reserved.port();
    Program program(bus, {"KUVSCRIPT_PORT=" + std::to_string(port), "KUVSCRIPT_TOKEN=t0ken"});
    ASSERT_EQ(program.await_windows(display).size(), 1u);
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    ASSERT_TRUE(driver.connected());

    EXPECT_EQ(driver.ask({{"op", "wait_idle"}}, "t0ken")["ok"], true);
    EXPECT_EQ(driver.ask({{"op", "wait_idle"}}, "other")["error"], "bad token");
    const auto mounted = driver.ask({{"op", "id_mounted"}}, "t0ken");
    EXPECT_EQ(mounted["ok"], true) << mounted;
    EXPECT_TRUE(mounted["data"].is_array()) << mounted;
    const auto usage = driver.ask({{"op", "memory_usage"}}, "t0ken");
    EXPECT_GT(usage["data"]["bytes"].get<std::uint64_t>(), 1'000'000u) << usage;

    program.quit(bus);
    EXPECT_EQ(program.finish().first, 0);
}


// A screen of the tests' own at the size the planner's screenshots use.
class PlannerScreen {
public:
    PlannerScreen()
        : m_server(ChildProcess::start({"Xvfb", "-displayfd", "1", "-screen", "0", "1400x900x24", "-nolisten", "tcp"})) {
        const auto number = m_server.read_line(kWaitLimit);
        if (!number || number->empty()) throw std::runtime_error("Xvfb printed no display number");
        m_name = ":" + *number;
    }
    const std::string& name() const { return m_name; }

    // The first point of the screen, scanning rows top-down, where `band`
    // pixels one below the other pass `wanted` (so a line one pixel high is
    // not taken for a control); none when none appeared in time (frames come
    // late on a loaded machine).
    template <class Wanted>
    std::optional<std::pair<int, int>> find_pixel(const kuv::gtk::testing::X11Display& display, int x_from, int x_to,
                                                  int y_from, int y_to, int band, Wanted wanted) const {
        for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(100ms))
            if (auto found = find_pixel_once(display, x_from, x_to, y_from, y_to, band, wanted)) return found;
        return std::nullopt;
    }

private:
    template <class Wanted>
    std::optional<std::pair<int, int>> find_pixel_once(const kuv::gtk::testing::X11Display& display, int x_from,
                                                       int x_to, int y_from, int y_to, int band, Wanted wanted) const {
        kuv::testing::TempDir directory;
        const auto png = directory.path() / "screen.png";
        if (!display.save_screenshot(png)) return std::nullopt;
        GdkPixbuf* shot = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
        if (!shot) return std::nullopt;
        std::optional<std::pair<int, int>> found;
        for (int y = y_from; y < y_to && !found; ++y)
            for (int x = x_from; x < x_to && !found; ++x) {
                bool all = true;
                for (int below = 0; below < band && all; ++below) {
                    const guchar* at = gdk_pixbuf_get_pixels(shot) + (y + below) * gdk_pixbuf_get_rowstride(shot) +
                                       x * gdk_pixbuf_get_n_channels(shot);
                    all = wanted(at[0], at[1], at[2]);
                }
                if (all) found = std::pair(x, y);
            }
        g_object_unref(shot);
        return found;
    }

    ChildProcess m_server;
    std::string m_name;
};

constexpr const char* kToken = "t0ken";

bool is_mounted(kuv::script::testing::ScriptDriver& driver, const std::string& id) {
    const auto mounted = driver.ask({{"op", "id_mounted"}}, kToken);
    if (!mounted["data"].is_array()) return false;
    for (const auto& each : mounted["data"]) {
        const auto& shown = each.get_ref<const std::string&>();
        // A keyed identifier is listed with its key.
        if (shown == id || shown.starts_with(id + ":")) return true;
    }
    return false;
}

// Whether the element identifier is mounted (keyed ones by their base
// name), or with `mounted` false gone, within the time a loaded machine needs.
bool await_mounted(kuv::script::testing::ScriptDriver& driver, const std::string& id, bool mounted = true) {
    for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(100ms))
        if (is_mounted(driver, id) == mounted) return true;
    return false;
}

std::filesystem::path planner_database(const std::filesystem::path& home) {
    return home / "data" / "dev.tamberly.kuv.app" / "ostrel-v1.sqlite";
}

// The documents of the planner database, one JSON text a line, read by the sqlite3 shell.
std::string stored_documents(const std::filesystem::path& database) {
    const auto answer = ChildProcess::run(
        {"sqlite3", database.string(), "SELECT json FROM planner_document"},
        {.env = {}, .stdin_text = std::nullopt}, kWaitLimit);
    EXPECT_EQ(answer.status, 0) << answer.output;
    return answer.output;
}

class PlannerProgramTest : public ProgramTest {
protected:
    PlannerScreen screen;
    kuv::gtk::testing::X11Display own_display{screen.name()};
    kuv::testing::TempDir home;
    kuv::testing::ReservedLoopbackPort reserved;
    int port = reserved.port();

    Program start(std::vector<std::string> arguments = {}) {
        return Program(bus, home.path(),
                       {"DISPLAY=" + screen.name(), "KUVSCRIPT_PORT=" + std::to_string(port),
                        std::string("KUVSCRIPT_TOKEN=") + kToken},
                       std::move(arguments));
    }

    // The program's one window once it shows quick capture; none when it
    // did not come up in time.
    std::optional<X11Window> await_planner(Program& program, kuv::script::testing::ScriptDriver& driver) {
        const auto windows = program.await_windows(own_display);
        if (windows.size() != 1 || !await_mounted(driver, "quick_capture")) return std::nullopt;
        return windows[0];
    }

    // Gives that window the keyboard; false when it did not come up in time.
    bool focus_planner(Program& program, kuv::script::testing::ScriptDriver& driver,
                       const kuv::gtk::testing::X11Input& input) {
        const auto window = await_planner(program, driver);
        if (window) input.focus(window->id);
        return window.has_value();
    }

    // The stored documents once they satisfy `done`, or as last read when
    // they did not within the time a loaded machine needs.
    template <class Done>
    std::string await_stored(Done done) {
        std::string stored;
        for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
             std::chrono::steady_clock::now() < deadline && !done(stored); std::this_thread::sleep_for(100ms))
            stored = stored_documents(planner_database(home.path()));
        return stored;
    }
};

// The road of one request: a title typed into quick capture and Enter
// pressed, through the X server and GTK, becomes a row and a stored
// document that the next start of the program shows again.
TEST_F(PlannerProgramTest, ACapturedTaskIsListedStoredAndListedAgainAfterARestart) {
    {
        Program program = start();
        const auto windows = program.await_windows(own_display);
        ASSERT_EQ(windows.size(), 1u);
        kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
        ASSERT_TRUE(await_mounted(driver, "quick_capture"));

        // The capture field is the light grey band across the item column below the banner.
        const auto field = screen.find_pixel(own_display, 450, 451, 60, 400, 20, [](int r, int g, int b) {
            return r > 210 && r < 240 && r == g && g == b;
        });
        ASSERT_TRUE(field) << "no capture field on the screen";
        kuv::gtk::testing::X11Input input(screen.name());
        input.focus(windows[0].id);
        input.click(windows[0].id, field->first, field->second + 10);
        for (const char* key : {"b", "u", "y", "space", "m", "i", "l", "k", "Return"}) input.press_keys({key});

        ASSERT_TRUE(await_mounted(driver, "row_done")) << stored_documents(planner_database(home.path()));
        EXPECT_TRUE(await_mounted(driver, "item_title")) << "the editor opens on the new item";
        program.quit(bus);
        EXPECT_EQ(program.finish().first, 0);
    }
    const std::string stored = stored_documents(planner_database(home.path()));
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 1) << stored;
    EXPECT_NE(stored.find("\"title\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"buy milk\""), std::string::npos) << stored;

    Program again = start();
    ASSERT_EQ(again.await_windows(own_display).size(), 1u);
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    EXPECT_TRUE(await_mounted(driver, "row_done"));
    again.quit(bus);
    EXPECT_EQ(again.finish().first, 0);
}

// A database that cannot be opened shows the storage message and Retry;
// once the file can be opened, Retry shows the planner without a restart.
TEST_F(PlannerProgramTest, RetryOpensThePlannerOnceTheDatabaseCanBeOpened) {
    // A directory where the database file belongs cannot be opened as one.
    const auto database = planner_database(home.path());
    std::filesystem::create_directories(database);
    Program program = start();
    const auto windows = program.await_windows(own_display);
    ASSERT_EQ(windows.size(), 1u);
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    ASSERT_TRUE(await_mounted(driver, "retry_storage"));
    EXPECT_FALSE(is_mounted(driver, "quick_capture"));

    std::filesystem::remove(database);
    // Retry is the one control below the message: the first band taller
    // than a line of text that differs from the window's background.
    const auto retry = screen.find_pixel(own_display, 40, 41, 80, 400, 20, [](int r, int g, int b) {
        const int brightness = (r + g + b) / 3;
        return brightness > 100 && brightness < 240;
    });
    ASSERT_TRUE(retry) << "no Retry button on the screen";
    kuv::gtk::testing::X11Input input(screen.name());
    input.focus(windows[0].id);
    input.click(windows[0].id, retry->first, retry->second + 10);

    EXPECT_TRUE(await_mounted(driver, "quick_capture"));
    EXPECT_FALSE(is_mounted(driver, "retry_storage"));
    EXPECT_TRUE(std::filesystem::is_regular_file(database));
    program.quit(bus);
    EXPECT_EQ(program.finish().first, 0);
}

// A database SQLite finds damaged is not opened: the window says so and
// names the file, and nothing in the data folder is written, the database
// least of all.
TEST_F(PlannerProgramTest, ADamagedDatabaseIsNotOpenedAndTheWindowNamesIt) {
    const auto database = planner_database(home.path());
    {
        Program program = start();
        kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
        ASSERT_TRUE(await_mounted(driver, "quick_capture"));
        program.quit(bus);
        ASSERT_EQ(program.finish().first, 0);
    }
    // Enough items for the documents to fill several pages.
    const auto filled = ChildProcess::run(
        {"sqlite3", database.string(),
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) INSERT INTO planner_document "
         "SELECT printf('%032x', i), printf('{\"kind\":\"task\",\"title\":\"Errand %d %.60c\"}', i, 'x') FROM n"},
        {.env = {}, .stdin_text = std::nullopt}, kWaitLimit);
    ASSERT_EQ(filled.status, 0) << filled.output;
    const auto pages = kuv::persistence::testing::table_pages(database, "planner_document");
    ASSERT_GE(pages.leaves.size(), 3u);
    kuv::persistence::testing::overwrite_bytes(database, pages.offset(pages.leaves[1]), 200, '\xff');
    const auto before = kuv::testing::folder_bytes(database.parent_path());

    Program program = start();
    ASSERT_EQ(program.await_windows(own_display).size(), 1u);
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    ASSERT_TRUE(await_mounted(driver, "retry_storage"));
    EXPECT_FALSE(is_mounted(driver, "quick_capture"));
    const Json said = driver.ask({{"op", "assert_text"},
                                  {"id", "storage_message"},
                                  {"key", "storage_damaged"},
                                  {"args", {{"file", database.string()}}}},
                                 kToken);
    EXPECT_EQ(said["ok"], true) << said.dump();
    const Json retried = driver.ask({{"op", "tap"}, {"id", "retry_storage"}}, kToken);
    EXPECT_EQ(retried["ok"], true) << retried.dump();
    EXPECT_TRUE(await_mounted(driver, "retry_storage")) << "still refused";
    program.quit(bus);
    const auto [status, output] = program.finish();
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("could not be opened: Driver: " + database.string()), std::string::npos) << output;
    EXPECT_EQ(kuv::testing::folder_bytes(database.parent_path()), before);
}

// Two planners on one data folder that do not share a session bus (so the
// second cannot hand over to the first): the second says in its window that
// the planner is already open, writes nothing, and opens once the first quits.
TEST_F(PlannerProgramTest, ASecondPlannerOnTheSameFolderSaysItIsAlreadyOpen) {
    Program first = start();
    kuv::script::testing::ScriptDriver first_driver = ostrel::testing::connect_driver(port);
    ASSERT_TRUE(await_mounted(first_driver, "quick_capture"));

    kuv::dbus::testing::TestBus other_bus;
    kuv::testing::ReservedLoopbackPort other_reserved;
    Program second(other_bus, home.path(),
                   {"DISPLAY=" + screen.name(), "KUVSCRIPT_PORT=" + std::to_string(other_reserved.port()),
                    std::string("KUVSCRIPT_TOKEN=") + kToken},
                   {});
    kuv::script::testing::ScriptDriver second_driver = ostrel::testing::connect_driver(other_reserved.port());
    ASSERT_TRUE(await_mounted(second_driver, "retry_storage"));
    EXPECT_FALSE(is_mounted(second_driver, "quick_capture"));
    const Json said = second_driver.ask(
        {{"op", "assert_text"}, {"id", "storage_message"}, {"key", "storage_in_use"}}, kToken);
    EXPECT_EQ(said["ok"], true) << said.dump();
    EXPECT_TRUE(is_mounted(first_driver, "quick_capture")) << "the first planner goes on";

    first.quit(bus);
    EXPECT_EQ(first.finish().first, 0);
    const Json retried = second_driver.ask({{"op", "tap"}, {"id", "retry_storage"}}, kToken);
    EXPECT_EQ(retried["ok"], true) << retried.dump();
    EXPECT_TRUE(await_mounted(second_driver, "quick_capture"));
    second.quit(other_bus);
    EXPECT_EQ(second.finish().first, 0);
}

// The File menu's shortcuts reach the planner from anywhere in the window.
TEST_F(PlannerProgramTest, PrimaryNAndPrimaryShiftNCreateAnUntitledTaskAndNote) {
    Program program = start();
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    kuv::gtk::testing::X11Input input(screen.name());
    ASSERT_TRUE(focus_planner(program, driver, input));
    input.press_keys({"Control_L", "n"});
    ASSERT_TRUE(await_mounted(driver, "row_done"));
    input.press_keys({"Control_L", "Shift_L", "n"});
    const std::string stored =
        await_stored([](const std::string& stored) { return std::count(stored.begin(), stored.end(), '\n') >= 2; });
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 2) << stored;
    EXPECT_NE(stored.find("\"kind\":\"task\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"kind\":\"note\""), std::string::npos) << stored;
    program.quit(bus);
    EXPECT_EQ(program.finish().first, 0);
}

// A new item takes the keyboard in its title field: what is typed next
// (a space included, which would press a focused button again) is its title.
TEST_F(PlannerProgramTest, TheTitleOfANewNoteIsTypedRightAfterCreatingIt) {
    Program program = start();
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    kuv::gtk::testing::X11Input input(screen.name());
    ASSERT_TRUE(focus_planner(program, driver, input));
    input.press_keys({"Control_L", "Shift_L", "n"});
    ASSERT_TRUE(await_mounted(driver, "item_title"));
    for (const char* key : {"p", "l", "a", "n", "space", "t", "r", "i", "p"}) input.press_keys({key});
    const std::string stored =
        await_stored([](const std::string& stored) { return stored.find("\"plan trip\"") != std::string::npos; });
    EXPECT_NE(stored.find("\"plan trip\""), std::string::npos) << stored;
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 1) << "one note, no more:\n" << stored;
    program.quit(bus);
    EXPECT_EQ(program.finish().first, 0);
}

// The list column gives way to a narrow window and takes its width back
// when the window is wide again.
TEST_F(PlannerProgramTest, TheListColumnGetsItsWidthBackWhenTheWindowWidens) {
    Program program = start();
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    const auto window = await_planner(program, driver);
    ASSERT_TRUE(window);
    const auto list_width_is = [&](int width) {
        const Json step{{"op", "assert_frame"}, {"id", "item_list"}, {"width", width}, {"tolerance", 12}};
        return driver.ask(step, kToken);
    };
    const Json wide = list_width_is(370);
    ASSERT_EQ(wide["ok"], true) << wide;

    own_display.resize(window->id, 640, 700);
    const Json narrow = list_width_is(220);
    ASSERT_EQ(narrow["ok"], true) << "the narrow window pushed the column in: " << narrow;
    own_display.resize(window->id, 1220, 800);
    const Json widened = list_width_is(370);
    EXPECT_EQ(widened["ok"], true) << widened;
    program.quit(bus);
    EXPECT_EQ(program.finish().first, 0);
}

// The window reopens at the size it had when the user closed it: the size is
// kept in the frames file of the configuration folder.
TEST_F(PlannerProgramTest, TheWindowReopensAtTheSizeItWasClosedAt) {
    {
        Program program = start();
        kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
        const auto window = await_planner(program, driver);
        ASSERT_TRUE(window);
        ASSERT_EQ(window->width, 1220);
        // The navigation spans the window but for its margins, so it narrows
        // by as much as the window once the program has taken the new size.
        const auto nav_width_is = [&](int width) {
            return driver.ask({{"op", "assert_frame"}, {"id", "nav"}, {"width", width}, {"tolerance", 1}}, kToken);
        };
        const Json probe = driver.ask({{"op", "assert_frame"}, {"id", "nav"}, {"width", -1}, {"timeout_secs", 1}}, kToken);
        const std::string findings = probe.value("error", std::string());
        double wide = 0;
        ASSERT_EQ(std::sscanf(findings.c_str() + findings.find("Kuv width "), "Kuv width %lf", &wide), 1) << findings;
        own_display.resize(window->id, 900, 640);
        const Json resized = nav_width_is(static_cast<int>(wide) - 320);
        ASSERT_EQ(resized["ok"], true) << "the program took the new size: " << resized;
        own_display.request_close(window->id);
        EXPECT_EQ(program.finish().first, 0);
    }
    const auto frames = home.path() / "config" / "dev.tamberly.kuv.app" / "kuv-windows.txt";
    // One line: the content's size (the window less its header bar, menu bar
    // and frame), not maximised.
    const std::string remembered = kuv::testing::file_bytes(frames);
    EXPECT_TRUE(remembered.starts_with("main\t0\t0\t") && remembered.ends_with("\t0\n") &&
                std::ranges::count(remembered, '\n') == 1)
        << remembered;

    Program again = start();
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    auto window = await_planner(again, driver);
    ASSERT_TRUE(window);
    // The frame drawn around the content is added once the window is shown.
    for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
         std::pair{window->width, window->height} != std::pair{900, 640} && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(100ms)) {
        const auto windows = again.await_windows(own_display);
        ASSERT_EQ(windows.size(), 1u);
        window = windows[0];
    }
    EXPECT_EQ(window->width, 900);
    EXPECT_EQ(window->height, 640);
    again.quit(bus);
    EXPECT_EQ(again.finish().first, 0);
}

// A window too narrow for the list and the details side by side shows one
// of them at a time: the list (its banner across the window), then a new
// item's details in the list's place.
TEST_F(PlannerProgramTest, ANarrowWindowShowsTheListAloneAndThenTheNewItemsDetailsInItsPlace) {
    Program program = start();
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    kuv::gtk::testing::X11Input input(screen.name());
    const auto window = await_planner(program, driver);
    ASSERT_TRUE(window);
    own_display.resize(window->id, 400, 700);
    input.focus(window->id);
    const auto banner = [](guchar r, guchar g, guchar b) { return r == 0x51 && g == 0x44 && b == 0x68; };
    const auto light = [](guchar r, guchar g, guchar b) { return r > 0xe0 && g > 0xe0 && b > 0xe0; };
    // Near the window's right edge, at the height of the banner.
    EXPECT_TRUE(screen.find_pixel(own_display, 330, 360, 90, 130, 8, banner)) << "the list has the window's width";

    input.press_keys({"Control_L", "n"});
    EXPECT_TRUE(screen.find_pixel(own_display, 330, 360, 90, 130, 8, light)) << "the details took the list's place";
    program.quit(bus);
    EXPECT_EQ(program.finish().first, 0);
}

// Keys typed into the window's search field, as a user does: Ctrl+A selects
// its text (the Edit menu's Select All shares the shortcut) so the next key
// replaces it, and Escape empties it. The one task's row shows whether the
// search matches it.
TEST_F(PlannerProgramTest, PrimaryASelectsTheSearchTextAndEscapeClearsIt) {
    Program program = start();
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    kuv::gtk::testing::X11Input input(screen.name());
    ASSERT_TRUE(focus_planner(program, driver, input));
    for (const Json& step : {Json{{"op", "input"}, {"id", "quick_capture"}, {"text", "Buy milk"}},
                             Json{{"op", "submit"}, {"id", "quick_capture"}}})
        ASSERT_EQ(driver.ask(step, kToken)["ok"], true) << step.dump();
    ASSERT_TRUE(await_mounted(driver, "row_done"));

    input.press_keys({"Control_L", "f"});
    for (const char* key : {"z", "z"}) input.press_keys({key});
    ASSERT_TRUE(await_mounted(driver, "row_done", false)) << "the search \"zz\" hides the task";
    input.press_keys({"Control_L", "a"});
    for (const char* key : {"m", "i", "l", "k"}) input.press_keys({key});
    EXPECT_TRUE(await_mounted(driver, "row_done")) << "\"milk\" replaced the selected \"zz\"";

    for (const char* key : {"z", "z"}) input.press_keys({key});
    ASSERT_TRUE(await_mounted(driver, "row_done", false));
    input.press_keys({"Escape"});
    EXPECT_TRUE(await_mounted(driver, "row_done")) << "Escape emptied the search";
    program.quit(bus);
    const auto [status, output] = program.finish();
    EXPECT_EQ(status, 0) << output;
}

// The program's window with the title, once it is viewable; none when it did
// not appear in time.
std::optional<X11Window> await_window_titled(const kuv::gtk::testing::X11Display& display, const Program& program,
                                            const std::string& title) {
    for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(50ms))
        for (const auto& window : display.viewable_windows())
            if (window.pid == program.pid() && window.title == title) return window;
    return std::nullopt;
}

bool await_window_gone(const kuv::gtk::testing::X11Display& display, unsigned long id) {
    for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(50ms)) {
        const auto windows = display.viewable_windows();
        if (std::none_of(windows.begin(), windows.end(), [&](const X11Window& window) { return window.id == id; }))
            return true;
    }
    return false;
}

// The Preferences entry of the File menu, its shortcut and the "settings"
// route each open the one settings window; closing it by the window manager
// ends it.
TEST_F(PlannerProgramTest, TheMenuItsShortcutAndTheSettingsRouteOpenTheSettingsWindow) {
    Program program = start();
    const auto windows = program.await_windows(own_display);
    ASSERT_EQ(windows.size(), 1u);
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    ASSERT_TRUE(await_mounted(driver, "quick_capture"));

    // The entry of the planner's menu runs the standard Preferences command.
    const auto from_menu = driver.ask({{"op", "menu"}, {"key", "kuv_preferences"}}, kToken);
    EXPECT_EQ(from_menu["ok"], true) << from_menu;
    auto settings = await_window_titled(own_display, program, "Preferences");
    ASSERT_TRUE(settings) << "the menu command opened no settings window";
    EXPECT_TRUE(await_mounted(driver, "theme_picker"));
    own_display.request_close(settings->id);
    ASSERT_TRUE(await_window_gone(own_display, settings->id));

    kuv::gtk::testing::X11Input input(screen.name());
    input.focus(windows[0].id);
    input.press_keys({"Control_L", "comma"});
    settings = await_window_titled(own_display, program, "Preferences");
    ASSERT_TRUE(settings) << "Primary+comma opened no settings window";
    own_display.request_close(settings->id);
    ASSERT_TRUE(await_window_gone(own_display, settings->id));

    const auto routed = driver.ask({{"op", "navigate"}, {"route", "settings"}}, kToken);
    EXPECT_EQ(routed["ok"], true) << routed;
    settings = await_window_titled(own_display, program, "Preferences");
    ASSERT_TRUE(settings) << "the route opened no settings window";
    own_display.request_close(settings->id);
    EXPECT_TRUE(await_window_gone(own_display, settings->id));

    program.quit(bus);
    const auto [status, output] = program.finish();
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("WARN"), std::string::npos) << output;
}

// The Corvane group of the settings opens as a page of its own: About and
// Support, then the other apps of the feed built into the program (no
// server is reachable here) and the link to all of them, in a window at its
// full height (fitted to the first page, it was too short for this one).
TEST_F(PlannerProgramTest, TheCorvanePageShowsAboutSupportAndTheBuiltInApps) {
    Program program = start();
    ASSERT_EQ(program.await_windows(own_display).size(), 1u);
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    ASSERT_TRUE(await_mounted(driver, "quick_capture"));

    const auto routed = driver.ask({{"op", "navigate"}, {"route", "settings/corvane"}}, kToken);
    EXPECT_EQ(routed["ok"], true) << routed;
    ASSERT_TRUE(await_window_titled(own_display, program, "Preferences")) << "the route opened no settings window";
    for (const char* id : {"corvane_mission", "corvane_promise", "corvane_website", "corvane_donate", "corvane_all_apps"})
        EXPECT_TRUE(await_mounted(driver, id)) << id;
    EXPECT_FALSE(is_mounted(driver, "corvane_news")) << "the built-in feed has no announcement";
    EXPECT_FALSE(is_mounted(driver, "corvane_app")) << "the built-in feed lists only the planner, which is not shown";
    const auto settings = await_window_titled(own_display, program, "Preferences");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->width, 560);
    EXPECT_EQ(settings->height, 640);

    program.quit(bus);
    const auto [status, output] = program.finish();
    EXPECT_EQ(status, 0) << output;
}

// Dark chosen in the settings darkens the open windows at once, and the
// next start of the program opens dark.
TEST_F(PlannerProgramTest, DarkAppearanceAppliesAtOnceAndAgainAfterARestart) {
    // A point of the main window's details column, clear of the settings window.
    const auto brightness_is = [&](auto wanted) {
        return screen.find_pixel(own_display, 1000, 1001, 700, 701, 1, [&](int r, int g, int b) {
            return wanted((r + g + b) / 3);
        });
    };
    {
        Program program = start();
        ASSERT_EQ(program.await_windows(own_display).size(), 1u);
        kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
        ASSERT_TRUE(await_mounted(driver, "quick_capture"));
        ASSERT_TRUE(brightness_is([](int level) { return level > 200; })) << "light at first";

        EXPECT_EQ(driver.ask({{"op", "navigate"}, {"route", "settings"}}, kToken)["ok"], true);
        ASSERT_TRUE(await_mounted(driver, "theme_picker"));
        const auto picked = driver.ask({{"op", "select"}, {"id", "theme_picker"}, {"index", 1}}, kToken);
        EXPECT_EQ(picked["ok"], true) << picked;
        EXPECT_TRUE(brightness_is([](int level) { return level < 80; })) << "dark at once";
        // Icons drawn before the switch are drawn again in the dark appearance's light foreground.
        const auto light = [](int r, int g, int b) { return (r + g + b) / 3 > 180; };
        EXPECT_TRUE(screen.find_pixel(own_display, 770, 810, 12, 44, 1, light)) << "the header's New task icon";
        // The settings window, placed at the corner without a window manager, covers the sidebar.
        const auto settings = await_window_titled(own_display, program, "Preferences");
        ASSERT_TRUE(settings);
        own_display.request_close(settings->id);
        ASSERT_TRUE(await_window_gone(own_display, settings->id));
        EXPECT_TRUE(screen.find_pixel(own_display, 14, 42, 440, 520, 1, light)) << "the sidebar's untinted Tools icons";
        program.quit(bus);
        EXPECT_EQ(program.finish().first, 0);
    }
    Program again = start();
    ASSERT_EQ(again.await_windows(own_display).size(), 1u);
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    ASSERT_TRUE(await_mounted(driver, "quick_capture"));
    EXPECT_TRUE(brightness_is([](int level) { return level < 80; })) << "dark after the restart";
    again.quit(bus);
    EXPECT_EQ(again.finish().first, 0);
}

// The sort picked in the item list reaches the preferences file, from which
// the next start restores it.
TEST_F(PlannerProgramTest, TheSortChoiceIsWrittenToThePreferences) {
    Program program = start();
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    ASSERT_TRUE(await_planner(program, driver));
    const auto picked = driver.ask({{"op", "select"}, {"id", "sort"}, {"index", 1}}, kToken);
    ASSERT_EQ(picked["ok"], true) << picked;
    program.quit(bus);
    EXPECT_EQ(program.finish().first, 0);
    const auto preferences = home.path() / "config" / "dev.tamberly.kuv.app" / "preferences.store";
    EXPECT_NE(kuv::testing::file_bytes(preferences).find("ostrel.sort=title\n"), std::string::npos);
}

// The planner's About record has no page of its own: the About route opens
// the toolkit's About window beside the main one.
TEST_F(PlannerProgramTest, TheAboutRouteOpensTheAboutWindow) {
    Program program = start();
    ASSERT_EQ(program.await_windows(own_display).size(), 1u);
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    ASSERT_TRUE(await_mounted(driver, "quick_capture"));
    const auto routed = driver.ask({{"op", "navigate"}, {"route", "about"}}, kToken);
    EXPECT_EQ(routed["ok"], true) << routed;
    EXPECT_EQ(program.await_windows(own_display, 2).size(), 2u) << "the main window and the About window";
    program.quit(bus);
    const auto [status, output] = program.finish();
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("WARN"), std::string::npos) << output;
}

// The arguments each action of the built desktop entry starts the program
// with, in the entry's order; the entry's values need no unquoting.
std::vector<std::vector<std::string>> desktop_action_arguments(const std::string& entry) {
    std::vector<std::vector<std::string>> actions;
    std::istringstream lines(entry);
    bool in_action = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('[')) in_action = line.starts_with("[Desktop Action ");
        if (!in_action || !line.starts_with("Exec=")) continue;
        EXPECT_EQ(line.find_first_of("\"'\\%"), std::string::npos) << line;
        std::istringstream words(line.substr(5));
        std::vector<std::string> arguments{std::istream_iterator<std::string>(words), {}};
        EXPECT_TRUE(!arguments.empty() && arguments.front().ends_with("/ostrel")) << line;
        if (!arguments.empty()) arguments.erase(arguments.begin());
        actions.push_back(std::move(arguments));
    }
    return actions;
}

// The launcher's New task and New note, as the desktop starts them from the
// installed entry: the first starts the planner, the second reaches the one
// running, and each leaves its new item in the database.
TEST_F(PlannerProgramTest, TheDesktopEntryActionsCreateTheirItemsWhetherThePlannerRunsOrNot) {
    const auto actions = desktop_action_arguments(kuv::testing::file_bytes(OSTREL_DESKTOP_ENTRY));
    ASSERT_EQ(actions.size(), 2u);

    Program program = start(actions[0]);
    kuv::script::testing::ScriptDriver driver = ostrel::testing::connect_driver(port);
    ASSERT_TRUE(await_planner(program, driver));
    ASSERT_TRUE(await_mounted(driver, "item_title")) << "the new task is open";
    Program second(bus, home.path(), {"DISPLAY=" + screen.name()}, actions[1]);
    EXPECT_EQ(second.finish().first, 0);

    const std::string stored =
        await_stored([](const std::string& stored) { return std::count(stored.begin(), stored.end(), '\n') >= 2; });
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 2) << stored;
    EXPECT_NE(stored.find("\"kind\":\"task\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"kind\":\"note\""), std::string::npos) << stored;
    EXPECT_EQ(program.await_windows(own_display).size(), 1u) << "no second window";
    program.quit(bus);
    EXPECT_EQ(program.finish().first, 0);
}

} // namespace
