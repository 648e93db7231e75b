// A native list of 10,000 rows on a real display: the time from a source
// change to the splice applied and the next frame drawn, for 8 random
// edits and for a search letter that removes half the rows; and paging
// through the whole list (frames per second, worst frame).
// Run under a display: scripts/with-display build/bench/bench/bench_gtk_list
#include "gtk_display.hpp"
#include "lists/list_view.hpp"

#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/list/tree_ops.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/testing/keyed_list.hpp>
#include <kuv/tree/install.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

using kuv::bench::init_display;
using Clock = std::chrono::steady_clock;
using kuv::gtk::testing::KeyedList;

// Each edit case changes a KeyedList shown in a ListWindow, then runs the GTK main loop until the
// list's splice count and the window's paint count have both moved on. That wait is reported as
// manual time. The paging case moves the scroll adjustment instead, waits on the paint count alone
// for each page, and reports its figures as counters. Both counts have to be read before the wait
// that compares against them.
constexpr std::uint64_t rows = 10000;

// Gives the list node whatever size it is offered and places no children, so the list fills the
// 400 by 700 root.
class FillDelegate final : public kuv::LayoutDelegate {
public:
    kuv::Size measure(kuv::Subview&, kuv::Children, kuv::Proposal proposal) const override {
        // A dimension the proposal leaves open becomes 0: width 400 with no height measures 400 by
        // 0.
        return {proposal.width.value_or(0), proposal.height.value_or(0)};
    }
    void place(kuv::Subview&, kuv::Children, kuv::Rect) const override {}
};

// A window showing one list node over the source, with a count of painted frames.
struct ListWindow {
    explicit ListWindow(KeyedList& source) {
        window = gtk_window_new();
        GtkWidget* host = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(window), host);
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 700);
        auto native = std::make_unique<kuv::gtk::NativeTree>();
        kuv::gtk::NativeTree* tree = native.get();
        // Ownership moves to the installed tree here; the raw pointer taken above stays usable for
        // mount_root until the destructor installs nullptr.
        kuv::install_tree(std::move(native));
        list = kuv::with_tree([&](kuv::Tree& t) {
            const kuv::NodeId root = tree->mount_root(host, 400, 700);
            const kuv::NodeId made = t.create_node("kuv.list", kuv::AnyValue{}, std::make_shared<FillDelegate>(), {},
                                                   kuv::NativeView::Own, kuv::MeasureBoundary::Passes, kuv::root_owner());
            t.append_child(root, made);
            t.layout_if_needed();
            return made;
        });
        kuv::tree::list_configure(list, source.driver());
        outer = kuv::with_tree([&](kuv::Tree& t) { return static_cast<GtkWidget*>(t.native_view(list)->get()); });
        gtk_window_present(GTK_WINDOW(window));
        // A widget has a frame clock only once it is realized, so the signal can be connected only
        // after the window is presented and this wait ends.
        wait([&] { return gtk_widget_get_frame_clock(outer) != nullptr; });
        // The handler keeps the address of `painted`, so a ListWindow must stay where it was
        // constructed.
        g_signal_connect(gtk_widget_get_frame_clock(outer), "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                             ++*static_cast<std::uint64_t*>(data);
                         }),
                         &painted);
        // Construction returns only when all source rows are in the list and at least three frames
        // are painted, which keeps the initial fill out of the measurements.
        wait([&] { return snapshot().rows == source.keys().size() && painted > 2; });
    }
    ~ListWindow() {
        // The tree goes first, while the window and host widget it was mounted on still exist.
        kuv::install_tree(nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
    }

    kuv::gtk::lists::ListSnapshot snapshot() const { return *kuv::gtk::lists::list_snapshot(outer); }

    // Each iteration blocks until a source is ready, so `done` has to become true through
    // something the main loop dispatches. There is no timeout.
    static void wait(const std::function<bool()>& done) {
        while (!done()) g_main_context_iteration(nullptr, TRUE);
    }

    // Waits for the splice after `splices` and the frame drawn after it.
    void wait_for_splice_and_frame(std::uint64_t splices) {
        wait([&] { return snapshot().splices > splices; });
        // Read only once the splice is seen, so earlier frames do not count: with `painted` at 20
        // here, the wait ends at 21.
        const std::uint64_t frames = painted;
        wait([&] { return painted > frames; });
    }

    GtkWidget* window = nullptr;
    // The list node's native widget, which gives both the frame clock and the snapshots.
    GtkWidget* outer = nullptr;
    kuv::NodeId list;
    std::uint64_t painted = 0;
};

void BM_EightRandomEdits(benchmark::State& state) {
    if (!init_display()) return state.SkipWithError("no display");
    KeyedList source(rows);
    ListWindow shown(source);
    // The fixed seed makes the generator yield the same numbers on every run.
    std::mt19937_64 random(8);
    for (auto _ : state) {
        const auto start = Clock::now();
        // Taken before the change, so a splice applied during the change call itself still ends
        // the wait.
        const std::uint64_t splices = shown.snapshot().splices;
        // All eight edits share one change call, and the wait ends at the first splice past the
        // count.
        source.change(shown.list, [&](auto&) {
            for (int edit = 0; edit < 8; ++edit) source.random_edit(random);
        });
        shown.wait_for_splice_and_frame(splices);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_EightRandomEdits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// Typing a letter keeps every other row; removing it brings them back.
void BM_SearchLetterHalvesTheRows(benchmark::State& state) {
    if (!init_display()) return state.SkipWithError("no display");
    KeyedList source(rows);
    ListWindow shown(source);
    // A copy of the full key list, from which each later pass restores the rows.
    const std::vector<std::uint64_t> all = source.keys();
    bool filtered = false;
    for (auto _ : state) {
        state.PauseTiming();
        // The first pass already starts with every row, so there is nothing to restore.
        if (filtered) {
            const std::uint64_t splices = shown.snapshot().splices;
            source.change(shown.list, [&](std::vector<std::uint64_t>& keys) { keys = all; });
            // Waiting here keeps the restoring splice and its frame out of the time taken below.
            shown.wait_for_splice_and_frame(splices);
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        const std::uint64_t splices = shown.snapshot().splices;
        // Keys 1, 2, 3, 4 become 1, 3.
        source.change(shown.list, [&](std::vector<std::uint64_t>& keys) { std::erase_if(keys, [](std::uint64_t key) { return key % 2 == 0; }); });
        shown.wait_for_splice_and_frame(splices);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        filtered = true;
    }
}
BENCHMARK(BM_SearchLetterHalvesTheRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One page per frame from the top to the bottom.
void BM_PageThroughTheList(benchmark::State& state) {
    if (!init_display()) return state.SkipWithError("no display");
    KeyedList source(rows);
    ListWindow shown(source);
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(kuv::gtk::lists::scrolled_window_of(shown.outer));
    double worst = 0;
    std::uint64_t frames = 0;
    double total = 0;
    for (auto _ : state) {
        gtk_adjustment_set_value(vertical, 0);
        // With 0, any splice already counted satisfies the first wait, so what remains is to let a
        // frame pass after the jump to the top before timing starts.
        shown.wait_for_splice_and_frame(0);
        const auto start = Clock::now();
        auto last = start;
        // The end is reached when value plus page size comes within 1 of the upper bound, which is
        // read afresh for each page. With page 700 and upper 7000, nine steps end at 6300.
        while (gtk_adjustment_get_value(vertical) + gtk_adjustment_get_page_size(vertical) <
               gtk_adjustment_get_upper(vertical) - 1) {
            // GTK clamps the value to upper minus page size, so the last step may be shorter than
            // a page.
            gtk_adjustment_set_value(vertical, gtk_adjustment_get_value(vertical) + gtk_adjustment_get_page_size(vertical));
            const std::uint64_t painted = shown.painted;
            ListWindow::wait([&] { return shown.painted > painted; });
            const auto now = Clock::now();
            worst = std::max(worst, std::chrono::duration<double>(now - last).count());
            last = now;
            ++frames;
        }
        // Ends at the last painted frame, so the total is the sum of the frame intervals.
        total += std::chrono::duration<double>(last - start).count();
    }
    state.counters["pages"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    // 20 frames in 0.4 s give 50; the total stays 0 if the list fits on one page.
    state.counters["fps"] = total > 0 ? static_cast<double>(frames) / total : 0;
    state.counters["worst_frame_ms"] = worst * 1000;
}
// Without manual time, the reported time also includes the return to the top.
BENCHMARK(BM_PageThroughTheList)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
