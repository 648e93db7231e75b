// The keyboard focus under real input through the X server: a press
// focuses a focusable node unless it falls on something focusable inside
// it, a canvas pressed takes the keys, the framework hears where the focus
// is on both trees and the tree flags the nodes it is on, a request for a node in no window yet holds until the
// node is shown, and a scroll is watched on its way to the scroll view
// beneath, except on a canvas.
#include "app_fixture.hpp"
#include "native_tree_fixture.hpp"

#include "../src/canvas/canvas_widget.hpp"
#include "../src/gestures/gesture_input.hpp"
#include "../src/lib/fixed_container.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/core/input_tree.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/spec/display_list.hpp>
#include <kuv/spec/render_queries.hpp>
#include <kuv/toolkit-gtk/testing/widget_point.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace focus_input_test {

using kuv::NodeId;
using kuv::gtk::testing::EventRecorder;
using kuv::gtk::testing::run_until;
using kuv::gtk::testing::X11Input;
using Focus = kuv::ev::FocusChanged;
using namespace std::chrono_literals;

// Gives the window the X keyboard focus until GTK calls it active: other
// tests' windows on a shared display take the focus at any time.
bool activate(GtkWidget* window) {
    // Every poll that finds the window inactive asks the X server for the focus again, so a focus
    // lost between two polls is regained. One request before the wait could be taken away before
    // GTK saw it.
    const X11Input input;
    return run_until([&] {
        if (gtk_window_is_active(GTK_WINDOW(window))) return true;
        input.focus(kuv::gtk::testing::surface_point(window).window);
        return false;
    });
}

// Searches everything still held in the recorder, not just the latest report: true means the node
// was told so at some time, not that this is still its state. Clear `events` first when only later
// reports should count.
bool focus_reported(const EventRecorder& recorder, NodeId node, bool focused) {
    for (const auto& [key, focus] : recorder.of<Focus>())
        if (key == node.packed() && focus.focused == focused) return true;
    return false;
}

// Tests here build nodes with `placed`, call `show`, and wait with `shown` for the widgets to be
// pressed before they `click`, because a widget without a size has no point to press.
class FocusByPress : public kuv::gtk::testing::NativeTreeTest {
protected:
    // A node of the kind under `parent`, of that size at that place.
    NodeId placed(std::string_view kind, NodeId parent, int x, int y, int width, int height,
                  kuv::AnyValue props = kuv::AnyValue{}) {
        // The node goes into the tree before it is moved: the widget has no parent to ask for
        // until the append. `x` and `y` count from that parent, whose widget must be a GtkFixed
        // for the cast to hold.
        const NodeId id = node(kind, std::move(props));
        tree->append_child(parent, id);
        GtkWidget* widget = widget_of(id);
        gtk_widget_set_size_request(widget, width, height);
        gtk_fixed_move(GTK_FIXED(gtk_widget_get_parent(widget)), widget, x, y);
        return id;
    }
    // Being mapped is not enough, since the width stays 0 until the widget is given its place by a
    // layout.
    bool shown(NodeId id) {
        GtkWidget* widget = widget_of(id);
        return run_until([&] { return gtk_widget_get_mapped(widget) && gtk_widget_get_width(widget) > 0; });
    }
    // ASSERT_TRUE needs a function returning void, and its failure leaves only this helper; the
    // calling test goes on to its own expectations.
    void click(NodeId id) {
        kuv::gtk::testing::click_widget(widget_of(id));
        ASSERT_TRUE(kuv::gtk::testing::take_display_events());
    }

    // Lives as long as the fixture, so it can hold events from the setup as well as from the
    // press.
    EventRecorder recorder;
};

// Both cases run on one tree and one window, so each round first brings the focus back to nowhere.
TEST_F(FocusByPress, APressFocusesAFocusableContainerUnlessItFallsOnAFocusableChild) {
    const NodeId container = placed("kuv.container", root, 5, 5, 300, 120);
    tree->set_focusable(container, true);
    // Takes the pointer (a tap) but not the focus.
    const NodeId plain = placed("kuv.container", container, 10, 10, 100, 80);
    tree->enable_gesture(plain, kuv::GestureKind::Tap);
    // The plain part is asked to cover x 10 to 110 of the container and the button x 150 to 250,
    // so they do not overlap and a press on one cannot land on the other.
    const NodeId button = placed("kuv.button", container, 150, 10, 100, 80);
    show();
    ASSERT_TRUE(shown(plain) && shown(button));
    ASSERT_TRUE(activate(window));

    // `pressed` is the node under the pointer and `focused` the one that must end with the focus:
    // pressing `plain` has to focus the container around it, pressing the button has to focus the
    // button itself.
    struct Case {
        const char* what;
        NodeId pressed;
        NodeId focused;
    };
    for (const Case& press : {Case{"a part that takes no focus", plain, container},
                              Case{"a focusable child", button, button}}) {
        SCOPED_TRACE(press.what);
        // Without this the second round would begin with the container still focused from the
        // first. The queued steps run before the records are cleared, so that reports set off by
        // the reset are not taken for effects of the press.
        gtk_root_set_focus(GTK_ROOT(window), nullptr);
        ASSERT_TRUE(kuv::gtk::testing::run_queued_steps());
        recorder.events.clear();
        click(press.pressed);
        // GTK's own focus and the report to the node are waited for separately, as either could
        // come without the other.
        EXPECT_TRUE(run_until([&] { return gtk_widget_has_focus(widget_of(press.focused)) != FALSE; }));
        EXPECT_TRUE(run_until([&] { return focus_reported(recorder, press.focused, true); }))
            << "the node was not told it has the focus";
        // Left out for the first case, where the container is the very node that should report the
        // focus. Here the button's report has already been waited for.
        if (press.focused != container) {
            EXPECT_FALSE(focus_reported(recorder, container, true)) << "the container took the press";
        }
    }
}

TEST_F(FocusByPress, APressedCanvasTakesTheKeys) {
    const NodeId canvas = placed("kuv.canvas", root, 5, 5, 120, 80,
                                 kuv::AnyValue::make<kuv::canvas::DisplayList>(kuv::canvas::DisplayList{}));
    const NodeId button = placed("kuv.button", root, 150, 5, 100, 80);
    // The mark is made by packed key and not through the tree, so the test takes it back by the
    // same key at its end.
    kuv::spec_mark_key_input(canvas.packed());
    show();
    ASSERT_TRUE(shown(canvas) && shown(button));
    ASSERT_TRUE(activate(window));
    // The focus starts on the button, so a focus report for the canvas has to come from the press
    // and not from the window's first choice on opening.
    gtk_widget_grab_focus(widget_of(button));
    ASSERT_TRUE(run_until([&] { return gtk_widget_has_focus(widget_of(button)) != FALSE; }));

    click(canvas);
    // Waited for before any key is sent: a key goes to whichever widget has the focus, and an
    // earlier one could still end up at the button.
    EXPECT_TRUE(run_until([&] { return focus_reported(recorder, canvas, true); }));
    EXPECT_TRUE(gtk_widget_has_css_class(widget_of(canvas), "kuv-focusable"));
    X11Input().press_keys({"5"});
    // The expected code is parsed from the same text that is typed. Only the Down phase counts
    // below, so a release alone would not satisfy the wait.
    const auto five = kuv::key_code(*kuv::Key::parse("5"));
    EXPECT_TRUE(run_until([&] {
        for (const auto& [key, input] : recorder.of<kuv::ev::KeyInput>())
            if (key == canvas.packed() && input.code == five && input.phase == kuv::ev::KeyPhase::Down) return true;
        return false;
    })) << "the canvas did not get the key";
    kuv::spec_sets_forget(canvas.packed());
}

// A widget with the scroll gesture inside a tall scroll view.
class ScrollWatch : public kuv::gtk::testing::GtkTest {
protected:
    // Makes the window but does not present it, so that a test can put its widgets in place and
    // attach gestures first.
    void SetUp() override {
        GtkTest::SetUp();
        window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 300, 300);
        scroll = gtk_scrolled_window_new();
        content = gtk_fixed_new();
        // A height of 3000 in a window of 300 leaves about 2700 to scroll. If the content fitted,
        // the adjustment could not leave 0 and a scroll passed on would look the same as one held
        // back.
        gtk_widget_set_size_request(content, 280, 3000);
        // A GtkFixed cannot scroll by itself, so the scrolled window puts it in a viewport and
        // moves that by the adjustment `scrolled` reads.
        gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroll), content);
        gtk_window_set_child(GTK_WINDOW(window), scroll);
    }
    void TearDown() override { gtk_window_destroy(GTK_WINDOW(window)); }
    // The distance from the top: 0 at the start and growing as the view scrolls down.
    double scrolled() {
        return gtk_adjustment_get_value(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll)));
    }

    // These pointers own nothing: the window holds the scroll view and that holds the content with
    // the widgets put in it, so destroying the window lets go of them all.
    GtkWidget* window = nullptr;
    GtkWidget* scroll = nullptr;
    GtkWidget* content = nullptr;
};

TEST_F(ScrollWatch, AScrollGoesOnToTheScrollViewExceptOverACanvas) {
    struct Case {
        const char* what;
        GtkWidget* watching;
        // The phase the scroll controller must be in. Capture meets the event on its way down from
        // the window, before the widgets inside have handled it; bubble meets it on the way back
        // up.
        GtkPropagationPhase phase;
        bool view_scrolls;
    };
    // Both widgets report under this one key. The reports cannot be confused, because one widget
    // is visible at a time and each round has its own recorder.
    constexpr std::uint64_t node_key = 31;
    const std::vector<Case> cases{
        {"a container", kuv::gtk::fixed::new_fixed(), GTK_PHASE_CAPTURE, true},
        {"a canvas", kuv::gtk::vector::new_canvas(kuv::canvas::DisplayList{}, node_key), GTK_PHASE_BUBBLE, false},
    };
    // The two widgets share one place in the content and start hidden; the second loop shows just
    // the one on trial, so the other cannot catch the wheel.
    for (const Case& shown : cases) {
        gtk_widget_set_size_request(shown.watching, 200, 100);
        gtk_fixed_put(GTK_FIXED(content), shown.watching, 20, 20);
        gtk_widget_set_visible(shown.watching, FALSE);
        kuv::gtk::gestures::attach_gesture_input(shown.watching, node_key, kuv::GestureKind::Scroll);
    }
    gtk_window_present(GTK_WINDOW(window));
    for (const Case& shown : cases) {
        SCOPED_TRACE(shown.what);
        for (const Case& other : cases) gtk_widget_set_visible(other.watching, other.watching == shown.watching);
        // The container's round leaves the view scrolled. Back at 0, the widget at y 20 is in
        // sight again, and the canvas's round can expect the value to stay at 0.
        gtk_adjustment_set_value(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll)), 0);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(shown.watching) && gtk_widget_get_width(shown.watching) > 0; }));
        // Picks out the scroll controller by its type, as a widget may carry controllers of other
        // kinds too.
        GtkEventController* watch = kuv::gtk::testing::find_controller(
            shown.watching, [](GtkEventController* item) { return GTK_IS_EVENT_CONTROLLER_SCROLL(item) != FALSE; });
        ASSERT_NE(watch, nullptr);
        EXPECT_EQ(gtk_event_controller_get_propagation_phase(watch), shown.phase);

        EventRecorder recorder;
        const auto at = kuv::gtk::testing::surface_point(shown.watching);
        X11Input().click(at.window, at.x, at.y, 5);  // one wheel step down
        EXPECT_TRUE(run_until([&] {
            // One wheel step down must arrive as a vertical change of exactly -40. The sign is
            // opposite to the adjustment, which grows on the same step. Events of other phases are
            // passed over.
            for (const auto& [key, step] : recorder.of<kuv::ev::Scroll>())
                if (key == node_key && step.phase == kuv::ev::Phase::Changed && step.delta.y == -40) return true;
            return false;
        })) << "the scroll was not reported";
        if (shown.view_scrolls) {
            EXPECT_TRUE(run_until([&] { return scrolled() > 0; })) << "the scroll view did not scroll";
        } else {
            // The view would have started to move within the while.
            kuv::gtk::testing::run_for(300ms);
            EXPECT_EQ(scrolled(), 0);
        }
    }
}

// The framework's focus on either tree: what the toolkit reports reaches
// `focused_node`.
enum class TreeKind { Gtk, Headless };

// Installs a fresh tree of the chosen kind as the framework's tree for as long as it lives. The
// tree, the flush scheduler and the event sink are shared by the whole process, so just one trial
// may exist at a time. Nodes are added first and `show` is called once, before or after the focus
// is asked for.
class FocusOnTrial {
public:
    explicit FocusOnTrial(TreeKind kind) : m_kind(kind) {
        // The framework still remembers the focus of the trial before.
        if (const auto before = kuv::focused_node()) kuv::note_focus_state(*before, false);
        // Effects are drained on the spot when a flush is asked for, so no frame or later turn of
        // a loop has to be waited for.
        kuv::install_flush_scheduler([] { kuv::drain_effects(); });
        if (kind == TreeKind::Gtk) {
            // The host stays outside any window until `show` puts it in one.
            m_host = g_object_ref_sink(gtk_fixed_new());
            // Does the joining between toolkit and framework: a packed key is turned back into a
            // node id, and the key that stands for no target becomes an empty optional.
            kuv::gtk::set_event_sink([](std::uint64_t key, kuv::Event event) {
                kuv::event_sink(key == kuv::no_target ? std::nullopt : std::optional(NodeId::unpack(key)),
                                std::move(event));
            });
            auto native = std::make_unique<kuv::gtk::NativeTree>();
            // `install_tree` takes the ownership, and `with_tree` hands out the general interface,
            // so this pointer is kept to reach `mount_root` on the native tree.
            kuv::gtk::NativeTree* tree = native.get();
            kuv::install_tree(std::move(native));
            root = kuv::with_tree([&](kuv::Tree&) { return tree->mount_root(m_host, 400, 300); });
        } else {
            kuv::install_tree(std::make_unique<kuv::testing::HeadlessTree>());
            // The headless root is an ordinary container that belongs to no window until `show`
            // adds one, which matches the unattached host on the GTK side.
            root = kuv::with_tree([](kuv::Tree& tree) {
                return tree.create_node("kuv.container", kuv::AnyValue{}, std::make_shared<kuv::IntrinsicDelegate>(), {}, kuv::NativeView::Own,
                                        kuv::MeasureBoundary::Passes, kuv::root_owner());
            });
        }
    }
    // The order matters: the tree goes while its host widget is still alive, and the sink is
    // removed before the window is destroyed, so events from that destruction do not reach the
    // framework. The trial's own reference to the host goes last.
    ~FocusOnTrial() {
        kuv::install_tree(nullptr);
        kuv::install_flush_scheduler(nullptr);
        kuv::gtk::set_event_sink(nullptr);
        if (m_window) gtk_window_destroy(GTK_WINDOW(m_window));
        if (m_host) g_object_unref(m_host);
    }
    // A copy would destroy the same window and drop the same reference a second time.
    FocusOnTrial(const FocusOnTrial&) = delete;
    FocusOnTrial& operator=(const FocusOnTrial&) = delete;

    NodeId add(std::string_view kind, kuv::AnyValue props = kuv::AnyValue{}) {
        return add_in(root, kind, kuv::NativeView::Own, std::move(props));
    }
    // `view` decides whether the node gets a widget of its own (`Own`) or is a mere wrapper around
    // its children (`Without`).
    NodeId add_in(NodeId parent, std::string_view kind, kuv::NativeView view, kuv::AnyValue props = kuv::AnyValue{}) {
        return kuv::with_tree([&](kuv::Tree& tree) {
            const NodeId id = tree.create_node(kind, props, std::make_shared<kuv::IntrinsicDelegate>(), {}, view,
                                               kuv::MeasureBoundary::Passes, kuv::root_owner());
            tree.append_child(parent, id);
            return id;
        });
    }
    // The root's window appears on screen and has the keyboard.
    void show() {
        // There is no screen to wait for here: adding a window of the size the GTK root is mounted
        // with is enough, and the focus can be asked for at once.
        if (m_kind == TreeKind::Headless) {
            kuv::with_tree([&](kuv::Tree& tree) { tree.add_window(root, 400, 300); });
            return;
        }
        m_window = gtk_window_new();
        gtk_window_set_child(GTK_WINDOW(m_window), m_host);
        gtk_window_present(GTK_WINDOW(m_window));
        // GTK counts a widget as having the keyboard focus only while its window is active, so
        // this is waited for before the focus is looked at.
        ASSERT_TRUE(activate(m_window));
    }
    // Whether the condition holds once the events the toolkit sends for a
    // focus change are taken, waiting for a real toolkit's.
    bool comes_true(const std::function<bool()>& condition) {
        // Flushing comes first on every check, since a report still in the queue has not yet
        // changed what the condition reads.
        const auto check = [&] {
            kuv::flush_events();
            return condition();
        };
        // The headless tree has no display to answer later, so one flush and one look settle it;
        // GTK is polled until the events have come through.
        return m_kind == TreeKind::Gtk ? run_until(check) : check();
    }
    bool holds_focus(NodeId node) {
        return comes_true([&] { return kuv::focused_node() == node; });
    }
    // Absence cannot be polled for: the first look would succeed before a late focus event came
    // in. So the display's pending events are taken first, then flushed, and the answer is read
    // once.
    bool holds_no_focus() {
        if (m_kind == TreeKind::Gtk) kuv::gtk::testing::take_display_events();
        kuv::flush_events();
        return !kuv::focused_node().has_value();
    }

    NodeId root;

private:
    TreeKind m_kind;
    // An owned reference, made by sinking the floating one, because no window holds the host
    // before `show`. It stays null for the headless tree.
    GtkWidget* m_host = nullptr;
    // Null until `show`, and for good in a headless trial, hence the check in the destructor.
    GtkWidget* m_window = nullptr;
};

class FocusRequests : public kuv::gtk::testing::GtkTest {};

TEST_F(FocusRequests, TheFocusOfAControlOrFocusableNodeReachesTheFrameworkAndWaitsForItsWindow) {
    struct Case {
        const char* what;
        // Builds the node inside the trial it is given, as a node id means something only in the
        // tree that made it.
        std::function<NodeId(FocusOnTrial&)> make;
        // When true, the request is made while the node is in no window and is not repeated after
        // `show`.
        bool asked_before_shown;
    };
    const auto control = [](const char* kind) {
        return [kind](FocusOnTrial& trial) { return trial.add(kind); };
    };
    const std::vector<Case> cases{
        {"a focusable container", [](FocusOnTrial& trial) {
             // The container is the one kind here that has to be made focusable by hand; the other
             // five take the focus without that call.
             const NodeId container = trial.add("kuv.container");
             kuv::with_tree([&](kuv::Tree& tree) { tree.set_focusable(container, true); });
             return container;
         }, false},
        {"a button", control("kuv.button"), false},
        {"a switch", control("kuv.toggle"), false},
        {"a slider", control("kuv.slider"), false},
        {"a canvas", [](FocusOnTrial& trial) {
             return trial.add("kuv.canvas", kuv::AnyValue::make<kuv::canvas::DisplayList>(kuv::canvas::DisplayList{}));
         }, false},
        {"a text field asked for before its window is shown", control("kuv.text_field"), true},
    };
    // Six cases on two kinds of tree make twelve trials, each with a tree and window of its own,
    // so no focus carries over.
    for (const TreeKind kind : {TreeKind::Gtk, TreeKind::Headless}) {
        for (const Case& focus : cases) {
            SCOPED_TRACE(std::string(kind == TreeKind::Gtk ? "gtk: " : "headless: ") + focus.what);
            FocusOnTrial trial(kind);
            const NodeId node = focus.make(trial);
            const auto ask = [&] { kuv::with_tree([&](kuv::Tree& tree) { tree.set_focused(node, true); }); };
            if (focus.asked_before_shown) {
                // The sole request in this case, so the focus found after `show` must come from
                // the tree having kept it.
                ask();
                EXPECT_TRUE(trial.holds_no_focus()) << "focused while in no window";
                trial.show();
            } else {
                trial.show();
                ask();
            }
            EXPECT_TRUE(trial.holds_focus(node));
        }
    }
}

// The tree flags the node a focus report names, the wrappers around it and
// what it wraps down to the first widget, and clears them when the focus
// leaves; readers ask the node they know (a wrapper carrying an identifier).
TEST_F(FocusRequests, TheFocusedNodeItsWrappersAndTheWidgetItWrapsAreFlaggedWhileTheFocusStays) {
    for (const TreeKind kind : {TreeKind::Gtk, TreeKind::Headless}) {
        SCOPED_TRACE(kind == TreeKind::Gtk ? "gtk" : "headless");
        FocusOnTrial trial(kind);
        // The chain runs root, outer, wrapper, panel, label, with the button beside `outer` under
        // the root. `outer` and `wrapper` have no widget; the panel is the first node below them
        // that has one.
        const NodeId outer = trial.add_in(trial.root, "kuv.container", kuv::NativeView::Without);
        const NodeId wrapper = trial.add_in(outer, "kuv.container", kuv::NativeView::Without);
        const NodeId panel = trial.add_in(wrapper, "kuv.container", kuv::NativeView::Own);
        const NodeId label = trial.add_in(panel, "kuv.label", kuv::NativeView::Own);
        const NodeId button = trial.add("kuv.button");
        // The expected lists below follow this order, so a node added here needs an entry in both
        // of them.
        const std::vector<NodeId> nodes{trial.root, outer, wrapper, panel, label, button};
        const auto flags = [&] {
            return kuv::with_tree([&](kuv::InputTree& input) {
                std::vector<bool> flagged;
                for (NodeId node : nodes) flagged.push_back(input.is_focused(node));
                return flagged;
            });
        };
        trial.show();
        // The panel's widget takes the focus in the wrapper's name.
        kuv::with_tree([&](kuv::InputTree& input) {
            input.set_focusable(wrapper, true);
            input.set_focused(wrapper, true);
        });
        ASSERT_TRUE(trial.holds_focus(wrapper));
        // The wrapper was named; `outer` around it and the panel it wraps are flagged with it. The
        // root stays clear although it contains them, and so does the label, because the way down
        // ends at the panel's widget.
        const std::vector<bool> on_wrapper{false, true, true, true, false, false};
        EXPECT_TRUE(trial.comes_true([&] { return flags() == on_wrapper; }));
        // Compares again after the wait so that a failure prints both lists and not merely that
        // the wait ran out.
        EXPECT_EQ(flags(), on_wrapper);

        // Nothing tells the wrapper to give up the focus; its three flags must clear just because
        // the focus moved.
        kuv::with_tree([&](kuv::InputTree& input) { input.set_focused(button, true); });
        ASSERT_TRUE(trial.holds_focus(button));
        const std::vector<bool> on_button{false, false, false, false, false, true};
        EXPECT_TRUE(trial.comes_true([&] { return flags() == on_button; }));
        EXPECT_EQ(flags(), on_button);
    }
}

} // namespace focus_input_test
