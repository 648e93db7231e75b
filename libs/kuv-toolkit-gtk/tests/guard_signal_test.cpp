// The guard where it matters: handlers reached from real GTK signal emissions.
#include "gtk_fixture.hpp"

#include <kuv/base/app_dirs.hpp>
#include <kuv/base/log.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

namespace {

using kuv::gtk::testing::GtkTest;

// Raises real GTK signals whose handlers throw and checks what the emitter sees: the exception
// stops at the connection, is logged under kuv_process::ffi_guard, and the signal gets the
// fallback value given to connect. The last test checks instead how long a connection keeps its
// handler alive. The counter grows through the hook set in SetUp and is not reset between tests,
// so a test compares it with a value read just before its own emission.
int g_recoveries = 0;

class GuardedSignals : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        kuv::set_recovery_hook([] { ++g_recoveries; });
        kuv::log::set_threshold(kuv::log::Level::Info);
    }
};

TEST_F(GuardedSignals, APanicInAClickHandlerIsContainedAndTheProgramGoesOn) {
    auto button = kuv::gtk::GObjectPtr<GtkWidget>::adopt(gtk_button_new_with_label("Go"));
    int clicks = 0;
    kuv::gtk::connect<void(GtkButton*)>(button.get(), "clicked", [&clicks](GtkButton*) {
        // The count goes up before the throw, so only the first click panics: the second emission
        // finds 1, makes it 2 and returns normally.
        if (++clicks == 1) throw kuv::Panic("kuv: no tree installed on this thread");
    });
    // A later handler of the same emission still runs.
    int later = 0;
    kuv::gtk::connect<void(GtkButton*)>(button.get(), "clicked", [&later](GtkButton*) { ++later; });

    kuv::log::Capture capture;
    const int before = g_recoveries;
    g_signal_emit_by_name(button.get(), "clicked");
    EXPECT_EQ(capture.messages("kuv_process::ffi_guard"),
              std::vector<std::string>{"panic contained at an FFI boundary: kuv: no tree installed on this thread"});
    EXPECT_EQ(g_recoveries - before, 1);
    EXPECT_EQ(later, 1);

    // The same handler works again afterwards.
    g_signal_emit_by_name(button.get(), "clicked");
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(later, 2);
    // The capture is still open during the second click, so one record in all means that click
    // logged nothing.
    EXPECT_EQ(capture.records().size(), 1u);
}

TEST_F(GuardedSignals, APanickingCloseRequestLetsTheWindowClose) {
    GtkWidget* window = gtk_window_new();
    // The test holds no reference of its own; this turns empty once the window is gone.
    kuv::gtk::WeakRef<GtkWidget> alive(window);
    // Had it answered, the handler would have kept the window open.
    kuv::gtk::connect<gboolean(GtkWindow*)>(window, "close-request", FALSE, [](GtkWindow*) -> gboolean {
        throw std::runtime_error("close failed");
        return TRUE;
    });
    kuv::log::Capture capture;
    gtk_window_present(GTK_WINDOW(window));  // only a realized window is asked
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_realized(window); }));
    gtk_window_close(GTK_WINDOW(window));
    // The fallback FALSE reads as "not handled", so GTK goes on to its default for a close request
    // and destroys the window.
    EXPECT_TRUE(kuv::gtk::testing::run_until([&] { return !alive.get(); }));
    EXPECT_EQ(capture.messages("kuv_process::ffi_guard"),
              std::vector<std::string>{"panic contained at an FFI boundary: close failed"});
}

TEST_F(GuardedSignals, AKeyHandlerThatPanicsLeavesTheKeyUnhandled) {
    GtkEventController* keys = gtk_event_controller_key_new();
    auto owner = kuv::gtk::GObjectPtr<GtkEventController>::adopt(keys);
    // Throws a plain string, not a std::exception; its text must still reach the log.
    kuv::gtk::connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", FALSE,
        [](GtkEventControllerKey*, guint, guint, GdkModifierType) -> gboolean { throw "key handler failed"; });
    kuv::log::Capture capture;
    // Starts as TRUE so that FALSE afterwards can only come from the emission.
    gboolean handled = TRUE;
    g_signal_emit_by_name(keys, "key-pressed", GDK_KEY_Escape, 9u, GdkModifierType{}, &handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(capture.messages("kuv_process::ffi_guard"),
              std::vector<std::string>{"panic contained at an FFI boundary: key handler failed"});
}

TEST_F(GuardedSignals, AConnectionReleasesItsHandlerWithTheObject) {
    auto captured = std::make_shared<int>(0);
    {
        auto button = kuv::gtk::GObjectPtr<GtkWidget>::adopt(gtk_button_new());
        kuv::gtk::connect<void(GtkButton*)>(button.get(), "clicked", [captured](GtkButton*) {});
        // One share is the test's, the other is in the handler the connection stores.
        EXPECT_EQ(captured.use_count(), 2);
    }
    // The button went with the scope and took the stored handler along, which leaves the test's
    // own share.
    EXPECT_EQ(captured.use_count(), 1);
}

} // namespace
