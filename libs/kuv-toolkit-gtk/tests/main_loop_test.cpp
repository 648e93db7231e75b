/*
 * Checks when and where closures handed to the GTK main loop run: posted, delayed and deferred
 * ones, and work tied to a theme change, a widget's next frame or the next layout. A test hands
 * over closures that write to its local variables, turns the loop with run_until until a condition
 * holds, then compares what they recorded. run_for keeps the loop going a while longer where the
 * point is that nothing more happens. Because the closures point into the test's own frame, each
 * has to have run, or been cancelled or removed, before that frame ends.
 */
#include "gtk_fixture.hpp"

#include <kuv/base/log.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>

#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::run_for;
using kuv::gtk::testing::run_until;
using namespace std::chrono_literals;

// Flags when the closure that owns it is destroyed.
struct DropFlag {
    // Shared so that a test can keep its own copy and read it after the flag has moved into a
    // closure and been destroyed there.
    std::shared_ptr<bool> dropped = std::make_shared<bool>(false);
    DropFlag() = default;
    // Two live copies would share one bool, and the first to go would report a drop too early. A
    // closure that holds a flag is therefore move-only as well.
    DropFlag(const DropFlag&) = delete;
    // The source gives up its pointer, so destroying a moved-from flag reports nothing and only
    // the final holder sets the bool.
    DropFlag(DropFlag&& other) noexcept : dropped(other.dropped) { other.dropped.reset(); }
    ~DropFlag() {
        if (dropped) *dropped = true;
    }
};

class MainLoop : public GtkTest {};

TEST_F(MainLoop, ClosuresPostedFromAnotherThreadRunOnTheMainThreadInOrderOnce) {
    const auto main_thread = std::this_thread::get_id();
    std::vector<int> runs;
    bool all_on_main = true;
    // The join comes before the loop is turned again, so both closures are queued by then and
    // neither has run.
    std::thread([&] {
        for (int i = 0; i < 2; ++i)
            kuv::gtk::idle_add_once([&, i] {
                runs.push_back(i);
                all_on_main = all_on_main && std::this_thread::get_id() == main_thread;
            });
    }).join();
    EXPECT_TRUE(runs.empty()) << "never inside the call";
    ASSERT_TRUE(run_until([&] { return runs.size() == 2; }));
    // More turns of the loop would let a closure that stayed queued run again and make the list
    // longer than {0, 1}.
    run_for(50ms);
    EXPECT_EQ(runs, (std::vector<int>{0, 1}));
    EXPECT_TRUE(all_on_main);
}

TEST_F(MainLoop, DelayedClosuresWaitAtLeastTheirDelay) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::duration> at_zero, at_delay;
    // Posted before the zero delay, so finishing second is due to the delay and not to the posting
    // order. The start time is read before either call, so the measured time covers the whole 150
    // ms.
    kuv::gtk::timeout_add_once(150, [&] { at_delay = std::chrono::steady_clock::now() - start; });
    kuv::gtk::timeout_add_once(0, [&] { at_zero = std::chrono::steady_clock::now() - start; });
    ASSERT_TRUE(run_until([&] { return at_zero && at_delay; }));
    EXPECT_LT(*at_zero, *at_delay);
    EXPECT_GE(*at_delay, 150ms);
}

TEST_F(MainLoop, AClosureWhoseSourceIsRemovedIsDroppedUnrun) {
    bool ran = false;
    DropFlag flag;
    // Copied before the move below, which leaves flag.dropped null.
    auto dropped = flag.dropped;
    const guint source = kuv::gtk::idle_add_once([&ran, flag = std::move(flag)] { ran = true; });
    EXPECT_FALSE(*dropped);
    g_source_remove(source);
    run_for(50ms);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(*dropped);
}

TEST_F(MainLoop, APanickingClosureIsContainedAndTheNextOneRuns) {
    kuv::log::Capture capture;
    bool next = false;
    // Posted first, so reaching the second closure shows that the exception did not stop the loop.
    kuv::gtk::idle_add_once([] { throw kuv::Panic("posted work failed"); });
    kuv::gtk::idle_add_once([&] { next = true; });
    ASSERT_TRUE(run_until([&] { return next; }));
    EXPECT_EQ(capture.messages("kuv_process::ffi_guard"),
              std::vector<std::string>{"panic contained at an FFI boundary: posted work failed"});
}

TEST_F(MainLoop, DeferredWorkRunsAfterWorkAtTheDefaultPriority) {
    std::vector<std::string> order;
    // Deferred before the other is posted: with equal priorities the order would be the reverse of
    // the one expected.
    kuv::gtk::defer_idle([&] { order.push_back("deferred"); });
    kuv::gtk::idle_add_once([&] { order.push_back("posted"); });
    ASSERT_TRUE(run_until([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "deferred"}));
}

TEST_F(MainLoop, WorkAfterThemeChangesRunsOnceGtkHasTakenInTheIconThemeChangedBeforeIt) {
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
    bool theme_changed = false;
    // The unary plus turns the lambda into a plain function pointer, which G_CALLBACK can cast.
    // The swapped connection passes the bool's address as the first argument.
    const gulong handler = g_signal_connect_swapped(theme, "changed", G_CALLBACK(+[](bool* changed) { *changed = true; }),
                                                    &theme_changed);
    gtk_icon_theme_add_resource_path(theme, "/kuv/tests/more-icons");
    std::optional<bool> changed_when_run;
    bool after_ran = false;
    bool deferred_ran = false;
    kuv::gtk::after_theme_changes([&] {
        // Whichever closure runs first fixes the value, since value_or keeps what is already
        // there. True therefore needs this one to run both after the signal and before the
        // deferred one, which would have stored false.
        changed_when_run = changed_when_run.value_or(theme_changed);
        after_ran = true;
    });
    kuv::gtk::defer_idle([&] {
        changed_when_run = changed_when_run.value_or(false);
        deferred_ran = true;
    });
    // Both hold this frame's variables: the test ends only once both ran.
    ASSERT_TRUE(run_until([&] { return after_ran && deferred_ran; }));
    // The icon theme belongs to the display and outlives the test, while the handler writes to a
    // local bool.
    g_signal_handler_disconnect(theme, handler);
    EXPECT_TRUE(*changed_when_run);
}

TEST_F(MainLoop, DeferringFromAThreadThatCannotOwnTheMainContextIsRefused) {
    // While this thread owns the default context no other thread can acquire it, so it is released
    // only after the join.
    ASSERT_TRUE(g_main_context_acquire(g_main_context_default()));
    bool refused = false;
    std::thread([&] {
        // Caught inside the thread, because an exception that leaves a thread's function ends the
        // process.
        try {
            kuv::gtk::defer_idle([] {});
        } catch (const kuv::Panic&) {
            refused = true;
        }
    }).join();
    g_main_context_release(g_main_context_default());
    EXPECT_TRUE(refused);
}

TEST_F(MainLoop, NextFrameFiresOnceWithTheFrameTimeUnlessCancelled) {
    GtkWidget* window = gtk_window_new();
    GtkWidget* drawn = gtk_label_new("drawn");
    gtk_window_set_child(GTK_WINDOW(window), drawn);
    int fired = 0;
    double seconds = 0;
    auto request = kuv::gtk::on_next_frame(drawn, [&](double frame_seconds) {
        ++fired;
        seconds = frame_seconds;
    });
    bool cancelled_ran = false;
    auto cancelled = kuv::gtk::on_next_frame(drawn, [&](double) { cancelled_ran = true; });
    cancelled.cancel();
    // A widget that is never shown never draws.
    GtkWidget* hidden = gtk_label_new("hidden");
    // This label gets no parent to take its floating reference, so the test owns it and gives it
    // up at the end.
    g_object_ref_sink(hidden);
    bool hidden_ran = false;
    auto never = kuv::gtk::on_next_frame(hidden, [&](double) { hidden_ran = true; });

    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(run_until([&] { return request.fired(); }));
    // Time for further frames, in which a request that repeated would raise the count above 1.
    run_for(200ms);
    EXPECT_EQ(fired, 1);
    EXPECT_GT(seconds, 0.0);
    EXPECT_FALSE(cancelled_ran);
    EXPECT_FALSE(cancelled.fired());
    EXPECT_FALSE(hidden_ran);
    EXPECT_FALSE(never.fired());
    g_object_unref(hidden);
    gtk_window_destroy(GTK_WINDOW(window));
}

// What the frame after a layout request painted.
struct PaintedAfterRequest {
    GtkWidget* watched = nullptr;
    bool laid_out = false;
    bool painted = false;
    bool laid_out_when_painted = false;
    int watched_width = 0;
};

void note_paint(GdkFrameClock*, PaintedAfterRequest* frame) {
    // Only the first paint after connecting is recorded; exchange returns the earlier value, so
    // later frames leave the record as it is.
    if (std::exchange(frame->painted, true)) return;
    frame->laid_out_when_painted = frame->laid_out;
    frame->watched_width = gtk_widget_get_width(frame->watched);
}

TEST_F(MainLoop, LayoutWorkRunsBeforeTheFrameIsPaintedAndAtIdleWithoutAFrameClock) {
    GtkWidget* window = gtk_window_new();
    GtkWidget* fixed = gtk_fixed_new();
    GtkWidget* label = gtk_label_new("placed");
    gtk_fixed_put(GTK_FIXED(fixed), label, 0, 0);
    gtk_window_set_child(GTK_WINDOW(window), fixed);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 200);
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(label) && gtk_widget_get_width(label) > 0; }));
    // A label already 300 wide would make the width check below pass without the work having done
    // anything.
    ASSERT_LT(gtk_widget_get_width(label), 300);

    PaintedAfterRequest frame{.watched = label};
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    g_signal_connect(clock, "after-paint", G_CALLBACK(&note_paint), &frame);
    // A frame is due anyway: the work must not wait for the one after.
    gtk_widget_queue_draw(window);
    kuv::gtk::at_next_layout(fixed, [&] {
        gtk_widget_set_size_request(label, 300, -1);
        frame.laid_out = true;
    });
    EXPECT_TRUE(run_until([&] { return frame.painted; }));
    // The record is a local variable, so the clock must let go of it before the test returns.
    g_signal_handlers_disconnect_by_data(clock, &frame);
    EXPECT_TRUE(frame.laid_out_when_painted);
    EXPECT_EQ(frame.watched_width, 300) << "what the work placed is allocated in the same frame";

    // Outside any window a widget has no frame clock, which leaves the idle route to run the work.
    GtkWidget* unshown = g_object_ref_sink(gtk_label_new("unshown"));
    bool ran = false;
    kuv::gtk::at_next_layout(unshown, [&] { ran = true; });
    EXPECT_TRUE(run_until([&] { return ran; }));
    g_object_unref(unshown);
    gtk_window_destroy(GTK_WINDOW(window));
}

} // namespace
