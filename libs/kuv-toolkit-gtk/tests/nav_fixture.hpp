// Arranging nodes in a native tree over a real window: nodes made with
// typed props, the events their widgets deliver, and finding widgets inside
// the arrangements.
#pragma once

#include "native_tree_fixture.hpp"

#include <kuv/base/any_value.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv::gtk::testing {

class NavTest : public NativeTreeTest {
protected:
    void SetUp() override {
        NativeTreeTest::SetUp();
        set_event_sink([this](std::uint64_t key, Event event) { events.emplace_back(key, std::move(event)); });
    }
    void TearDown() override {
        set_event_sink(nullptr);
        NativeTreeTest::TearDown();
    }

    template <class Props>
    NodeId make(std::string_view kind, Props props) {
        return tree->create_node(kind, AnyValue::make<Props>(std::move(props)), std::make_shared<IntrinsicDelegate>(),
                                 {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
    }

    // The events delivered to the node, in order.
    std::vector<Event> events_for(NodeId node) const {
        std::vector<Event> found;
        for (const auto& [key, event] : events)
            if (key == node.packed()) found.push_back(event);
        return found;
    }

    std::vector<std::pair<std::uint64_t, Event>> events;
};

inline GtkWidget* find_css(GtkWidget* root, const char* css_class) {
    return find_widget(root, [css_class](GtkWidget* widget) { return gtk_widget_has_css_class(widget, css_class); });
}

inline std::vector<GtkWidget*> children_of(GtkWidget* widget) {
    std::vector<GtkWidget*> children;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        children.push_back(child);
    return children;
}

} // namespace kuv::gtk::testing
