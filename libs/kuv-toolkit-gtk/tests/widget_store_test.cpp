// Widget stores forget what belonged to a widget once it is finalised.
#include "gtk_fixture.hpp"

#include <kuv/base/log.hpp>
#include <kuv/toolkit-gtk/widget_store.hpp>

#include <string>
#include <vector>

namespace {

using kuv::gtk::WidgetStore;
using kuv::gtk::testing::GtkTest;

TEST_F(GtkTest, AFinalisedWidgetsEntryIsReleasedAndAnotherWidgetKeepsItsOwn) {
    std::vector<std::string> released;
    WidgetStore<std::string> styles([&](std::string value) { released.push_back(std::move(value)); });
    GtkWidget* save = g_object_ref_sink(gtk_button_new());
    GtkWidget* cancel = g_object_ref_sink(gtk_button_new());
    styles.insert(save, "suggested");
    styles.insert(save, "flat");  // replaces, without a release
    styles.insert(cancel, "plain");
    EXPECT_EQ(styles.size(), 2u);

    g_object_unref(save);
    EXPECT_EQ(released, std::vector<std::string>{"flat"});
    EXPECT_EQ(styles.size(), 1u);
    ASSERT_NE(styles.find(cancel), nullptr);
    EXPECT_EQ(*styles.find(cancel), "plain");

    // Taken out by hand: nothing left to release.
    EXPECT_EQ(styles.remove(cancel), "plain");
    g_object_unref(cancel);
    EXPECT_EQ(released.size(), 1u);
}

TEST_F(GtkTest, AStoreGoneBeforeItsWidgetsLeavesTheirFinalisationAlone) {
    GtkWidget* label = g_object_ref_sink(gtk_label_new("Later"));
    int releases = 0;
    {
        WidgetStore<int> marks([&](int) { ++releases; });
        marks.insert(label, 1);
    }
    g_object_unref(label);
    EXPECT_EQ(releases, 0);
}

TEST_F(GtkTest, APanickingReleaseHandlerIsContained) {
    kuv::log::Capture capture;
    WidgetStore<int> marks([](int) { throw std::runtime_error("release failed"); });
    GtkWidget* label = g_object_ref_sink(gtk_label_new("Gone"));
    marks.insert(label, 7);
    g_object_unref(label);
    EXPECT_EQ(marks.size(), 0u);
    EXPECT_EQ(capture.messages("kuv_process::ffi_guard"),
              std::vector<std::string>{"panic contained at an FFI boundary: release failed"});
}

} // namespace
