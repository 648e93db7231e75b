// A selectable label reports each new selection as byte offsets, once, and
// a cleared one as (0, 0), once.
#include "gtk_fixture.hpp"
#include "text/label_selection.hpp"

#include <kuv/toolkit-gtk/event_delivery.hpp>

#include <utility>
#include <vector>

namespace {

using kuv::gtk::testing::GtkTest;

class LabelSelection : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        if (HasFatalFailure()) return;
        kuv::gtk::set_event_sink([this](std::uint64_t key, kuv::Event event) {
            if (const auto* changed = event.get<kuv::ev::TextSelectionChanged>())
                delivered.push_back({key, changed->start, changed->end});
        });
        // Five characters, the second two bytes long.
        label = g_object_ref_sink(gtk_label_new("a\xc3\xa9xyz"));
        gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    }
    void TearDown() override {
        kuv::gtk::set_event_sink(nullptr);
        if (label) g_object_unref(label);
    }
    // Selects characters and waits for the deferred check. A label that
    // learns late that it no longer owns the primary selection drops its
    // selection, so the display's news of the previous step is taken in first.
    void select(int start, int end) {
        ASSERT_TRUE(kuv::gtk::testing::take_display_events());
        gtk_label_select_region(GTK_LABEL(label), start, end);
        g_object_notify(G_OBJECT(label), "has-focus");
        ASSERT_TRUE(kuv::gtk::testing::run_queued_steps());
    }

    struct Delivered {
        std::uint64_t key, start, end;
        friend bool operator==(const Delivered&, const Delivered&) = default;
    };
    std::vector<Delivered> delivered;
    GtkWidget* label = nullptr;
};

TEST_F(LabelSelection, EachChangeIsReportedOnceInBytes) {
    kuv::gtk::text::track_label_selection(label, 42);
    select(1, 3);
    select(1, 3);
    ASSERT_EQ(delivered, (std::vector<Delivered>{{42, 1, 4}}));
    select(0, 0);
    select(0, 0);
    EXPECT_EQ(delivered, (std::vector<Delivered>{{42, 1, 4}, {42, 0, 0}}));
    select(3, -1); // to the end
    EXPECT_EQ(delivered.back(), (Delivered{42, 4, 6}));
}

TEST_F(LabelSelection, TrackingAgainStartsFromNoSelection) {
    kuv::gtk::text::track_label_selection(label, 1);
    select(0, 2);
    kuv::gtk::text::track_label_selection(label, 2);
    select(0, 2);
    EXPECT_EQ(delivered, (std::vector<Delivered>{{1, 0, 3}, {2, 0, 3}}));
}

TEST_F(LabelSelection, AnUntrackedLabelReportsNothing) {
    select(0, 2);
    EXPECT_TRUE(delivered.empty());
}

} // namespace
