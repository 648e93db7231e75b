// A native tree with the library's renderers, installed as the framework's
// tree, for the tests of the native controls; and finding the widgets a
// control is made of.
#pragma once

#include "app_fixture.hpp"

#include <kuv/core/piece.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/install.hpp>

#include <memory>
#include <vector>

namespace kuv::gtk::testing {

// A tree with the library's renderers, installed as the framework's tree,
// whose widgets deliver their events to the nodes' handlers.
class Controls : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        kuv::install_flush_scheduler([] { kuv::drain_effects(); });
        host = g_object_ref_sink(gtk_fixed_new());
        auto native = std::make_unique<kuv::gtk::NativeTree>(kuv::gtk::build_renderer_registry());
        tree = native.get();
        kuv::install_tree(std::move(native));
        root = kuv::with_tree([&](kuv::Tree&) { return tree->mount_root(host, 400, 300); });
        owner = kuv::create_owner();
    }
    void TearDown() override {
        if (window) gtk_window_destroy(GTK_WINDOW(window));
        kuv::dispose_owner(owner);
        kuv::gtk::set_event_sink(nullptr);
        kuv::install_tree(nullptr);
        kuv::install_flush_scheduler(nullptr);
        g_object_unref(host);
    }

    // Events go to the recorder only; the node's handlers do not run.
    template <class Props>
    NodeId node(const char* kind, Props props) {
        return kuv::with_tree([&](kuv::Tree& t) {
            const NodeId created = t.create_node(kind, AnyValue::make<Props>(std::move(props)),
                                                 std::make_shared<kuv::IntrinsicDelegate>(), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
            t.append_child(root, created);
            return created;
        });
    }
    template <class Piece>
    NodeId mount(Piece piece) {
        kuv::gtk::set_event_sink([](std::uint64_t key, Event event) {
            kuv::event_sink(NodeId::unpack(key), std::move(event));
        });
        return kuv::with_owner(owner, [&] { return kuv::mount_piece(std::move(piece), root); });
    }
    GtkWidget* widget_of(NodeId id) {
        return kuv::with_tree([&](kuv::Tree& t) { return static_cast<GtkWidget*>(t.native_view(id)->get()); });
    }
    // A built-in control's update goes through the typed door, a registered control's as it is.
    template <class Update>
    void send(NodeId id, Update update) {
        kuv::with_tree([&](kuv::Tree& t) {
            if constexpr (kuv::BuiltinUpdateValue<Update>) t.apply_update(id, std::move(update), kuv::Relayout::No);
            else t.apply_registered_update(id, AnyValue::make<Update>(std::move(update)), kuv::Relayout::No);
        });
    }

    // Puts the tree in a window on the display: a text view lays out its
    // lines only once it is shown.
    void show() {
        window = gtk_window_new();
        gtk_window_set_child(GTK_WINDOW(window), host);
        gtk_window_present(GTK_WINDOW(window));
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(host); }));
    }

    GtkWidget* window = nullptr;
    const kuv::gtk::RendererRegistry tree_renderers = kuv::gtk::build_renderer_registry();
    GtkWidget* host = nullptr;
    kuv::gtk::NativeTree* tree = nullptr;
    NodeId root;
    kuv::Owner owner;
};

inline GtkWidget* first_of_type(GtkWidget* widget, GType type) {
    std::vector<GtkWidget*> found;
    collect_of_type(widget, type, found);
    return found.empty() ? nullptr : found.front();
}

} // namespace kuv::gtk::testing
