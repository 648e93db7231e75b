// Covers over a real root fixed: shown over the whole viewport or its lower
// half, following the viewport's size, dismissed by Escape when they allow
// it, and hidden.
#include "app_fixture.hpp"
#include "nav_fixture.hpp"

#include "../src/nav/covers.hpp"
#include "../src/shell/main_window.hpp"

#include <kuv/window/windows.hpp>

namespace kuv::gtk::testing {
namespace {

CoverProps cover_props(bool sheet, bool dismissable) {
    CoverProps props;
    props.sheet_requested = sheet;
    props.dismissable = dismissable;
    return props;
}

class CoverTest : public NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        gtk_window_set_default_size(GTK_WINDOW(window), 801, 601);
        show();
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(host) == 801 && gtk_widget_get_height(host) == 601; }));
    }
    void TearDown() override {
        for (NodeId cover : covers) present(cover, false);
        NavTest::TearDown();
    }

    NodeId add_cover(bool sheet, bool dismissable = true) {
        const NodeId cover = make("kuv.cover", cover_props(sheet, dismissable));
        tree->append_child(root, cover);
        covers.push_back(cover);
        return cover;
    }
    void present(NodeId cover, bool shown) {
        tree->apply_modifier(cover, AnyValue::make<CoverPresentation>(CoverPresentation{shown, false}), kuv::Relayout::No);
    }
    // Whether the cover comes to lie at y with the height, across the root.
    bool lies_at(NodeId cover, double y, double height) {
        return run_until([&] {
            graphene_rect_t bounds;
            return gtk_widget_compute_bounds(widget_of(cover), host, &bounds) && bounds.origin.y == y &&
                   bounds.size.height == height && bounds.size.width == gtk_widget_get_width(host);
        });
    }
    std::optional<ev::Resized> last_size(NodeId cover) {
        std::optional<ev::Resized> last;
        for (const Event& event : events_for(cover))
            if (const auto* resized = event.get<ev::Resized>()) last = *resized;
        return last;
    }

    std::vector<NodeId> covers;
};

TEST_F(CoverTest, CoversLieOverTheViewportOrItsLowerHalf) {
    const NodeId full = add_cover(false);
    const NodeId sheet = add_cover(true);
    EXPECT_FALSE(gtk_widget_get_visible(widget_of(sheet))) << "hidden until presented";
    present(full, true);
    present(sheet, true);
    EXPECT_TRUE(gtk_widget_get_visible(widget_of(full)));
    EXPECT_TRUE(gtk_widget_has_css_class(widget_of(full), "background"));
    EXPECT_TRUE(lies_at(full, 0, 601));
    // Half of 601 is 300.5, rounded away from zero.
    EXPECT_TRUE(lies_at(sheet, 300, 301));
    EXPECT_EQ(last_size(sheet), (ev::Resized{801, 301}));
    EXPECT_EQ(nav::shown_cover_count(), 2u);

    nav::place_covers(801, 500);
    EXPECT_TRUE(lies_at(full, 0, 500));
    EXPECT_TRUE(lies_at(sheet, 250, 250));
    EXPECT_EQ(last_size(full), (ev::Resized{801, 500}));
}

TEST_F(CoverTest, EscapeAsksOnlyADismissableTopCoverToGoBack) {
    EXPECT_FALSE(nav::dismiss_top_cover()) << "no cover shown";
    const NodeId sheet = add_cover(true);
    const NodeId fixed = add_cover(false, false);
    present(sheet, true);
    present(fixed, true);
    EXPECT_FALSE(nav::dismiss_top_cover()) << "the top cover does not allow it";
    present(fixed, false);
    EXPECT_TRUE(nav::dismiss_top_cover());
    bool asked = false;
    for (const Event& event : events_for(sheet)) {
        const auto* dismissed = event.get<ev::DismissRequested>();
        asked = asked || (dismissed && dismissed->reason == ev::DismissReason::BackRequest);
    }
    EXPECT_TRUE(asked);
}

TEST_F(CoverTest, HidingRemovesEveryShowingAndTellsTheNode) {
    const NodeId cover = add_cover(false);
    present(cover, true);
    present(cover, true);
    EXPECT_EQ(nav::shown_cover_count(), 2u);
    present(cover, false);
    EXPECT_EQ(nav::shown_cover_count(), 0u);
    EXPECT_FALSE(gtk_widget_get_visible(widget_of(cover)));
    bool dismissed = false;
    for (const Event& event : events_for(cover)) dismissed = dismissed || event.get<ev::CoverDismissed>() != nullptr;
    EXPECT_TRUE(dismissed);
    // Shown again, it goes back into the root.
    present(cover, true);
    EXPECT_EQ(gtk_widget_get_parent(widget_of(cover)), host);
}

TEST_F(CoverTest, DestroyedCoverNodeTakesItsShownWidgetAlong) {
    const NodeId cover = add_cover(false);
    present(cover, true);
    GWeakRef held;
    g_weak_ref_init(&held, widget_of(cover));
    covers.clear();
    tree->detach(cover);
    dispose_owner(owner);
    owner = create_owner();
    tree->layout_if_needed();
    EXPECT_FALSE(tree->contains(cover));
    EXPECT_EQ(nav::shown_cover_count(), 0u);
    EXPECT_TRUE(run_until([&] {
        auto* alive = static_cast<GObject*>(g_weak_ref_get(&held));
        if (alive) g_object_unref(alive);
        return alive == nullptr;
    }));
    g_weak_ref_clear(&held);
    EXPECT_FALSE(nav::dismiss_top_cover());
}

// The main window's key controller for covers, which sees keys before any widget.
GtkEventController* cover_key_controller(GtkWidget* window) {
    GtkEventController* found = nullptr;
    GListModel* controllers = gtk_widget_observe_controllers(window);
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_EVENT_CONTROLLER_KEY(controller) &&
            g_strcmp0(gtk_event_controller_get_name(controller), "kuv-cover-escape") == 0)
            found = controller;
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
}

gboolean press(GtkEventController* keys, guint key) {
    gboolean handled = FALSE;
    g_signal_emit_by_name(keys, "key-pressed", key, 9u, GdkModifierType{}, &handled);
    return handled;
}

TEST_F(AppTest, EscapeOnTheMainWindowAsksTheTopCoverToGoBack) {
    EventRecorder recorder;
    std::unique_ptr<NativeTree> tree;
    const Owner owner = create_owner();
    GtkWindow* window = nullptr;
    NodeId cover;
    detail::StartData start{AppConfig{}, [&](const MountRequest& request) {
                                window = request.window;
                                tree = std::make_unique<NativeTree>();
                                const NodeId root = tree->mount_root(request.content_host, request.width,
                                                                    request.content_height);
                                cover = tree->create_node("kuv.cover", AnyValue::make<CoverProps>(cover_props(true, true)),
                                                          std::make_shared<IntrinsicDelegate>(), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
                                tree->append_child(root, cover);
                            }};
    detail::present_main_window(std::move(start), application);
    ASSERT_NE(window, nullptr);
    GtkEventController* keys = cover_key_controller(GTK_WIDGET(window));
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(gtk_event_controller_get_propagation_phase(keys), GTK_PHASE_CAPTURE);

    EXPECT_FALSE(press(keys, GDK_KEY_Escape)) << "no cover shown: the key goes on";
    tree->apply_modifier(cover, AnyValue::make<CoverPresentation>(CoverPresentation{true, false}), kuv::Relayout::No);
    EXPECT_FALSE(press(keys, GDK_KEY_Return));
    EXPECT_TRUE(press(keys, GDK_KEY_Escape));
    const auto asked = recorder.of<ev::DismissRequested>();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, cover.packed());

    tree->apply_modifier(cover, AnyValue::make<CoverPresentation>(CoverPresentation{false, false}), kuv::Relayout::No);
    tree.reset();
    dispose_owner(owner);
    gtk_window_destroy(window);
}

} // namespace
} // namespace kuv::gtk::testing
