// A navigation sidebar with sectioned rows on real widgets: its list shows
// each section's header above its items and, scrolled, pins the header of
// the section at the top.
#include "controls_fixture.hpp"
#include "lists/list_view.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/pieces/nav_sidebar.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>

#include <string>
#include <vector>

namespace {

using kuv::NavItem;
using kuv::NavSectionEntry;
using kuv::NodeId;
using kuv::gtk::testing::run_until;

// The list fills over several turns of the main loop, so the tests wait with run_until for a state
// instead of checking straight after a change.
class NavSections : public kuv::gtk::testing::Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        // As the program does: the List posts its row requests.
        kuv::install_main_poster([](kuv::OnceFn<void()> work) {
            // Posted work runs from an idle callback, after the current call has returned. The
            // lambda is mutable because the work can be run once and is moved out when it is.
            kuv::gtk::idle_add_once([work = std::move(work)]() mutable { kuv::run_or_defer(std::move(work)); });
        });
        kuv::nav::reset();
    }
    void TearDown() override {
        Controls::TearDown();
        kuv::nav::reset();
    }

    // Keys are the prefix and a number from 0, so items("p", 12) gives p0 to p11 with the titles
    // Item p0 to Item p11.
    static std::vector<NavSectionEntry<std::string>> items(const std::string& prefix, int count) {
        std::vector<NavSectionEntry<std::string>> entries;
        for (int i = 0; i < count; ++i) {
            const std::string key = prefix + std::to_string(i);
            entries.emplace_back(NavItem<std::string>(key, "Item " + key));
        }
        return entries;
    }

    // The texts of the visible labels inside a widget, in order.
    static std::vector<std::string> labels(GtkWidget* widget) {
        std::vector<std::string> texts;
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
            // A child its parent has hidden is skipped together with everything inside it. The
            // widget passed in is not examined itself, so a bare label would give no texts.
            if (!gtk_widget_get_child_visible(child)) continue;
            if (GTK_IS_LABEL(child)) {
                if (const char* text = gtk_label_get_text(GTK_LABEL(child)); text && *text) texts.emplace_back(text);
            } else {
                for (auto& inner : labels(child)) texts.push_back(std::move(inner));
            }
        }
        return texts;
    }
};

TEST_F(NavSections, TheRowsShowTheirSectionsAndPinTheOneAtTheTop) {
    auto chosen = kuv::create_signal(owner, std::string());
    auto sidebar = kuv::NavSidebar<std::string>()
                       .section("Places", items("p", 12))
                       .section("Lists", items("l", 12))
                       .selected_by(kuv::Binding<std::string>::of(chosen))
                       .title("Planner")
                       .unroutable()
                       .without_sidebar_toggle()
                       .sectioned({});
    kuv::gtk::set_event_sink([](std::uint64_t key, kuv::Event event) {
        kuv::event_sink(NodeId::unpack(key), std::move(event));
    });
    kuv::with_owner(owner, [&] { return std::move(sidebar).mount(root); });
    show();
    // Mounting returns the sidebar's node, so the list inside it is found by its element id.
    const auto list = kuv::tree::find_by_element_id("nav_sections");
    ASSERT_TRUE(list);
    GtkWidget* outer = widget_of(*list);
    ASSERT_TRUE(run_until([&] {
        const auto shown = kuv::gtk::lists::list_snapshot(outer);
        // Section headers count as rows: 12 + 12 items and 2 headers make 26. Bound rows are those
        // that have a cell at the moment, and the wait lasts until there is at least one.
        return shown && shown->rows == 26 && !shown->bound.empty();
    })) << "24 items under 2 headers";

    // Positions count the headers too: 0 is Places, 1 to 12 are its items and 13 is Lists. A
    // position that has no cell now gives an empty list, so a wait on it simply goes on.
    const auto shown_at = [&](std::uint64_t position) {
        const auto shown = kuv::gtk::lists::list_snapshot(outer);
        for (const auto& row : shown->bound)
            if (row.position == position) return labels(row.cell);
        return std::vector<std::string>();
    };
    ASSERT_TRUE(run_until([&] { return shown_at(0) == std::vector<std::string>{"Places"}; }));
    EXPECT_EQ(shown_at(1), std::vector<std::string>{"Item p0"});

    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(kuv::gtk::lists::scrolled_window_of(outer));
    // Scrolling needs content taller than the view, so this waits until it exceeds the page by
    // more than 200 pixels.
    ASSERT_TRUE(run_until([&] { return gtk_adjustment_get_upper(vertical) > gtk_adjustment_get_page_size(vertical) + 200; }));
    // GTK clamps the value to the upper bound less the page size, so asking for the upper bound
    // lands at the end.
    gtk_adjustment_set_value(vertical, gtk_adjustment_get_upper(vertical));
    ASSERT_TRUE(run_until([&] {
        GtkWidget* pinned = kuv::gtk::lists::pinned_header_of(outer);
        return pinned && labels(pinned) == std::vector<std::string>{"Lists"};
    })) << "at the end the second section's header is pinned";
    gtk_adjustment_set_value(vertical, 0);
    // Back at the top the Places header is in view as an ordinary row, and no pinned copy may
    // remain.
    EXPECT_TRUE(run_until([&] { return kuv::gtk::lists::pinned_header_of(outer) == nullptr; }));
}

} // namespace
