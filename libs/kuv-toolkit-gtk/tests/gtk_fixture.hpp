// Shared by the toolkit tests that need a display: GTK and libadwaita set up
// once per process, and a way to let the main loop run until something
// happened.
#pragma once

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>

namespace kuv::gtk::testing {

inline void init_toolkit() {
    static const bool ready = [] {
        if (!gtk_init_check()) return false;
        adw_init();
        return true;
    }();
    ASSERT_TRUE(ready) << "no display: run under xvfb-run";
}

// Iterates the default main context until the condition holds; false when
// it did not within the time.
inline bool run_until(const std::function<bool()>& condition,
                      std::chrono::milliseconds within = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
    }
    return true;
}

// Lets pending sources run for a while.
inline void run_for(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    run_until([&] { return std::chrono::steady_clock::now() >= until; }, duration + std::chrono::seconds(1));
}

class GtkTest : public ::testing::Test {
protected:
    void SetUp() override { init_toolkit(); }
};

// The first widget below `root` (itself included), depth first, that the
// test accepts.
inline GtkWidget* find_widget(GtkWidget* root, const std::function<bool(GtkWidget*)>& test) {
    if (root == nullptr) return nullptr;
    if (test(root)) return root;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = find_widget(child, test)) return found;
    return nullptr;
}

} // namespace kuv::gtk::testing
