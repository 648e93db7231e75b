// Settings pieces in a real window on the virtual display: the native tree
// with the renderers the toolkit's table holds, events delivered to the
// framework, and helpers that find the widgets a test acts on.
#pragma once

#include <kuv/ambient/appearance.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/piece-settings/panel.hpp>
#include <kuv/piece-settings/window.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/preferences_window.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/glib_loop.hpp>

#include <adwaita.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gtk_fixture.hpp"

namespace kuv::settings::testing {

using kuv::gtk::testing::find_widget;

inline bool titled(GtkWidget* widget, const char* title) {
    return ADW_IS_PREFERENCES_ROW(widget) && adw_preferences_row_get_title(ADW_PREFERENCES_ROW(widget)) == std::string(title);
}

class SettingsWindowTest : public kuv::gtk::testing::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        kuv::testing::install_glib_posters();
        set_toolkit_name("gtk");
        localization::set_locale("en");
        host = gtk_fixed_new();
        auto native = std::make_unique<kuv::gtk::NativeTree>(kuv::gtk::build_renderer_registry());
        kuv::gtk::NativeTree* tree = native.get();
        install_tree(std::move(native));
        root = with_tree([&](Tree&) { return tree->mount_root(host, 560, 640); });
        window = make_window();
        kuv::gtk::set_event_sink([](std::uint64_t key, Event event) {
            event_sink(key == no_target ? std::nullopt : std::optional(NodeId::unpack(key)), std::move(event));
        });
        owner = create_owner();
    }
    void TearDown() override {
        dispose_owner(owner);
        kuv::gtk::set_event_sink(nullptr);
        install_tree(nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
    }

    // A plain window around the root's host; the panel shows its pages in a stack.
    virtual GtkWidget* make_window() {
        GtkWidget* made = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(made), 560, 640);
        gtk_window_set_child(GTK_WINDOW(made), host);
        return made;
    }
    // The widget that is mapped once the content shows.
    virtual GtkWidget* shown_widget() { return host; }

    // Mounts the settings window's content for these groups and shows it.
    void show(Preferences description) {
        registry = std::move(description).install();
        show_piece(settings_group_list(registry));
    }
    void show_piece(AnyPieceBox piece) {
        with_owner(owner, [&] { std::move(*piece).mount(root); });
        drain_effects();
        gtk_window_present(GTK_WINDOW(window));
        ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_mapped(shown_widget()); }));
        settle();
    }

    // Lets events, effects, layout and drawing run their course: each round
    // waits for the steps queued so far and, while the content shows, for a
    // frame of it.
    void settle() {
        for (int round = 0; round < 5; ++round) {
            drain_effects();
            tree::relayout();
            ASSERT_TRUE(kuv::gtk::testing::run_queued_steps());
            if (GtkWidget* drawn = shown_widget(); gtk_widget_get_mapped(drawn)) {
                ASSERT_TRUE(kuv::gtk::testing::run_to_next_frame(drawn));
            }
        }
    }

    GtkWidget* row(const char* title) {
        GtkWidget* found = find_widget(window, [&](GtkWidget* each) { return titled(each, title); });
        EXPECT_NE(found, nullptr) << title;
        return found;
    }
    template <class Test>
    GtkWidget* inside(GtkWidget* widget, Test test) {
        GtkWidget* found = widget ? find_widget(widget, test) : nullptr;
        EXPECT_NE(found, nullptr);
        return found;
    }
    static GtkWidget* button_labelled(GtkWidget* widget, const char* text) {
        return find_widget(widget, [&](GtkWidget* each) {
            return GTK_IS_BUTTON(each) && gtk_button_get_label(GTK_BUTTON(each)) &&
                   gtk_button_get_label(GTK_BUTTON(each)) == std::string(text);
        });
    }
    static std::vector<std::string> label_texts(GtkWidget* widget) {
        std::vector<std::string> texts;
        if (GTK_IS_LABEL(widget)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
            for (std::string& text : label_texts(child)) texts.push_back(std::move(text));
        return texts;
    }
    GtkWidget* stack() { return inside(window, [](GtkWidget* each) { return ADW_IS_VIEW_STACK(each); }); }

    GtkWidget* window = nullptr;
    GtkWidget* host = nullptr;
    NodeId root;
    Owner owner;
    std::shared_ptr<SettingsRegistry> registry;
};

// The settings window as the toolkit's preferences window, the root's host
// inside it as the framework's window would have it.
class PreferencesWindowTest : public SettingsWindowTest {
protected:
    GtkWidget* make_window() override {
        AppConfig description;
        description.title = "Settings";
        description.default_size = {560, 640};
        const kuv::gtk::BuiltWindow built = kuv::gtk::build_preferences_window(nullptr, description, root.packed());
        gtk_fixed_put(GTK_FIXED(built.content_host), host, 0, 0);
        return GTK_WIDGET(built.window);
    }
    GtkWidget* shown_widget() override { return window; }
    AdwPreferencesWindow* dialog() { return ADW_PREFERENCES_WINDOW(window); }
};

} // namespace kuv::settings::testing
