// The application run in this process: activation, the main window handed
// to the mount callback, the hold that keeps the application without its
// window, and quitting.
#include "app_fixture.hpp"

#include <unistd.h>

#include <kuv/base/log.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/toolkit-gtk/application.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>

#include <deque>
#include <string>
#include <functional>
#include <map>

namespace {

using kuv::gtk::testing::EventRecorder;
using kuv::gtk::testing::GtkTest;

// Checks which application id comes out of a given environment, then runs the whole application
// inside the test process. The id test replaces the environment with a map through this reader,
// where a missing key counts as unset. In the run tests run_application blocks, so what happens
// meanwhile is queued in a Script beforehand, started from the mount callback and carried out by
// main loop timers. The last step has to end the run, by the quit action or by closing the window
// unheld; the remaining checks follow once run_application returns.
kuv::env::Reader reader(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        const auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

TEST(ApplicationId, GlibMustAcceptTheVariableElseTheDefaultIsUsed) {
    struct Case {
        std::optional<std::string> value;
        std::string id;
        bool warned;
    };
    // An unset or empty variable falls back in silence, while an id GLib rejects falls back with
    // one message: "single" fails for want of a dot. The id with the byte 0xff, which no UTF-8
    // text contains, falls back without a message under that log name.
    const Case cases[] = {
        {std::nullopt, "dev.tamberly.kuv.app", false},
        {"", "dev.tamberly.kuv.app", false},
        {"org.example.Planner", "org.example.Planner", false},
        {"not an id!", "dev.tamberly.kuv.app", true},
        {"single", "dev.tamberly.kuv.app", true},
        {"org.\xff.bad", "dev.tamberly.kuv.app", false},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.value.value_or("(unset)"));
        kuv::log::Capture capture;
        std::map<std::string, std::string> values;
        // Leaving the key out differs from storing an empty string: only a missing key makes the
        // reader return nullopt.
        if (test_case.value) values["KUV_APP_ID"] = *test_case.value;
        EXPECT_EQ(kuv::gtk::application_id(reader(values)), test_case.id);
        EXPECT_EQ(capture.messages("kuv_toolkit_gtk").size(), test_case.warned ? 1u : 0u);
    }
}

// Steps run one after another on the main loop, a little apart, while the
// application runs.
class Script {
public:
    explicit Script(std::deque<std::function<void()>> steps) : m_steps(std::move(steps)) {}
    void start() { next(); }

private:
    void next() {
        if (m_steps.empty()) return;
        // One timer is pending at a time and the next is armed after its step has returned, so
        // steps can't overlap: two of them run about 100 and 200 ms after start(). The callback
        // holds a bare this, so the Script has to outlive the run.
        kuv::gtk::timeout_add_once(100, [this] {
            auto step = std::move(m_steps.front());
            m_steps.pop_front();
            step();
            next();
        });
    }
    std::deque<std::function<void()>> m_steps;
};

class ApplicationRun : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        kuv::gtk::testing::registered_application();  // starts the private session bus
        // The toolkit may have reached a session bus before the private one
        // was set: an id of this process's own keeps two runs side by side
        // from becoming one application's two instances.
        env.set("KUV_APP_ID", "dev.tamberly.kuv.RunTests.p" + std::to_string(::getpid()));
    }
    kuv::testing::ScopedEnv env;
};

TEST_F(ApplicationRun, TheMainWindowIsMountedOnceAndQuittingEndsTheRun) {
    EventRecorder recorder;
    kuv::AppConfig config;
    config.title = "Runner";
    config.default_size = {1220, 800};
    std::vector<kuv::gtk::MountRequest> mounts;
    Script script({
        [&] { g_application_activate(G_APPLICATION(mounts.at(0).application)); },
        [&] {
            // Had the second activation built another window, this count would be 2.
            EXPECT_EQ(g_list_length(gtk_application_get_windows(mounts.at(0).application)), 1u);
            g_action_group_activate_action(G_ACTION_GROUP(mounts.at(0).application), "quit", nullptr);
        },
    });
    kuv::gtk::run_application(config, [&](const kuv::gtk::MountRequest& request) {
        mounts.push_back(request);
        EXPECT_STREQ(gtk_window_get_title(request.window), "Runner");
        EXPECT_TRUE(GTK_IS_FIXED(request.content_host));
        EXPECT_EQ(gtk_widget_get_root(request.content_host), GTK_ROOT(request.window));
        // Started after the push_back, since the first step reads mounts.at(0), which throws on an
        // empty vector.
        script.start();
    });
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].width, 1220);
    // The configured height of 800 less 47 gives 753; the width arrives unchanged.
    EXPECT_EQ(mounts[0].content_height, 753) << "800 less the assumed header bar";
    const auto lifecycle = recorder.of<kuv::ev::Lifecycle>();
    int will_terminate = 0;
    for (const auto& [key, event] : lifecycle) {
        EXPECT_EQ(key, kuv::no_target);
        if (event.phase == 7) ++will_terminate;
    }
    EXPECT_EQ(will_terminate, 1);
}

TEST_F(ApplicationRun, WhileHeldClosingHidesTheWindowAndActivationBringsItBack) {
    EventRecorder recorder;
    kuv::AppConfig config;
    // The mount callback fills both before it starts the script. The steps capture them by
    // reference, so they see those values and not these nulls.
    GtkWindow* window = nullptr;
    GApplication* application = nullptr;
    Script script({
        [&] {
            kuv::gtk::hold_application(true);
            kuv::gtk::hold_application(true);
            EXPECT_TRUE(kuv::gtk::is_application_held());
            gtk_window_close(window);
        },
        [&] {
            EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window)));
            EXPECT_EQ(recorder.of<kuv::ev::WindowCloseRequested>().size(), 1u);
            EXPECT_EQ(recorder.of<kuv::ev::WindowCloseRequested>()[0].first, kuv::no_target);
            g_application_activate(application);
        },
        [&] {
            EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
            kuv::gtk::hold_application(false);
            kuv::gtk::hold_application(false);
            EXPECT_FALSE(kuv::gtk::is_application_held());
            gtk_window_close(window);  // without the hold, closing quits
        },
    });
    kuv::gtk::run_application(config, [&](const kuv::gtk::MountRequest& request) {
        window = request.window;
        application = G_APPLICATION(request.application);
        script.start();
    });
    // Still the one request from the held close: the second close, made after the release, ended
    // the run without reporting another.
    EXPECT_EQ(recorder.of<kuv::ev::WindowCloseRequested>().size(), 1u);
}

} // namespace
