// Covers over a real root fixed: shown over the whole viewport or its lower
// half, following the viewport's size, dismissed by Escape when they allow
// it, and hidden; the cover piece so too, wherever it is mounted.
#include "app_fixture.hpp"
#include "controls_fixture.hpp"
#include "nav_fixture.hpp"
#include "widget_pixels.hpp"

#include "../src/nav/covers.hpp"
#include "../src/shell/main_window.hpp"

#include <kuv/ambient/ambient.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/cover.hpp>
#include <kuv/pieces/decoration.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/signal.hpp>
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
    void present(NodeId cover, bool shown, bool fallback = false) {
        tree->apply_update(cover, CoverPresentation{shown, fallback}, kuv::Relayout::No);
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

// GTK has no cover sheets: a sheet shown with the fallback mark lies over
// the whole window, also when the window's size changes, and shown again
// without the mark it is the sheet it asked to be.
TEST_F(CoverTest, ASheetShownWithTheFallbackMarkLiesOverTheWholeWindow) {
    const NodeId sheet = add_cover(true);
    present(sheet, true, true);
    EXPECT_TRUE(lies_at(sheet, 0, 601));
    EXPECT_EQ(last_size(sheet), (ev::Resized{801, 601}));
    nav::place_covers(801, 500);
    EXPECT_TRUE(lies_at(sheet, 0, 500));
    present(sheet, false);
    present(sheet, true);
    EXPECT_TRUE(lies_at(sheet, 300, 301));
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

TEST_F(CoverTest, ACoverShownTwiceIsListedOnceAndHidingTellsTheNode) {
    const NodeId cover = add_cover(false);
    present(cover, true);
    present(cover, true);
    EXPECT_EQ(nav::shown_cover_count(), 1u);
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

// Only a fixed container places a cover; one held elsewhere stays where it
// is and still follows the viewport's size.
TEST_F(CoverTest, ACoverOutsideAFixedContainerKeepsItsPlaceAndFollowsTheSize) {
    const NodeId cover = add_cover(true);
    present(cover, true);
    GtkWidget* widget = widget_of(cover);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_object_ref(widget);
    gtk_fixed_remove(GTK_FIXED(host), widget);
    gtk_box_append(GTK_BOX(box), widget);
    g_object_unref(widget);
    gtk_fixed_put(GTK_FIXED(host), box, 0, 40);

    nav::place_covers(801, 500);
    int width = 0;
    int height = 0;
    gtk_widget_get_size_request(widget, &width, &height);
    EXPECT_EQ(width, 801);
    EXPECT_EQ(height, 250);
    EXPECT_EQ(last_size(cover), (ev::Resized{801, 250}));
    EXPECT_EQ(gtk_widget_get_parent(widget), box);
    graphene_rect_t bounds;
    ASSERT_TRUE(run_until([&] { return gtk_widget_compute_bounds(widget, host, &bounds) && bounds.size.height == 250; }));
    EXPECT_EQ(bounds.origin.y, 40) << "at the top of its box, not at the lower half";

    // Back in the root, as the tree left it.
    g_object_ref(widget);
    gtk_box_remove(GTK_BOX(box), widget);
    gtk_fixed_remove(GTK_FIXED(host), box);
    gtk_fixed_put(GTK_FIXED(host), widget, 0, 0);
    g_object_unref(widget);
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
    GtkEventController* keys = named_controller(GTK_WIDGET(window), "kuv-cover-escape");
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(gtk_event_controller_get_propagation_phase(keys), GTK_PHASE_CAPTURE);

    EXPECT_FALSE(press(keys, GDK_KEY_Escape)) << "no cover shown: the key goes on";
    tree->apply_update(cover, CoverPresentation{true, false}, kuv::Relayout::No);
    EXPECT_FALSE(press(keys, GDK_KEY_Return));
    EXPECT_TRUE(press(keys, GDK_KEY_Escape));
    const auto asked = recorder.of<ev::DismissRequested>();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, cover.packed());

    tree->apply_update(cover, CoverPresentation{false, false}, kuv::Relayout::No);
    tree.reset();
    dispose_owner(owner);
    gtk_window_destroy(window);
}

class CoverPiece : public Controls {
protected:
    // A window of a size a sheet's card fits in; covers keep the size the
    // content had when they were shown (the main window places them again).
    void SetUp() override {
        Controls::SetUp();
        window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
        gtk_window_set_child(GTK_WINDOW(window), host);
        gtk_window_present(GTK_WINDOW(window));
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(host) == 600 && gtk_widget_get_height(host) == 400; }));
        nav::dismiss_covers_on_escape(GTK_WINDOW(window));
    }
    // Whether the widget lies over the whole root, at its origin.
    bool covers_root(GtkWidget* widget) {
        graphene_rect_t bounds;
        return gtk_widget_get_mapped(widget) && gtk_widget_compute_bounds(widget, host, &bounds) &&
               bounds.origin.x == 0 && bounds.origin.y == 0 && bounds.size.width == gtk_widget_get_width(host) &&
               bounds.size.height == gtk_widget_get_height(host);
    }
};

// A sheet, which GTK has not, is a card in the middle of the dimmed window;
// any other cover is a page as opaque as the window.
TEST_F(CoverPiece, ASheetIsACardOverTheDimmedWindowAndAnyOtherCoverAPage) {
    for (const bool sheet : {true, false}) {
        SCOPED_TRACE(sheet ? "sheet" : "page");
        auto presented = create_signal(owner, std::optional<std::string>("details"));
        CoverSettings settings(presented, [](const std::string& key) { return erase(label(key)); });
        settings.presentation = {static_cast<std::uint8_t>(sheet ? 1 : 0), 0, 0};
        const NodeId row = mount(kuv::row(group(label("Inbox"), Cover{std::move(settings)}), 8));
        GtkWidget* cover = find_widget(host, [](GtkWidget* widget) { return gtk_widget_has_css_class(widget, "kuv-cover"); });
        ASSERT_NE(cover, nullptr);
        EXPECT_TRUE(run_until([&] { return covers_root(cover); }));
        EXPECT_EQ(gtk_widget_has_css_class(cover, "background"), !sheet) << "a sheet's backdrop lets the window show";
        GtkWidget* card = find_widget(gtk_widget_get_first_child(cover), [](GtkWidget* widget) {
            return gtk_widget_has_css_class(widget, "background");
        });
        EXPECT_EQ(card != nullptr, sheet);
        if (card) {
            EXPECT_TRUE(run_until([&] {
                graphene_rect_t bounds;
                return gtk_widget_compute_bounds(card, host, &bounds) && bounds.size.width > 0 &&
                       bounds.size.width < gtk_widget_get_width(host) &&
                       std::abs(2 * bounds.origin.x + bounds.size.width - gtk_widget_get_width(host)) <= 1;
            })) << "the card is not in the middle";
        }
        tree::destroy_subtree(row);
    }
}

// Mounted inside a row, the cover still lies over the whole window, on
// top, through layout passes; Escape in the window dismisses it once, and
// its content goes when GTK has hidden it.
TEST_F(CoverPiece, InsideARowItLiesOverTheWholeWindowUntilEscapeDismissesItOnce) {
    auto presented = create_signal(owner, std::optional<std::string>());
    auto cleared = std::make_shared<int>(0);
    with_owner(owner, [&] {
        create_effect([presented, cleared, was_shown = false]() mutable {
            const bool shown = presented.get().has_value();
            if (was_shown && !shown) ++*cleared;
            was_shown = shown;
        });
    });
    const NodeId row = mount(kuv::row(group(label("Inbox")), 8));
    const NodeId cover_node = with_owner(owner, [&] {
        return mount_piece(cover(presented, [](const std::string& key) { return erase(button("Close " + key)); }), row);
    });
    ASSERT_EQ(with_tree([&](Tree& t) { return t.node_kind(cover_node); }), "kuv.cover");
    GtkWidget* cover = widget_of(cover_node);
    EXPECT_FALSE(gtk_widget_get_mapped(cover)) << "nothing presented";

    presented.set("details");
    drain_effects();
    ASSERT_TRUE(run_until([&] { return covers_root(cover); })) << "the cover does not lie over the window";
    const NodeId close = tree::first_child(cover_node).value_or(cover_node);
    GtkWidget* button = widget_of(close);
    EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(button) && gtk_widget_get_width(button) > 0; }));
    EXPECT_EQ(gtk_widget_get_last_child(host), cover) << "the cover is on top of the content";
    tree::invalidate_layout(row);
    tree::layout_if_needed();
    EXPECT_TRUE(run_until([&] { return covers_root(cover); })) << "a layout pass moved the cover into its row";
    GtkEventController* keys = named_controller(window, "kuv-cover-escape");
    ASSERT_NE(keys, nullptr);
    for (const bool taken : {true, false}) {
        EXPECT_EQ(press(keys, GDK_KEY_Escape) != FALSE, taken);
        flush_events();
        drain_effects();
    }
    EXPECT_EQ(presented.get_untracked(), std::nullopt);
    EXPECT_EQ(*cleared, 1);
    EXPECT_TRUE(run_until([&] { return !gtk_widget_get_mapped(cover) && tree::child_count(cover_node) == 0; }));
}

// The keyboard goes into a shown cover and stays there: Tab does not reach
// the field the cover lies over, and the focus goes back to the field when
// the cover goes.
TEST_F(CoverPiece, TheKeyboardStaysInTheCoverAndReturnsWhereItWas) {
    auto presented = create_signal(owner, std::optional<std::string>());
    auto title = create_signal(owner, std::string("Buy milk"));
    const NodeId row = mount(kuv::row(group(TextField::of(title)), 8));
    with_owner(owner, [&] {
        return mount_piece(cover(presented, [](const std::string& key) { return erase(button("Close " + key)); }), row);
    });
    GtkWidget* field = widget_of(tree::first_child(row).value_or(row));
    ASSERT_TRUE(GTK_IS_ENTRY(field));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(field); }));
    ASSERT_TRUE(gtk_widget_grab_focus(field));
    const auto focus_in = [&](GtkWidget* widget) {
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
        return focus != nullptr && (focus == widget || gtk_widget_is_ancestor(focus, widget));
    };

    presented.set("details");
    drain_effects();
    GtkWidget* cover = find_widget(host, [](GtkWidget* widget) { return gtk_widget_has_css_class(widget, "kuv-cover"); });
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(focus_in(cover)) << "the keyboard stayed beneath the cover";
    for (int tab = 0; tab < 3; ++tab) {
        (void)gtk_widget_child_focus(window, GTK_DIR_TAB_FORWARD);
        EXPECT_FALSE(focus_in(field)) << "Tab " << tab + 1 << " reached the field beneath the cover";
    }

    presented.set(std::nullopt);
    drain_effects();
    EXPECT_TRUE(gtk_widget_get_can_focus(field));
    EXPECT_TRUE(focus_in(field)) << "the focus did not go back to the field";
}

// The page a cover holds in the tests below: red over all it is given.
AnyPieceBox red_page() {
    return erase(label("Details") | fill(FillAxis::Both) | background(Fill{Color::literal(Rgba{1, 0, 0, 1})}));
}

// A cover that comes after the window's content, the cover piece mounted
// beside it or a window opened as a cover where GTK opens no window, lays
// what it holds over the whole window; a window's cover asked to be a
// sheet, which GTK has not, too. GTK gives the content the window's size
// and draws it there.
TEST_F(CoverPiece, ACoverAfterTheWindowsContentLaysItsContentOverTheWholeWindow) {
    struct Case {
        const char* name;
        std::function<NodeId()> open;
        bool window = true;
    };
    const auto window_cover = [this](bool sheet) {
        if (sheet) ambient::update_size_class(root, {WidthClass::Expanded, HeightClass::Medium});
        AppConfig attached;
        attached.attached = 1;
        return with_owner(owner, [&] {
            return windows::open_window(attached, [](NodeId parent) { std::move(*red_page()).mount(parent); });
        });
    };
    const std::vector<Case> cases{
        {"the cover piece",
         [this] {
             auto presented = create_signal(owner, std::optional<std::string>("details"));
             return mount(cover(presented, [](const std::string&) { return red_page(); }));
         },
         false},
        {"a window's cover", [&] { return window_cover(false); }},
        {"a window's cover asked to be a sheet", [&] { return window_cover(true); }},
    };
    mount(label("Inbox"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeId cover_node = c.open();
        drain_effects();
        ASSERT_EQ(tree->node_kind(cover_node), "kuv.cover");
        const auto content = tree::first_child(cover_node);
        ASSERT_TRUE(content.has_value());
        GtkWidget* page = widget_of(*content);
        EXPECT_TRUE(run_until([&] {
            flush_events();
            return tree->frame(*content) == Rect{0, 0, 600, 400} && gtk_widget_get_width(page) == 600 &&
                   gtk_widget_get_height(page) == 400;
        })) << "the content was not laid out over the window";
        EXPECT_EQ(drawn_colour(host, 300, 200), (std::array<int, 3>{255, 0, 0}));
        EXPECT_EQ(drawn_colour(host, 590, 390), (std::array<int, 3>{255, 0, 0})) << "a corner is not covered";
        if (c.window) windows::close(cover_node);
        else tree::destroy_subtree(cover_node);
    }
}

} // namespace
} // namespace kuv::gtk::testing
