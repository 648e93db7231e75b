// The conformance matrix of the built-in kinds: each mounted through its
// piece with values other than its defaults, then changed by the program
// and by the user; what it shows is read back from the GTK widgets and from
// the headless tree, and both trees answer the same. Nodes shown and
// hidden, canvas sizes and links are held alike too.
#include "gtk_fixture.hpp"

#include "../src/lists/list_view.hpp"
#include "../src/lists/outline_view.hpp"
#include "../src/nav/covers.hpp"
#include "../src/shell/uri_launcher.hpp"

#include <kuv/ambient/ambient.hpp>
#include <kuv/base/log.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/image/readout.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/canvas.hpp>
#include <kuv/pieces/card.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/cover.hpp>
#include <kuv/pieces/either_shown.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/image.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/labeled.hpp>
#include <kuv/pieces/behaviours.hpp>
#include <kuv/pieces/list.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/nav_page.hpp>
#include <kuv/pieces/nav_sidebar.hpp>
#include <kuv/pieces/picker.hpp>
#include <kuv/pieces/progress.hpp>
#include <kuv/pieces/scroll.hpp>
#include <kuv/pieces/spacing.hpp>
#include <kuv/pieces/text_area.hpp>
#include <kuv/pieces/tree_piece.hpp>
#include <kuv/spec/container_props.hpp>
#include <kuv/spec/cover_props.hpp>
#include <kuv/spec/key.hpp>
#include <kuv/spec/list_props.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/glib_loop.hpp>
#include <kuv/tree/testing/headless_tree.hpp>
#include <kuv/window/windows.hpp>

#include <adwaita.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ranges>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Last: Xlib's macros clash with names of the framework's headers.
#include "x11_clicks.hpp"

namespace {

using kuv::NodeId;
using kuv::Owner;

// The loops over both kinds run GTK first, so in their collected answers the front one is GTK's
// and the back one the headless tree's.
enum class TreeKind { Gtk, Headless };

// One tree installed as the framework's for the length of a case, with a
// window root to mount under.
class TreeOnTrial {
public:
    // The flush scheduler and the posters are in place before a tree exists, so whatever mounting
    // schedules has somewhere to run. The root and the owner come last, and mount() needs both. A
    // flush asked for by the framework drains the effects on the spot, not on a later turn of the
    // loop.
    explicit TreeOnTrial(TreeKind kind) {
        kuv::install_flush_scheduler([] { kuv::drain_effects(); });
        // Lists run the jobs they post on the main loop, as the backend's poster runs them.
        kuv::testing::install_glib_posters();
        if (kind == TreeKind::Gtk) {
            // In a window, so a shown widget is mapped as the user would see it.
            m_window = gtk_window_new();
            // Sinking the floating reference gives the trial a reference of its own beside the
            // window's. The host therefore outlives the destruction of the window and goes with
            // the unref in the destructor.
            m_host = g_object_ref_sink(gtk_fixed_new());
            gtk_window_set_child(GTK_WINDOW(m_window), m_host);
            gtk_window_present(GTK_WINDOW(m_window));
            // Escape reaches the covers as it does in the main window.
            kuv::gtk::nav::dismiss_covers_on_escape(GTK_WINDOW(m_window));
            // What the user does to a widget reaches the framework as its events.
            kuv::gtk::set_event_sink([](std::uint64_t key, kuv::Event event) {
                // Events carry the node packed into a number. The one number that means no node
                // becomes nullopt, and any other is unpacked into the NodeId the framework's sink
                // takes.
                kuv::event_sink(key == kuv::no_target ? std::nullopt : std::optional(NodeId::unpack(key)),
                                std::move(event));
            });
            auto native = std::make_unique<kuv::gtk::NativeTree>(kuv::gtk::build_renderer_registry());
            // The plain pointer is taken before the ownership moves into install_tree, because
            // mount_root belongs to NativeTree and the Tree that with_tree hands out does not
            // offer it.
            kuv::gtk::NativeTree* tree = native.get();
            kuv::install_tree(std::move(native));
            // Both trees get a root of 400 by 300, so that frames and shares of a length can be
            // compared between them. The real window may still have another size; size_window sees
            // to that where a case depends on it.
            root = kuv::with_tree([&](kuv::Tree&) { return tree->mount_root(m_host, 400, 300); });
        } else {
            // The capability and the root window are set on the headless tree while this function
            // still owns it. After install_tree it would have to be reached through with_tree and
            // a cast, as the helpers below do.
            auto headless = std::make_unique<kuv::testing::HeadlessTree>();
            // Outlines are native here as they are on GTK.
            headless->record().capabilities[static_cast<std::size_t>(kuv::Cap::Tree)] = kuv::SupportLevel::Native;
            root = headless->add_root_window(400, 300);
            kuv::install_tree(std::move(headless));
        }
        // Signals, effects and nodes made by a case belong to this owner, so disposing it ends
        // them together.
        owner = kuv::create_owner();
    }
    // The owner goes first, while the tree is still installed, because clean-ups registered on it
    // close windows and lower the input shield. Then the tree and the hooks are taken out, so the
    // next trial starts with none of them. The window is destroyed before the last reference to
    // its host is dropped; on the headless tree both pointers are null and are passed over.
    ~TreeOnTrial() {
        kuv::dispose_owner(owner);
        kuv::install_tree(nullptr);
        kuv::install_flush_scheduler(nullptr);
        kuv::gtk::set_event_sink(nullptr);
        if (m_window) gtk_window_destroy(GTK_WINDOW(m_window));
        if (m_host) g_object_unref(m_host);
    }
    // A trial stands for things installed once for the whole process and holds raw widget
    // pointers. A copy would take them down twice.
    TreeOnTrial(const TreeOnTrial&) = delete;
    TreeOnTrial& operator=(const TreeOnTrial&) = delete;

    // Mounting runs under the trial's owner, so that what the piece creates while it mounts is
    // disposed with the trial. Without a parent the piece goes directly under the window's root.
    template <class Piece>
    NodeId mount(Piece piece, std::optional<NodeId> parent = std::nullopt) {
        return kuv::with_owner(owner, [&] { return kuv::mount_piece(std::move(piece), parent.value_or(root)); });
    }
    // The readout is copied out, since the value that holds it lives only inside the lambda. The
    // answer is nullopt when the tree gives no readout for the node.
    std::optional<kuv::NativeReadout> readout(NodeId node) {
        return kuv::with_tree([&](kuv::Tree& tree) -> std::optional<kuv::NativeReadout> {
            const kuv::AnyValue read = tree.read_native_value(node);
            const auto* readout = read.get<kuv::NativeReadout>();
            return readout ? std::optional(*readout) : std::nullopt;
        });
    }

    NodeId root;
    Owner owner;

    // GTK maps the widgets of a window once the window itself is mapped;
    // from then on showing and hiding map and unmap them at once.
    bool window_shown() const { return !m_host || gtk_widget_get_mapped(m_host); }
    // The window is made in the GTK branch of the constructor alone, so a null pointer means the
    // headless tree. The helpers choose by this between acting on a widget and telling the
    // headless tree.
    bool on_gtk() const { return m_window != nullptr; }

private:
    GtkWidget* m_window = nullptr;
    // This is the one widget the trial holds a reference to. It is null on the headless tree,
    // which is why window_shown answers true there at once.
    GtkWidget* m_host = nullptr;
};

// What a node's widget shows, as far as both trees can tell.
struct Shown {
    // The defaults describe a widget that is visible, enabled and not secure and has no value to
    // show. A case names only what differs, so an expectation of {} still says a good deal: no
    // text, no number, no choice, no rows and no surface.
    std::optional<bool> checked{};
    std::optional<double> number{};
    std::optional<std::string> text{};
    std::optional<kuv::ShownChoice> choice{};
    bool enabled = true;
    bool secure = false;
    std::optional<bool> visible = true;
    std::optional<std::vector<kuv::ShownListRow>> rows{};
    std::optional<kuv::ShownSurface> surface{};
    // A split's divider stands at a whole pixel: its share is as near as
    // that allows.
    friend bool operator==(const Shown& left, const Shown& right) {
        // Two missing numbers are equal, and a missing one never equals a present one. The share
        // 0.302 passes for 0.3, as they are 0.002 apart, while 0.31 does not. NaN is near nothing,
        // not even another NaN, because the comparison with the limit is false. The same limit
        // holds for sliders and progress bars, whose numbers take this path too.
        const auto near = [](std::optional<double> a, std::optional<double> b) {
            return a.has_value() == b.has_value() && (!a || std::abs(*a - *b) <= 0.005);
        };
        return left.checked == right.checked && near(left.number, right.number) && left.text == right.text &&
               left.choice == right.choice && left.enabled == right.enabled && left.secure == right.secure &&
               left.visible == right.visible && left.rows == right.rows && left.surface == right.surface;
    }
};

// GoogleTest prints a mismatch through this operator. A dash stands for a value the widget does
// not have, which keeps a missing text apart from an empty one in the message.
std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    out << "{checked " << (shown.checked ? (*shown.checked ? "on" : "off") : "-") << ", number ";
    if (shown.number) out << *shown.number;
    else out << "-";
    out << ", text " << shown.text.value_or("-") << ", choice ";
    // No selection is printed as the largest 64-bit number, 18446744073709551615, so it cannot be
    // taken for a row.
    if (shown.choice) out << shown.choice->selected.value_or(~0ULL) << " of " << shown.choice->options;
    else out << "-";
    out << ", enabled " << shown.enabled << ", secure " << shown.secure << ", visible "
        << (shown.visible ? (*shown.visible ? "yes" : "no") : "-") << ", rows";
    // A list with rows to tell but none in it prints nothing after the word, while a widget that
    // has no rows at all prints a dash.
    if (!shown.rows) out << " -";
    else
        for (const kuv::ShownListRow& row : *shown.rows) out << " [" << row.text << (row.expanded ? " open" : "") << "]";
    out << ", surface ";
    if (!shown.surface) return out << "-}";
    return out << (*shown.surface == kuv::ShownSurface::Card ? "card" : "window") << "}";
}

// The fields are given by position and must follow the order of Shown. The two flags "enabled" and
// "secure" are both plain bools, so exchanging them would compile without a word and turn the
// answers round.
Shown shown_by(const kuv::NativeReadout& readout) {
    return {readout.checked, readout.number, readout.text, readout.choice, readout.enabled, readout.secure,
            readout.visible, readout.rows, readout.surface};
}

// What the user does to a widget: on GTK through the widget, as GTK's own
// handlers would; on the headless tree as the event that widget sends.
void user_input(TreeOnTrial& trial, NodeId node, const std::function<void(GtkWidget*)>& on_widget, kuv::Event sent) {
    // The widget is looked up inside with_tree, but acted on outside it, because its signal
    // handlers lead back into the framework and may want the tree themselves. A node without a
    // widget of its own answers null here, and the assertion then leaves this function only, not
    // the case that called it.
    if (trial.on_gtk()) {
        GtkWidget* widget = kuv::with_tree([&](kuv::Tree& tree) {
            const auto view = tree.native_view(node);
            return view ? static_cast<GtkWidget*>(view->get()) : nullptr;
        });
        ASSERT_NE(widget, nullptr);
        on_widget(widget);
    } else {
        // The headless tree has no widget to act on, so it is given the event straight away. The
        // caller has to name the event the GTK widget would send, or the two trees would be asked
        // different things.
        kuv::testing::HeadlessTree::inject(node, std::move(sent));
    }
    // Events come first, since their handlers set the signals whose effects the second call runs.
    // When this function returns, bindings and widgets have both caught up with the input.
    kuv::flush_events();
    kuv::drain_effects();
}

// The text part of an entry, which takes its keys.
GtkWidget* text_part(GtkWidget* entry) {
    // Only the direct children are searched. After a failure the entry itself is returned, so that
    // the caller still has a widget to emit its signal on.
    for (GtkWidget* child = gtk_widget_get_first_child(entry); child; child = gtk_widget_get_next_sibling(child))
        if (GTK_IS_TEXT(child)) return child;
    ADD_FAILURE() << "the entry has no text part";
    return entry;
}

// Mounts the piece over a signal starting at `first`, then sets `then`, as
// the program changes what it shows.
template <class Value, class Build>
NodeId mount_then(TreeOnTrial& trial, Value first, Value then, Build build) {
    // The builder gets the signal, not its value, so that the piece can follow it. The signal is
    // set after the mount, which makes the second value reach the widget as an update and not as a
    // prop.
    auto value = kuv::create_signal(trial.owner, std::move(first));
    const NodeId node = trial.mount(build(value));
    value.set(std::move(then));
    kuv::drain_effects();
    return node;
}

// One step of the matrix: a built-in kind mounted through its piece with
// props other than the defaults, then perhaps changed by the program (an
// update) or by the user (an input); answers its node. Both trees must
// show what is expected, and the node's text where one is given.
enum class Step : std::uint8_t { Props, Update, Input };

struct MatrixCase {
    // This is compared with the kind of the node that "run" answers. A case that reads back a pane
    // or a row's cell therefore names that kind and not the kind of the arrangement or list around
    // it.
    const char* kind;
    Step step;
    const char* name;
    // Called once for each tree, with a new trial each time. It has to leave the node in its final
    // state, as nothing but the wait for the window comes before the read.
    std::function<NodeId(TreeOnTrial&)> run;
    Shown expected;
    // Left empty, the text is not held against a fixed one, but the two trees must still agree on
    // it.
    std::optional<std::string> node_text{};
};

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr auto window_style = kuv::ShownSurface::WindowBackground;

using kuv::Binding;
using kuv::create_signal;

// Each option's value is also its position, so a binding that holds 1 shows the option at index 1,
// "Due date".
std::vector<kuv::PickerOption<int>> three_sorts() { return {{0, "Title"}, {1, "Due date"}, {2, "Created"}}; }

// A built-in node made by the tree itself, as the renderer's own kinds
// that no piece mounts are made.
NodeId add_node(TreeOnTrial& trial, kuv::Tree& tree, NodeId parent, const char* kind,
                kuv::NativeView native = kuv::NativeView::Own, kuv::AnyValue props = {},
                std::shared_ptr<kuv::LayoutDelegate> delegate = nullptr) {
    // A node is created apart from the tree and joins its parent in a second step. The tree is
    // passed in because callers already hold it inside with_tree, and the trial's owner makes the
    // node go with the trial.
    const NodeId made = tree.create_node(kind, std::move(props), std::move(delegate), {}, native,
                                         kuv::MeasureBoundary::Passes, trial.owner);
    tree.append_child(parent, made);
    return made;
}

// A standard list row made with `first`, then shown `then` if given.
NodeId list_row(TreeOnTrial& trial, kuv::ListItemProps first, std::optional<kuv::ListItemProps> then = std::nullopt) {
    return kuv::with_tree([&](kuv::Tree& tree) {
        const NodeId row = add_node(trial, tree, trial.root, "kuv.list_item", kuv::NativeView::Own,
                                    kuv::AnyValue::make<kuv::ListItemProps>(std::move(first)));
        // Both steps happen within one use of the tree, so the row gets the second record as an
        // update of an existing widget. No layout pass is asked for, since only what the row shows
        // is read back.
        if (then) tree.apply_update(row, std::move(*then), kuv::Relayout::No);
        return row;
    });
}

// Only the titles are filled in; the other fields keep the defaults of NavMenuItem.
std::vector<kuv::NavMenuItem> menu_items(const std::vector<std::string>& titles) {
    std::vector<kuv::NavMenuItem> items;
    for (const std::string& title : titles) {
        kuv::NavMenuItem item;
        item.title = title;
        items.push_back(std::move(item));
    }
    return items;
}

// An arrangement of `kind` made with `props`, with two panes of a label
// each; answers the arrangement and its panes, first and second.
template <class PaneProps>
std::array<NodeId, 3> two_panes(TreeOnTrial& trial, kuv::Tree& tree, const char* kind, kuv::AnyValue props,
                                const char* pane_kind, std::shared_ptr<kuv::LayoutDelegate> delegate = nullptr) {
    const NodeId arrangement =
        add_node(trial, tree, trial.root, kind, kuv::NativeView::Own, std::move(props), std::move(delegate));
    // All three places start out as the arrangement, and the loop then fills index 1 with the
    // first pane and index 2 with the second. Index 0 stays the arrangement itself.
    std::array<NodeId, 3> made{arrangement, arrangement, arrangement};
    // The first pane is appended before the second, so the order of the children agrees with the
    // sides named in their props.
    for (const kuv::PaneSide side : {kuv::PaneSide::First, kuv::PaneSide::Second}) {
        const NodeId pane = add_node(trial, tree, arrangement, pane_kind, kuv::NativeView::Own,
                                     kuv::AnyValue::make<PaneProps>(PaneProps{side}));
        // Each pane holds a label, so that there is content to show on either side.
        add_node(trial, tree, pane, "kuv.label");
        made[side == kuv::PaneSide::First ? 1 : 2] = pane;
    }
    return made;
}

// The pane on `read` of two panes in an arrangement, or without a side
// the arrangement itself, after `update`, if given, was shown.
template <class PaneProps>
NodeId arranged_pane(TreeOnTrial& trial, const char* kind, kuv::AnyValue props, const char* pane_kind,
                     std::optional<kuv::PaneSide> read, std::optional<kuv::BuiltinUpdate> update = std::nullopt) {
    // The update is sent after the panes have joined, so that it meets a complete arrangement.
    // Reading side First picks index 1 of the made nodes, Second picks index 2, and no side picks
    // the arrangement at index 0.
    return kuv::with_tree([&](kuv::Tree& tree) {
        const auto made = two_panes<PaneProps>(trial, tree, kind, std::move(props), pane_kind);
        if (update) tree.apply_update(made[0], std::move(*update), kuv::Relayout::No);
        if (!read) return made[0];
        return made[*read == kuv::PaneSide::First ? 1 : 2];
    });
}

NodeId inspector_part(TreeOnTrial& trial, bool shown, std::optional<kuv::PaneSide> read,
                      std::optional<bool> then = std::nullopt) {
    std::optional<kuv::BuiltinUpdate> update;
    // "shown" is the state the inspector is made in, and "then", if given, is the state it is told
    // afterwards. Passing false and then true gives an inspector that is opened by an update.
    if (then) update = kuv::inspector_update::Shown{*then};
    const kuv::InspectorProps props{.width = 200, .shown = shown};
    return arranged_pane<kuv::InspectorPaneProps>(trial, "kuv.inspector", kuv::AnyValue::make<kuv::InspectorProps>(props),
                                                  "kuv.inspector_pane", read, std::move(update));
}

NodeId split_pane(TreeOnTrial& trial, kuv::SplitProps props, kuv::PaneSide read,
                  std::optional<kuv::SplitUpdate> update = std::nullopt) {
    std::optional<kuv::BuiltinUpdate> sent;
    // The caller's narrower SplitUpdate is put into the general update type, so that splits and
    // inspectors can share arranged_pane.
    if (update) sent = std::move(*update);
    return arranged_pane<kuv::SplitPaneProps>(trial, "kuv.split", kuv::AnyValue::make<kuv::SplitProps>(props),
                                              "kuv.split_pane", read, std::move(sent));
}

// As big as it is offered; its panes are the arrangement's to place.
class FillsItsPlace final : public kuv::LayoutDelegate {
public:
    // An offer without a width or height counts as zero here. The delegate therefore fills only
    // when its parent proposes a definite size, as the root and the cover are expected to do for
    // the cases below.
    kuv::Size measure(kuv::Subview&, kuv::Children, kuv::Proposal proposal) const override {
        return {proposal.width.value_or(0), proposal.height.value_or(0)};
    }
    void place(kuv::Subview&, kuv::Children, kuv::Rect) const override {}
};

// Places its one child at the size it holds, as a parent laying out a
// resizable canvas would.
class SizedChild final : public kuv::LayoutDelegate {
public:
    // The size is shared with the test. Writing a new value through the pointer and marking the
    // parent as needing layout is enough to lay the child out at another size, with no new
    // delegate.
    explicit SizedChild(std::shared_ptr<kuv::Size> size) : m_size(std::move(size)) {}
    kuv::Size measure(kuv::Subview&, kuv::Children, kuv::Proposal) const override { return *m_size; }
    // The child is placed at the origin of its parent with the held size, whatever rectangle the
    // parent was given.
    void place(kuv::Subview& subviews, kuv::Children children, kuv::Rect) const override {
        if (!children.empty()) subviews.place(children.front(), {0, 0, m_size->width, m_size->height});
    }

private:
    std::shared_ptr<kuv::Size> m_size;
};

// A split of two panes made with `props` over the window's whole content,
// once GTK has placed its divider.
NodeId placed_split(TreeOnTrial& trial, kuv::SplitProps props) {
    // The root is marked as needing layout and laid out inside the same use of the tree, so the
    // split has its size before the loop below starts to wait for GTK.
    const NodeId split = kuv::with_tree([&](kuv::Tree& tree) {
        const NodeId made =
            two_panes<kuv::SplitPaneProps>(trial, tree, "kuv.split", kuv::AnyValue::make<kuv::SplitProps>(props),
                                           "kuv.split_pane", std::make_shared<FillsItsPlace>())[0];
        tree.mark_needs_layout(trial.root);
        tree.layout_if_needed();
        return made;
    });
    // A split's readout has no number until its divider stands somewhere. The presence of the
    // number is therefore the sign that the split can be updated or dragged; an update sent
    // earlier would test the props again.
    const bool placed = kuv::gtk::testing::run_until([&] {
        const auto readout = trial.readout(split);
        return readout && readout->number;
    });
    EXPECT_TRUE(placed) << "the divider was never placed";
    return split;
}

void send_split_update(NodeId split, kuv::SplitUpdate update) {
    kuv::with_tree([&](kuv::Tree& tree) {
        tree.apply_update(split, std::move(update), kuv::Relayout::No);
    });
}

// The user drags a split's divider to `fraction` of its length: on GTK
// through the paned's position, as its handle's drag sets it.
void drag_divider(TreeOnTrial& trial, NodeId split, double fraction) {
    // The value is shared because the handler stays on the node after this function returns.
    // Setting it replaces the handler the node had, which is no loss here, as these splits are
    // made without a piece.
    auto heard = std::make_shared<std::optional<double>>();
    kuv::with_tree([&](kuv::Tree& tree) {
        tree.set_event_handler(split, std::make_shared<const kuv::EventHandler>([heard](const kuv::Event& event) {
            if (const auto* moved = event.get<kuv::ev::ValueChanged>()) *heard = moved->value;
        }));
    });
    if (trial.on_gtk()) {
        user_input(trial, split,
                   [fraction](GtkWidget* outer) {
                       // The paned is looked for below the node's outer widget, as the two need
                       // not be the same.
                       GtkWidget* paned = kuv::gtk::testing::find_widget(outer, [](GtkWidget* widget) { return GTK_IS_PANED(widget); });
                       ASSERT_NE(paned, nullptr);
                       // In a vertical paned the panes lie one above the other, so the length to
                       // divide is the height; otherwise it is the width.
                       const bool upright = gtk_orientable_get_orientation(GTK_ORIENTABLE(paned)) == GTK_ORIENTATION_VERTICAL;
                       const int length = upright ? gtk_widget_get_height(paned) : gtk_widget_get_width(paned);
                       // The position is a whole pixel of a length that is one less than the
                       // widget's. At 400 pixels and 0.75 that is lround(299.25) = 299, and 299 /
                       // 399 is about 0.749, close enough to pass the check below.
                       gtk_paned_set_position(GTK_PANED(paned), static_cast<int>(std::lround(fraction * (length - 1))));
                   },
                   kuv::ev::ValueChanged{fraction});
    } else {
        // The cast to a reference throws if another tree is installed, so a wrong set-up shows at
        // once. Events and effects are run afterwards, as user_input does on the GTK side.
        kuv::with_tree([&](kuv::Tree& tree) { dynamic_cast<kuv::testing::HeadlessTree&>(tree).drag_split_divider(split, fraction); });
        kuv::flush_events();
        kuv::drain_effects();
    }
    // The share must also arrive as an event. Without this check a divider that moved on screen
    // but told nobody would pass, because the readout alone would look right.
    if (!*heard || std::abs(**heard - fraction) > 0.005) ADD_FAILURE() << "the split's node did not hear the drag";
}

// A navigation stack with a page pushed for each title, the title on the
// page; answers the host and its pages.
struct Stack {
    NodeId host;
    // The pages stand in the order they were pushed, so the last one is on top.
    std::vector<NodeId> pages;
};

// GTK hides the pages below the top one when it first lays the stack out,
// and slides a pushed or popped page in: the page below stays on screen
// until the slide is over.
void settle_stack(TreeOnTrial& trial, NodeId host) {
    if (!trial.on_gtk()) return;
    GtkWidget* leaflet = kuv::with_tree([&](kuv::Tree& tree) { return static_cast<GtkWidget*>(tree.native_view(host)->get()); });
    // The stack is settled when it is on screen, has been given a width and no slide is running.
    // Reading a page's visibility before that would find the page below still mapped in the middle
    // of a slide. The headless tree has no slides and returns above.
    EXPECT_TRUE(kuv::gtk::testing::run_until([&] {
        return gtk_widget_get_mapped(leaflet) && gtk_widget_get_width(leaflet) > 0 &&
               !adw_leaflet_get_child_transition_running(ADW_LEAFLET(leaflet));
    }));
}

Stack nav_stack(TreeOnTrial& trial, const std::vector<std::string>& titles) {
    Stack stack;
    kuv::with_tree([&](kuv::Tree& tree) {
        kuv::NavProps props;
        props.style = kuv::NavStyle::stack;
        stack.host = add_node(trial, tree, trial.root, "kuv.nav", kuv::NativeView::Own, kuv::AnyValue::make<kuv::NavProps>(props));
        // Appending a page to the host is what pushes it. Three titles thus give three pages with
        // the third on top, without any command being sent.
        for (const std::string& title : titles) {
            kuv::NavPageProps page;
            page.title = title;
            stack.pages.push_back(add_node(trial, tree, stack.host, "kuv.nav_page", kuv::NativeView::Own,
                                           kuv::AnyValue::make<kuv::NavPageProps>(std::move(page))));
            // The page's own title is also its label's text, while the host's readout takes the
            // title from the page on top.
            kuv::LabelProps text;
            text.text = title;
            add_node(trial, tree, stack.pages.back(), "kuv.label", kuv::NativeView::Own, kuv::AnyValue::make<kuv::LabelProps>(text));
        }
    });
    return stack;
}

// A navigation page as another program mounts it: titled "Lists", its
// destination page open and titled by `page_title`.
struct NavPageProgram {
    NodeId node;
    // This signal feeds the page's title_text, and the next one its page_title. They are kept
    // apart so that a case can change one while the destination is closed and the other while it
    // is open.
    kuv::Signal<std::string> title;
    kuv::Signal<std::string> page_title;
    kuv::Signal<bool> presented;
};

NavPageProgram nav_page_program(TreeOnTrial& trial) {
    // The reset comes before anything is built, as cases run one after another in the same process
    // and an earlier one may have used navigation too.
    kuv::nav::reset();
    // "presented" starts out true, so the destination is open as soon as the page is mounted, and
    // the host then has two pages.
    NavPageProgram program{NodeId{}, kuv::create_signal(trial.owner, std::string("Lists")),
                           kuv::create_signal(trial.owner, std::string("Manage lists")), kuv::create_signal(trial.owner, true)};
    std::vector<kuv::NavEntry<std::string>> entries;
    entries.emplace_back(kuv::NavItem<std::string>("organize", "Organize").destination([] { return kuv::erase(kuv::label("Organize page")); }));
    kuv::NavPage<std::string> page;
    page.title = "Lists";
    // The key is the same as that of the one entry made above, which ties the page to that
    // destination.
    page.key = "organize";
    page.title_text = kuv::Text([title = program.title] { return title.get(); });
    // The lambda holds its own copy of the signal's handle. Reading it with get() makes the text
    // follow later changes, which the cases rely on when they set the signal after the mount.
    page.page_title = kuv::Text([title = program.page_title] { return title.get(); });
    page.presented = kuv::Binding<bool>::of(program.presented);
    page.root = [](NodeId parent) { return kuv::mount_piece(kuv::label("All lists"), parent); };
    page.entries = kuv::nav_sidebar::make_destinations<std::string>(std::move(entries), nullptr);
    // The page is consumed by its mount and is made under the trial's owner; the effects it left
    // waiting are then run, so the caller receives a program at rest.
    program.node = kuv::with_owner(trial.owner, [&] { return std::move(page).mount(trial.root); });
    kuv::drain_effects();
    return program;
}

// The title a stack host shows for its page on top.
std::optional<std::string> shown_title(TreeOnTrial& trial, NodeId host) {
    const auto readout = trial.readout(host);
    return readout ? readout->text : std::nullopt;
}

void send_nav_command(NodeId host, kuv::NavCommand command) {
    kuv::with_tree([&](kuv::Tree& tree) {
        tree.apply_update(host, std::move(command), kuv::Relayout::No);
    });
}

// The back button on the stack's top page, as the user clicks it.
void click_back_button(GtkWidget* leaflet) {
    // Only the visible page is searched, because a page further down may have a back button as
    // well, and a click on that one would not be the user's.
    GtkWidget* shown = adw_leaflet_get_visible_child(ADW_LEAFLET(leaflet));
    GtkWidget* back = kuv::gtk::testing::find_widget(shown, [](GtkWidget* widget) {
        // g_strcmp0 accepts null, which gtk_button_get_icon_name answers for a button made without
        // an icon name.
        return GTK_IS_BUTTON(widget) && g_strcmp0(gtk_button_get_icon_name(GTK_BUTTON(widget)), "go-previous-symbolic") == 0;
    });
    ASSERT_NE(back, nullptr) << "the top page has no back button";
    g_signal_emit_by_name(back, "clicked");
}

// Escape pressed in the stack, as its key controller hears it.
void press_escape_in_stack(GtkWidget* leaflet) {
    GtkEventController* keys = kuv::gtk::testing::find_controller(
        leaflet, [](GtkEventController* item) { return GTK_IS_EVENT_CONTROLLER_KEY(item) != FALSE; });
    ASSERT_NE(keys, nullptr) << "the stack takes no keys";
    gboolean consumed = FALSE;
    // The signal hands over the key, the hardware code, the modifiers and a place for the
    // handler's answer. The answer must be true, or the key would travel on to other widgets after
    // the stack had gone back.
    g_signal_emit_by_name(keys, "key-pressed", GDK_KEY_Escape, 0U, GdkModifierType{}, &consumed);
    EXPECT_TRUE(consumed) << "Escape was left to others";
}

// The user goes back from the top page, on GTK by `press`; answers the
// reasons the host heard, in order.
std::vector<kuv::ev::DismissReason> go_back(TreeOnTrial& trial, NodeId host,
                                            void (*press)(GtkWidget*) = click_back_button) {
    // The reasons are collected in order in a shared vector, since the handler stays on the host
    // after the return. Callers compare the whole vector, so a reason that is sent twice fails as
    // surely as one that is missing.
    auto heard = std::make_shared<std::vector<kuv::ev::DismissReason>>();
    kuv::with_tree([&](kuv::Tree& tree) {
        tree.set_event_handler(host, std::make_shared<const kuv::EventHandler>([heard](const kuv::Event& event) {
            if (const auto* dismissed = event.get<kuv::ev::DismissRequested>()) heard->push_back(dismissed->reason);
        }));
    });
    if (trial.on_gtk()) {
        user_input(trial, host, press, kuv::ev::DismissRequested{});
    } else {
        // The headless tree takes the back step as one call. The way the user pressed, by button
        // or by Escape, makes a difference on GTK only.
        kuv::with_tree([&](kuv::Tree& tree) { dynamic_cast<kuv::testing::HeadlessTree&>(tree).go_back(host); });
        kuv::flush_events();
        kuv::drain_effects();
    }
    if (trial.on_gtk()) {
        // GTK may tell of the step later than the press, at the end of its slide, so the loop runs
        // on until the first reason has arrived. On the headless tree the flush above has already
        // delivered it.
        EXPECT_TRUE(kuv::gtk::testing::run_until([&] {
            kuv::flush_events();
            return !heard->empty();
        })) << "the host heard nothing of the back step";
    }
    // The stack is settled once more before the answer, so that the caller's readout sees the page
    // that remains and not the slide towards it.
    settle_stack(trial, host);
    return *heard;
}

// A window's cover over the content, then presented or dismissed in turn.
NodeId window_cover(TreeOnTrial& trial, std::vector<bool> presentations) {
    // An empty list leaves the cover as it was made, {true} presents it, and {true, false}
    // presents and then dismisses it. The dismissed cover differs from the untouched one in the
    // surface it keeps.
    return kuv::with_tree([&](kuv::Tree& tree) {
        const NodeId cover = add_node(trial, tree, trial.root, "kuv.cover", kuv::NativeView::Own,
                                      kuv::AnyValue::make<kuv::CoverProps>(kuv::CoverProps{.dismissable = false}));
        // The content joins before the first presentation, so the cover never appears empty.
        add_node(trial, tree, cover, "kuv.label");
        for (const bool shown : presentations)
            tree.apply_update(cover, kuv::CoverPresentation{shown}, kuv::Relayout::Yes);
        return cover;
    });
}

// The cover piece over the window, its content a button that clears the
// key; counts the times the key is cleared.
struct PieceCover {
    NodeId node;
    kuv::PresentedSignal presented;
    std::shared_ptr<int> dismissals;
};

PieceCover piece_cover(TreeOnTrial& trial, std::optional<std::string> key) {
    // The key is the whole state of the cover: a text presents it and is handed to its content,
    // and nullopt dismisses it.
    auto presented = create_signal(trial.owner, std::move(key));
    auto dismissals = std::make_shared<int>(0);
    kuv::with_owner(trial.owner, [&] {
        // The effect remembers whether a key was there on its last run and counts only the step
        // from a key to none. Mounted with "details", the first run sets was_shown and counts
        // nothing; once the key is cleared, the second run counts one. Clearing a key that is
        // already gone is not counted.
        kuv::create_effect([presented, dismissals, was_shown = false]() mutable {
            const bool shown = presented.get().has_value();
            if (was_shown && !shown) ++*dismissals;
            was_shown = shown;
        });
    });
    // The content is built from the key, so "details" gives a button titled "Close details". Its
    // action clears the same signal that the program clears, which makes both ways of dismissal go
    // through one path.
    const NodeId node = trial.mount(kuv::cover(presented, [presented](const std::string& shown) {
        return kuv::erase(kuv::button("Close " + shown, [presented] { presented.set(std::nullopt); }));
    }));
    kuv::drain_effects();
    return {node, presented, dismissals};
}

// After a dismissal: the key was cleared once and the cover's content went,
// which it does only once the renderer reported the cover hidden.
void expect_dismissed_once(const PieceCover& cover) {
    kuv::flush_events();
    kuv::drain_effects();
    // Exactly one is asked for. Zero would mean that the dismissal never reached the key, and two
    // that one press was taken for two dismissals.
    if (*cover.dismissals != 1) ADD_FAILURE() << "the key was cleared " << *cover.dismissals << " times";
    // The piece's content outlasts the clearing of the key until the cover is known to be hidden,
    // so a child still here after the flush means that report did not come.
    if (kuv::tree::child_count(cover.node) != 0) ADD_FAILURE() << "the cover's content stayed: no dismissal was reported";
}

// The window's Escape key as the user presses it; whether it was taken.
bool press_escape(GtkWidget* window) {
    // The controller is found by the name it was given when Escape was wired to the window. It
    // sits on the window and not on the cover, which is why it can be pressed again after the
    // cover has gone.
    GtkEventController* keys = kuv::gtk::testing::named_controller(window, "kuv-cover-escape");
    if (!keys) {
        ADD_FAILURE() << "the window does not watch Escape";
        return false;
    }
    gboolean taken = FALSE;
    g_signal_emit_by_name(keys, "key-pressed", GDK_KEY_Escape, 9U, GdkModifierType{}, &taken);
    // The handler's own answer is returned, so that a case can ask for both outcomes: taken while
    // a cover is up, left alone when none is.
    return taken != FALSE;
}

// A sidebar menu made with rows titled `titles`, the row `selected`
// chosen, then shown `update` if given.
NodeId sidebar_menu(TreeOnTrial& trial, const std::vector<std::string>& titles, std::optional<std::uint32_t> selected,
                    std::optional<kuv::NavMenuUpdate> update = std::nullopt) {
    kuv::NavMenuProps props;
    props.items = menu_items(titles);
    // The choice is a position among the rows, or nullopt for none; it is handed over in the
    // props, ahead of any update.
    props.selected = selected;
    return kuv::with_tree([&](kuv::Tree& tree) {
        const NodeId menu = add_node(trial, tree, trial.root, "kuv.nav_menu", kuv::NativeView::Own,
                                     kuv::AnyValue::make<kuv::NavMenuProps>(std::move(props)));
        if (update)
            tree.apply_update(menu, std::move(*update), kuv::Relayout::No);
        return menu;
    });
}

// A task shown as a row of a list or outline: its key, its title and, in
// an outline, its parent's key.
struct Task {
    // The key is the row's identity. It stays while the title changes, so a row can be retitled in
    // place or moved without becoming another row.
    std::string key;
    std::string title;
    // Without a parent the task is a top row. Plain lists never read this field.
    std::optional<std::string> parent{};
};

// Keys and titles differ in case, so an answer given in keys cannot pass for one given in titles.
std::vector<Task> groceries() { return {{"milk", "Milk"}, {"bread", "Bread"}, {"eggs", "Eggs"}}; }

// Two projects at the top, the second with two tasks below it.
std::vector<Task> projects() {
    // Shown with Work open, the positions are Inbox 0, Work 1, Report 2 and Slides 3; with Work
    // closed there are two rows, Inbox 0 and Work 1. The cases below count on these numbers.
    return {{"inbox", "Inbox"}, {"work", "Work"}, {"report", "Report", "work"}, {"slides", "Slides", "work"}};
}

std::vector<kuv::ShownListRow> rows_titled(const std::vector<std::string>& titles, const std::string& expanded = "") {
    std::vector<kuv::ShownListRow> rows;
    // The open row is named by its title. The default matches none of the titles used here, so
    // every row counts as closed unless one is named.
    for (const std::string& title : titles) rows.push_back({title, title == expanded});
    return rows;
}

kuv::AnyPieceBox task_row(const kuv::RowSignals<Task, std::string>& row) {
    // The label is bound to the title inside the row's item and not to a copy of it. When the task
    // under a key changes, the label follows without the row being built again.
    return kuv::erase(kuv::label(kuv::project(row.item, [](const Task& task) { return task.title; })));
}

// The rows a list or outline shows and its selection, while it has built
// a cell for each row it shows; none before.
std::optional<std::pair<kuv::ShownChoice, std::vector<kuv::ShownListRow>>> built_rows(TreeOnTrial& trial, NodeId node) {
    const auto readout = trial.readout(node);
    // Before GTK has laid a list out, its readout may tell fewer rows than the list has, or rows
    // whose text is still empty. Neither counts as built. A list without any rows answers nullopt
    // as well, so waiting for one by this test would never end.
    if (!readout || !readout->rows || !readout->choice || readout->choice->options == 0 ||
        readout->rows->size() != readout->choice->options ||
        std::ranges::any_of(*readout->rows, [](const kuv::ShownListRow& row) { return row.text.empty(); }))
        return std::nullopt;
    return std::pair(*readout->choice, *readout->rows);
}

// The native list or outline builds a cell for each row it shows: GTK
// once it has laid them out, the headless tree when told to. What the
// program asked of it is done first (posted jobs run in order); on GTK,
// until it shows something other than `before`, if given.
void rows_built(TreeOnTrial& trial, NodeId node, decltype(built_rows(trial, node)) before = std::nullopt) {
    auto done = std::make_shared<bool>(false);
    // A posted job that sets a flag is queued behind the jobs posted before it. When the flag is
    // seen, those have run, and the rows below are read after the program's change and not ahead
    // of it.
    kuv::post_to_main([done] { *done = true; });
    EXPECT_TRUE(kuv::gtk::testing::run_until([&] {
        kuv::flush_events();
        kuv::drain_effects();
        return *done;
    }));
    if (!trial.on_gtk()) {
        // Building a cell uses the tree: it is asked outside its use.
        auto* headless = kuv::with_tree([](kuv::Tree& tree) { return dynamic_cast<kuv::testing::HeadlessTree*>(&tree); });
        // The headless tree keeps its lists apart from its outlines. A node for which it has no
        // list record is taken as an outline.
        if (headless->list_sim(node)) headless->show_all_rows(node);
        else headless->show_all_outline_rows(node);
        kuv::drain_effects();
        return;
    }
    // With "before" given, the rows or the selection must come to differ from it; otherwise the
    // old rows, still complete, would be taken for the new ones. The caller must therefore pass it
    // only for a change that alters what is read back, or the wait runs out and fails.
    const bool built = kuv::gtk::testing::run_until([&] {
        kuv::flush_events();
        kuv::drain_effects();
        const auto now = built_rows(trial, node);
        return now && now != before;
    });
    EXPECT_TRUE(built) << "the rows were never all built";
}

// A list of the tasks in `items`, the row of the key in `selected` chosen;
// the keys of the rows the user activates, in order.
struct TaskList {
    NodeId node;
    // The test keeps the signals that the list reads. Setting one is the program's change, and
    // reading one after an input shows what the user's act did to the host.
    kuv::Signal<std::vector<Task>> items;
    kuv::Signal<std::optional<std::string>> selected;
    std::shared_ptr<std::vector<std::string>> activated;
};

TaskList task_list(TreeOnTrial& trial, std::vector<Task> items, std::optional<std::string> selected = std::nullopt,
                   std::optional<NodeId> parent = std::nullopt) {
    auto shown = create_signal(trial.owner, std::move(items));
    auto chosen = create_signal(trial.owner, std::move(selected));
    auto activated = std::make_shared<std::vector<std::string>>();
    // The list asks the first function for the identity of the chosen row and gives a key to the
    // last one when the user chooses. That one stores the key and answers the row's identity, so
    // both directions turn a key into an identity through row_id.
    kuv::SelectionBinding<std::string> binding{
        [chosen]() -> std::optional<std::uint64_t> {
            const auto key = chosen.get();
            return key ? std::optional(kuv::row_id(*key)) : std::nullopt;
        },
        [] {},
        [chosen](std::string key) {
            chosen.set(key);
            return kuv::row_id(key);
        }};
    // Items are told apart by their key, and the same signal that supplied the first rows is read
    // again whenever it changes.
    const NodeId node = trial.mount(kuv::List<Task, std::string>(kuv::ListSource<Task, std::string>([shown] { return shown.get(); },
                                                                                                  [](const Task& task) { return task.key; }),
                                                                 task_row)
                                        .selection_binding(std::move(binding))
                                        .on_activate([activated](std::string key) { activated->push_back(std::move(key)); }),
                                    parent);
    // The rows are waited for before the list is handed back, so that a case can press keys or
    // take a row's cell right away.
    rows_built(trial, node);
    return {node, shown, chosen, activated};
}

// Changes what a list or outline shows, then waits for its rows.
template <class Value>
void change_rows(TreeOnTrial& trial, NodeId node, kuv::Signal<Value> signal, Value value) {
    // The state is recorded before the signal is set. The value must change the rows or the
    // choice, because the wait on GTK ends only when something differs from this record.
    const auto before = built_rows(trial, node);
    signal.set(std::move(value));
    kuv::drain_effects();
    rows_built(trial, node, before);
}

// An outline of the tasks in `items`, the rows of the keys in `expanded`
// open and the row of `selected` chosen, all kept by the host.
struct TaskOutline {
    NodeId node;
    // The three signals are separate, so a case can change the tasks, the open rows or the
    // selection and leave the other two alone.
    kuv::Signal<std::vector<Task>> items;
    kuv::Signal<std::set<std::string>> expanded;
    kuv::Signal<std::optional<std::string>> selected;
};

TaskOutline task_outline(TreeOnTrial& trial, std::set<std::string> expanded = {},
                         std::optional<std::string> selected = std::nullopt) {
    auto shown = create_signal(trial.owner, projects());
    auto open = create_signal(trial.owner, std::move(expanded));
    auto chosen = create_signal(trial.owner, std::move(selected));
    const NodeId node = trial.mount(
        kuv::TreePiece<Task>(kuv::TreeSource<Task>([shown] { return shown.get(); }, [](const Task& task) { return task.key; },
                                                   [](const Task& task) { return task.parent; }),
                             task_row)
            .expanded(open)
            .selected([chosen] {
                // The outline speaks of its selection as a list of keys, while the host keeps at
                // most one. A missing key becomes an empty list here, and on the way back the
                // first key is kept.
                const auto key = chosen.get();
                return key ? std::vector{*key} : std::vector<std::string>{};
            })
            .on_select([chosen](const std::vector<std::string>& keys) {
                // An empty list of keys clears the host's selection, so taking the selection off a
                // row reaches the host just as choosing one does.
                chosen.set(keys.empty() ? std::nullopt : std::optional(keys.front()));
            }));
    rows_built(trial, node);
    return {node, shown, open, chosen};
}

// The widget GTK keeps for a row around its cell: the view's own child.
GtkWidget* row_item_of(GtkWidget* cell) {
    // The walk upwards stops at the widget whose parent is the list view, or at the topmost widget
    // if there is no list view above. A null cell gives null back.
    GtkWidget* item = cell;
    while (item && gtk_widget_get_parent(item) && !GTK_IS_LIST_VIEW(gtk_widget_get_parent(item)))
        item = gtk_widget_get_parent(item);
    return item;
}

// The user clicks a row: GTK's click on a row selects it through the
// row's own action, as this does.
void click_row_cell(GtkWidget* cell) {
    ASSERT_NE(cell, nullptr) << "the row has no cell";
    // The two booleans of the action say whether to modify and whether to extend the selection.
    // Both false is a plain click, which replaces the selection with this row. The call answers
    // false when no widget on the way up offers the action.
    EXPECT_TRUE(gtk_widget_activate_action(row_item_of(cell), "listitem.select", "(bb)", FALSE, FALSE))
        << "the row cannot be selected";
}

GtkWidget* list_cell_at(GtkWidget* list, std::uint64_t position) {
    // Only rows that have a cell at the moment are in the snapshot. A position that is scrolled
    // out of sight, or a widget that is not a list, gives null, which click_row_cell reports.
    const auto snapshot = kuv::gtk::lists::list_snapshot(list);
    if (!snapshot) return nullptr;
    for (const kuv::gtk::lists::ShownRow& row : snapshot->bound)
        if (row.position == position) return row.cell;
    return nullptr;
}

GtkWidget* outline_cell_of(GtkWidget* outline, const std::string& key) {
    const auto cells = kuv::gtk::lists::outline_bound_cells(outline);
    // Outline cells are kept by the row's identity and not by position, so the key is enough to
    // find one, wherever open rows have pushed it.
    const auto found = cells.find(kuv::row_id(key));
    return found == cells.end() ? nullptr : found->second;
}

// The user opens or closes an outline's row by its expander's arrow, as
// its click and its keys toggle it.
void toggle_outline_row(TreeOnTrial& trial, NodeId outline, const std::string& key, bool expanded) {
    // This record lets the last line wait for the rows to change. Opening and closing Work turns
    // two rows into four and back, so there is a difference to wait for.
    const auto before = built_rows(trial, outline);
    if (trial.on_gtk()) {
        user_input(trial, outline,
                   [&](GtkWidget* widget) {
                       GtkWidget* cell = outline_cell_of(widget, key);
                       ASSERT_NE(cell, nullptr) << "the row has no cell";
                       // The cell sits directly inside GTK's expander, and the action belongs to
                       // the expander.
                       GtkWidget* expander = gtk_widget_get_parent(cell);
                       ASSERT_TRUE(GTK_IS_TREE_EXPANDER(expander));
                       // The action flips the row whichever way it stands. The "expanded" argument
                       // steers the headless tree alone, so on GTK the row has to be in the
                       // opposite state beforehand for both trees to end up the same.
                       EXPECT_TRUE(gtk_widget_activate_action(expander, "listitem.toggle-expand", nullptr));
                   },
                   kuv::ev::TreeRowExpanded{});
    } else {
        kuv::with_tree([&](kuv::Tree& tree) {
            // The headless tree is told the wanted state outright, as a step of the user, and
            // sends its event for it.
            dynamic_cast<kuv::testing::HeadlessTree&>(tree).expand_outline_row_by_user(outline, kuv::row_id(key), expanded);
        });
        kuv::flush_events();
        kuv::drain_effects();
    }
    rows_built(trial, outline, before);
}

// A list of groceries laid out over the window, as a window's content
// lays out its list: each of its rows in sight. On GTK, once the list
// widget took its place.
TaskList placed_list(TreeOnTrial& trial) {
    // The container has no widget and places its child at 400 by 300 whatever it is offered, which
    // gives the list a definite height. Without one its rows could have no cell in sight to read.
    auto size = std::make_shared<kuv::Size>(kuv::Size{400, 300});
    const NodeId place = kuv::with_tree([&](kuv::Tree& tree) {
        return add_node(trial, tree, trial.root, "kuv.container", kuv::NativeView::Without, {}, std::make_shared<SizedChild>(size));
    });
    const TaskList list = task_list(trial, groceries(), std::nullopt, place);
    GtkWidget* widget = kuv::with_tree([&](kuv::Tree& tree) {
        // The list joined the container after the container was made, so the container is marked
        // and laid out again with its child in it.
        tree.mark_needs_layout(place);
        tree.layout_if_needed();
        const auto view = tree.native_view(list.node);
        return view && trial.on_gtk() ? static_cast<GtkWidget*>(view->get()) : nullptr;
    });
    if (widget) {
        // The layout only assigns the place; the widget takes it in GTK's own pass. The wait ends
        // once the widget really is 300 high, and one more frame then lets the list view give its
        // rows their places.
        EXPECT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_height(widget) == 300; }))
            << "the list was never given its place";
        EXPECT_TRUE(kuv::gtk::testing::run_to_next_frame(widget));
    }
    return list;
}

// The cell of a list's row at a position, as each tree keeps it; the
// list is then changed by `change`, if given.
NodeId row_cell(TreeOnTrial& trial, std::uint64_t position, const std::function<void(kuv::Tree&, NodeId)>& change = {}) {
    const TaskList list = placed_list(trial);
    return kuv::with_tree([&](kuv::Tree& tree) {
        // The change is made to the list after its rows have cells. What is read back is then a
        // cell that already existed when the list around it was hidden or disabled.
        if (change) change(tree, list.node);
        if (auto* native = dynamic_cast<kuv::gtk::NativeTree*>(&tree)) {
            GtkWidget* widget = static_cast<GtkWidget*>(tree.native_view(list.node)->get());
            // If the row has no cell, the list's own node is answered in its place. Its kind is
            // not "kuv.list_cell", so the case fails at the comparison of kinds and does not pass
            // on the wrong node.
            return native->node_of_widget(list_cell_at(widget, position)).value_or(list.node);
        }
        auto& headless = dynamic_cast<kuv::testing::HeadlessTree&>(tree);
        const auto* sim = headless.list_sim(list.node);
        // The headless tree keeps its cells under the key of the list's entry, so the position is
        // first turned into that key. at() throws when no cell was built there.
        return sim->cells.at(sim->config.entry_key(position)).node;
    });
}

// A key as the user presses it: the keys held down on the X keyboard,
// modifiers first, and the key event the headless tree takes for it.
struct Press {
    // The X server is told of physical keys, so a shifted sign needs Shift in this list as well;
    // the headless tree gets the finished character and the modifier bits.
    std::vector<std::string> keysyms;
    kuv::KeyEvent event;
};

Press pressed(std::string_view name) {
    using Kind = kuv::Key::Kind;
    // For keys that have a name and type no character, such as the arrows, Home and Enter.
    const auto named = [](std::vector<std::string> keysyms, Kind kind, std::uint8_t modifiers = 0) {
        return Press{std::move(keysyms), kuv::KeyEvent{std::nullopt, kuv::Key::named(kind), kuv::KeyEvent::pressed, modifiers}};
    };
    // For keys that type a character. The event carries the character that results, "+" and not
    // the key it sits on.
    const auto typed = [](std::vector<std::string> keysyms, char32_t character, std::uint8_t modifiers = 0) {
        return Press{std::move(keysyms), kuv::KeyEvent{std::nullopt, kuv::Key::character(character), kuv::KeyEvent::pressed, modifiers}};
    };
    constexpr std::uint8_t shift = kuv::KeyEvent::shift;
    // Control sets two bits, its own and that of the primary modifier. An event with just one of
    // them would not be what the GTK side sees for the same key.
    constexpr std::uint8_t control = kuv::KeyEvent::control | kuv::KeyEvent::primary;
    // The table is built once, on the first call, and each caller receives a copy of its entry.
    static const std::map<std::string_view, Press> keys{
        {"Up", named({"Up"}, Kind::ArrowUp)},
        {"Down", named({"Down"}, Kind::ArrowDown)},
        {"Control+Down", named({"Control_L", "Down"}, Kind::ArrowDown, control)},
        {"Home", named({"Home"}, Kind::Home)},
        {"End", named({"End"}, Kind::End)},
        {"Enter", named({"Return"}, Kind::Enter)},
        {"Right", named({"Right"}, Kind::ArrowRight)},
        {"Left", named({"Left"}, Kind::ArrowLeft)},
        {"Shift+Right", named({"Shift_L", "Right"}, Kind::ArrowRight, shift)},
        {"Shift+Left", named({"Shift_L", "Left"}, Kind::ArrowLeft, shift)},
        {"space", typed({"space"}, U' ')},
        // Shifted on the keyboards a test display has.
        {"plus", typed({"Shift_L", "plus"}, U'+', shift)},
        {"asterisk", typed({"Shift_L", "asterisk"}, U'*', shift)},
        {"minus", typed({"minus"}, U'-')},
        {"slash", typed({"slash"}, U'/')},
    };
    const auto found = keys.find(name);
    // A misspelt name in a case throws here. Skipping it would leave a case in which no key is
    // pressed, and some cases expect that nothing changes.
    if (found == keys.end()) throw std::invalid_argument("no such key in the matrix: " + std::string(name));
    return found->second;
}

// The program gives the keyboard to a list or outline.
void give_keyboard(NodeId node) {
    kuv::with_tree([&](kuv::Tree& tree) { tree.set_focused(node, true); });
}

// The user presses the keys in turn in the list or outline that has the
// keyboard: on GTK through the X server, as the list view's own bindings
// take them.
void press_keys(TreeOnTrial& trial, NodeId node, const std::vector<std::string_view>& names) {
    // On the headless tree the pointer stays null and is not used; on GTK null means that the node
    // has no widget and is a failure.
    GtkWidget* widget = kuv::with_tree([&](kuv::Tree& tree) {
        const auto view = tree.native_view(node);
        return view && trial.on_gtk() ? static_cast<GtkWidget*>(view->get()) : nullptr;
    });
    if (trial.on_gtk()) {
        ASSERT_NE(widget, nullptr);
        GtkWidget* window = gtk_widget_get_ancestor(widget, GTK_TYPE_WINDOW);
        const kuv::gtk::testing::X11Input input;
        input.focus(kuv::gtk::testing::surface_point(window).window);
        // The keyboard is asked for at the X server, and the window learns of it later. Keys sent
        // before the window is active could be lost, so the loop runs until it is.
        ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)) != FALSE; }));
        for (const std::string_view name : names) {
            input.press_keys(pressed(name).keysyms);
            // Each press is taken in before the next one is sent. In "End", "Up" the second key
            // has to start from the row the first one reached.
            EXPECT_TRUE(kuv::gtk::testing::take_input(window));
        }
    } else {
        // The pointer is fetched inside with_tree and used outside it, because a row key runs
        // handlers that may need the tree themselves.
        auto* headless = kuv::with_tree([](kuv::Tree& tree) { return dynamic_cast<kuv::testing::HeadlessTree*>(&tree); });
        for (const std::string_view name : names) headless->press_row_key(node, pressed(name).event);
    }
    kuv::flush_events();
    kuv::drain_effects();
    // No earlier state is passed here, since several keys rightly change nothing: Down on the last
    // row, for one, would otherwise wait for a difference that never comes.
    rows_built(trial, node);
}

// A list of groceries, the row of `selected` chosen, after the keys; the
// binding must hold `then` and the rows activated must be `activated`.
NodeId list_after_keys(TreeOnTrial& trial, std::optional<std::string> selected, const std::vector<std::string_view>& keys,
                       const std::optional<std::string>& then, const std::vector<std::string>& activated = {}) {
    const TaskList list = task_list(trial, groceries(), std::move(selected));
    // The keyboard is given after the rows are built and the selection is known, so that it can
    // land on the selected row and not on the first one.
    give_keyboard(list.node);
    press_keys(trial, list.node, keys);
    // The binding is checked apart from the readout. The widget could show the right row while the
    // host was never told, or the other way round.
    if (list.selected.get_untracked() != then) ADD_FAILURE() << "the binding holds " << list.selected.get_untracked().value_or("none");
    // The activated keys are compared on every call, so a case that does not mention them also
    // asserts that moving and selecting activate nothing.
    if (*list.activated != activated) ADD_FAILURE() << "other rows were activated";
    return list.node;
}

// What the host of a list hears of its selection: each change, none among
// them (as the planner's item list), or only the rows chosen.
enum class Hears : std::uint8_t { EveryChange, RowsOnly };

// A list of groceries whose host holds the selected key and hears its
// changes as `hears` says; after the keys, the host must hold `then`.
NodeId hosted_list_after_keys(TreeOnTrial& trial, Hears hears, std::string selected,
                              const std::vector<std::string_view>& keys, const std::optional<std::string>& then) {
    // The host's key is the one source of truth for the selection. The list reads it through
    // "selection" and writes it through whichever handler "hears" picks.
    auto chosen = create_signal(trial.owner, std::optional(std::move(selected)));
    auto list = kuv::List<Task, std::string>(
                    kuv::ListSource<Task, std::string>([] { return groceries(); }, [](const Task& task) { return task.key; }), task_row)
                    .selection([chosen] {
                        // The host answers a position, worked out anew from its key each time it
                        // is asked: "bread" is found at index 1. A key that is not among the
                        // tasks, or no key at all, gives an empty selection.
                        const std::vector<Task> tasks = groceries();
                        const auto found =
                            std::ranges::find(tasks, chosen.get(), [](const Task& task) { return std::optional(task.key); });
                        if (found == tasks.end()) return std::vector<std::size_t>{};
                        return std::vector{static_cast<std::size_t>(found - tasks.begin())};
                    });
    const NodeId node =
        hears == Hears::EveryChange
            ? trial.mount(std::move(list).on_select_many([chosen](std::vector<std::string> keys) {
                  // An empty list of keys clears the host's key. The other handler is given one
                  // key at a time and has no way to say that nothing is chosen, which is the
                  // difference the two space cases are about.
                  chosen.set(keys.empty() ? std::nullopt : std::optional(std::move(keys.front())));
              }))
            : trial.mount(std::move(list).on_select([chosen](std::string key) { chosen.set(std::move(key)); }));
    rows_built(trial, node);
    give_keyboard(node);
    press_keys(trial, node, keys);
    // For both kinds of host the key that remains is checked, since a handler that is called with
    // nothing chosen would clear it although the row still looks selected.
    if (chosen.get_untracked() != then) ADD_FAILURE() << "the host holds " << chosen.get_untracked().value_or("none");
    return node;
}

// The projects outline, the rows of `expanded` open and `selected` chosen,
// after the keys; its host must keep `then` selected and `open` expanded.
NodeId outline_after_keys(TreeOnTrial& trial, std::set<std::string> expanded, std::optional<std::string> selected,
                          const std::vector<std::string_view>& keys, const std::optional<std::string>& then,
                          const std::set<std::string>& open) {
    // The outline is read back by the caller; here the host's two signals are held against what
    // the keys should have made of them. A key that opens a row must leave the selection alone, so
    // both are checked every time.
    const TaskOutline outline = task_outline(trial, std::move(expanded), std::move(selected));
    give_keyboard(outline.node);
    press_keys(trial, outline.node, keys);
    if (outline.selected.get_untracked() != then)
        ADD_FAILURE() << "the host holds " << outline.selected.get_untracked().value_or("none") << " selected";
    if (outline.expanded.get_untracked() != open) ADD_FAILURE() << "the host keeps other rows open";
    return outline.node;
}

// What the groceries list shows with the row at `selected` chosen.
Shown groceries_shown(std::optional<std::uint64_t> selected) {
    // Three rows in a fixed order: Milk 0, Bread 1, Eggs 2. No key in these cases changes the
    // rows, only the choice among them.
    return {.choice = kuv::ShownChoice{3, selected}, .rows = rows_titled({"Milk", "Bread", "Eggs"})};
}

// What the projects outline shows, its Work row open or closed, with the
// row at `selected` chosen.
enum class Work : std::uint8_t { Open, Closed };

Shown projects_shown(Work work, std::optional<std::uint64_t> selected) {
    // A closed Work row is told without the open mark and without its two tasks, so the count
    // falls from four to two. Positions 0 and 1 mean the same rows in both states.
    if (work == Work::Closed) return {.choice = kuv::ShownChoice{2, selected}, .rows = rows_titled({"Inbox", "Work"})};
    return {.choice = kuv::ShownChoice{4, selected}, .rows = rows_titled({"Inbox", "Work", "Report", "Slides"}, "Work")};
}

// The window's content is 400 by 300 points on both trees: on GTK once
// its window is that big.
void size_window(TreeOnTrial& trial) {
    if (!trial.on_gtk()) return;
    GtkWidget* host = kuv::with_tree([&](kuv::Tree& tree) { return static_cast<GtkWidget*>(tree.native_view(trial.root)->get()); });
    // The size is asked of the window around the host. Window managers answer in their own time,
    // so the wait looks at the size the host really has.
    gtk_window_set_default_size(GTK_WINDOW(gtk_widget_get_root(host)), 400, 300);
    const bool sized = kuv::gtk::testing::run_until(
        [&] { return gtk_widget_get_width(host) == 400 && gtk_widget_get_height(host) == 300; });
    if (!sized) ADD_FAILURE() << "the window never became 400 by 300";
}

// The cover's content comes to be laid out over the whole window.
void expect_content_over_window(NodeId cover) {
    // The content is the cover's first child. Without one there is no frame to compare, so the
    // function reports that and returns instead of waiting.
    const auto content = kuv::tree::first_child(cover);
    if (!content) {
        ADD_FAILURE() << "the cover holds nothing";
        return;
    }
    const bool over = kuv::gtk::testing::run_until([&] {
        kuv::flush_events();
        kuv::drain_effects();
        // The frame is compared exactly with the window's 400 by 300 at the origin. A frame that
        // is missing is unequal too, so the loop also covers the time before the first layout.
        return kuv::with_tree([&](kuv::Tree& tree) { return tree.frame(*content); }) == kuv::Rect{0, 0, 400, 300};
    });
    if (!over) ADD_FAILURE() << "the cover's content was not laid out over the window";
}

// The cover piece mounted after the window's content.
NodeId cover_after_content(TreeOnTrial& trial) {
    // The window gets its size first, then its content, then the cover. The label comes before the
    // cover on purpose: the cover is then not the root's first child and still has to fill the
    // whole window from the origin.
    size_window(trial);
    trial.mount(kuv::label("Inbox"));
    const NodeId cover = piece_cover(trial, "details").node;
    expect_content_over_window(cover);
    return cover;
}

// A window opened where the tree opens none: a cover after the window's
// content, holding a page that fills what it is given; asked to be a
// sheet when the window is wide.
NodeId window_opened_as_cover(TreeOnTrial& trial, bool sheet) {
    size_window(trial);
    kuv::with_tree([&](kuv::Tree& tree) {
        add_node(trial, tree, trial.root, "kuv.label");
        if (auto* headless = dynamic_cast<kuv::testing::HeadlessTree*>(&tree))
            headless->record().window_outcome = kuv::WindowOutcome::Unsupported;
    });
    // The window is called wide before the cover opens, because the request for a sheet depends on
    // the size class at that moment.
    if (sheet) kuv::ambient::update_size_class(trial.root, {kuv::WidthClass::Expanded, kuv::HeightClass::Medium});
    kuv::AppConfig attached;
    attached.attached = 1;
    const NodeId cover = kuv::with_owner(trial.owner, [&] {
        // The callback mounts the page under the node it is handed. The page fills whatever it is
        // offered, so its frame shows how much room the cover gives away.
        return kuv::windows::open_window(attached, [&trial](NodeId parent) {
            kuv::with_tree([&](kuv::Tree& tree) {
                add_node(trial, tree, parent, "kuv.container", kuv::NativeView::Own, {}, std::make_shared<FillsItsPlace>());
            });
        });
    });
    // The window is closed when the trial's owner is disposed. That is the first thing the trial's
    // destructor does, so the tree is still there to close it on.
    kuv::on_cleanup(trial.owner, [cover] { kuv::windows::close(cover); });
    expect_content_over_window(cover);
    return cover;
}

// A container holding a label, made with `first`, then told `then` if given.
NodeId styled_container(TreeOnTrial& trial, kuv::ContainerProps first,
                        std::optional<kuv::ContainerProps> then = std::nullopt) {
    return kuv::with_tree([&](kuv::Tree& tree) {
        // The props go in when the container is made and the second style arrives as an update, so
        // the pair tests both ways into a style and the way out of a card.
        const NodeId box = add_node(trial, tree, trial.root, "kuv.container", kuv::NativeView::Own,
                                    kuv::AnyValue::make<kuv::ContainerProps>(first));
        add_node(trial, tree, box, "kuv.label");
        if (then) tree.apply_update(box, *then, kuv::Relayout::No);
        return box;
    });
}

// The two styles differ in the surface: this one names the platform's card, while the filled one
// names none and brings its own colour. The readout is expected to tell a surface for the first
// alone.
kuv::ContainerProps card_style() { return {.corner_radius = 10, .surface = kuv::surface_kind::card, .clip = true}; }
kuv::ContainerProps filled_style() {
    return {.corner_radius = 6, .fill = kuv::Color::literal(kuv::Rgba{0.2, 0.4, 0.8, 1})};
}

const std::vector<MatrixCase>& matrix() {
    // The table is built once, on the first call. The functions in it capture nothing and get
    // their trial as an argument, so the same entry can run on one tree after the other.
    static const std::vector<MatrixCase> cases{
        // Labels and buttons: their text.
        {"kuv.label", Step::Props, "a label shows its text", [](TreeOnTrial& trial) { return trial.mount(kuv::label("Inbox")); },
         {.text = "Inbox"}, "Inbox"},
        {"kuv.label", Step::Update, "a label follows its text",
         [](TreeOnTrial& trial) {
             return mount_then(trial, std::string("Inbox"), std::string("Archive"),
                               [](auto text) { return kuv::label([text] { return text.get(); }); });
         },
         {.text = "Archive"}, "Archive"},
        {"kuv.label", Step::Update, "a markdown label shows its text without the marks",
         [](TreeOnTrial& trial) {
             // The text changes from one kind of mark to another, so the marks have to be read
             // again at the update: "*Done*" must come out as "Done", not with its stars.
             return mount_then(trial, std::string("**Due** today"), std::string("*Done*"),
                               [](auto text) { return kuv::label([text] { return text.get(); }).markdown(); });
         },
         {.text = "Done"}, "Done"},
        {"kuv.button", Step::Props, "a button shows its title", [](TreeOnTrial& trial) { return trial.mount(kuv::button("Save")); },
         {.text = "Save"}, "Save"},
        {"kuv.button", Step::Props, "a fixed disabled button is disabled",
         [](TreeOnTrial& trial) { return trial.mount(kuv::button("Save", [] {}, false)); }, {.text = "Save", .enabled = false},
         "Save"},
        {"kuv.button", Step::Update, "a button follows its title",
         [](TreeOnTrial& trial) {
             return mount_then(trial, std::string("Save"), std::string("Save all"),
                               [](auto title) { return kuv::button([title] { return title.get(); }); });
         },
         {.text = "Save all"}, "Save all"},
        {"kuv.button", Step::Update, "a button with an icon shows its title beside it",
         [](TreeOnTrial& trial) {
             // The icon is fixed and only the title follows the signal, so the update has to reach
             // the text beside the icon without replacing the icon.
             return mount_then(trial, std::string("Add"), std::string("Add task"), [](auto title) {
                 return kuv::button([title] { return title.get(); }).icon(kuv::ButtonIcon{kuv::Symbol::Add});
             });
         },
         {.text = "Add task"}, "Add task"},
        {"kuv.button", Step::Props, "an icon-only button answers its title",
         [](TreeOnTrial& trial) {
             // Nothing is drawn as text, so the readout is expected to have none, while the node
             // still answers "Search" as its text for whoever asks what the button is.
             return trial.mount(kuv::button("Search").icon(kuv::ButtonIcon{kuv::Symbol::Search}).icon_only());
         },
         {}, "Search"},
        {"kuv.button", Step::Input, "a click runs the button's action",
         [](TreeOnTrial& trial) {
             // The action retitles the button itself. The readout then tells both that the click
             // arrived and that the title followed, with no counter needed.
             auto title = create_signal(trial.owner, std::string("Start"));
             const NodeId node = trial.mount(kuv::button([title] { return title.get(); }, [title] { title.set("Started"); }));
             user_input(trial, node, [](GtkWidget* button) { g_signal_emit_by_name(button, "clicked"); }, kuv::ev::Clicked{});
             return node;
         },
         {.text = "Started"}, "Started"},
        // Switches.
        {"kuv.toggle", Step::Props, "a toggle mounted on shows on",
         [](TreeOnTrial& trial) { return trial.mount(kuv::toggle(Binding<bool>::of(create_signal(trial.owner, true)))); },
         {.checked = true}},
        {"kuv.toggle", Step::Props, "a fixed disabled toggle is disabled",
         [](TreeOnTrial& trial) {
             return trial.mount(kuv::toggle(Binding<bool>::of(create_signal(trial.owner, false)), false));
         },
         {.checked = false, .enabled = false}},
        {"kuv.toggle", Step::Update, "a toggle follows its binding off",
         [](TreeOnTrial& trial) {
             return mount_then(trial, true, false, [](auto on) { return kuv::toggle(Binding<bool>::of(on)); });
         },
         {.checked = false}},
        {"kuv.toggle", Step::Update, "a toggle follows its enabled flag",
         [](TreeOnTrial& trial) {
             // The signal that changes is the enabled flag and not the value. The toggle must stay
             // on while it becomes disabled, so both fields are expected.
             return mount_then(trial, true, false, [&trial](auto enabled) {
                 return kuv::toggle(Binding<bool>::of(create_signal(trial.owner, true)), [enabled] { return enabled.get(); });
             });
         },
         {.checked = true, .enabled = false}},
        {"kuv.toggle", Step::Input, "the user turns a switch on",
         [](TreeOnTrial& trial) {
             auto on = create_signal(trial.owner, false);
             const NodeId node = trial.mount(kuv::toggle(Binding<bool>::of(on)));
             user_input(trial, node, [](GtkWidget* toggle) { gtk_switch_set_active(GTK_SWITCH(toggle), TRUE); },
                        kuv::ev::SwitchChanged{true});
             // The switch would read as on even if nobody had heard of it, since on GTK the widget
             // itself was changed. The binding is looked at for that reason, and the other input
             // cases do the same.
             if (!on.get_untracked()) ADD_FAILURE() << "the binding did not see the switch";
             return node;
         },
         {.checked = true}},
        // Sliders.
        {"kuv.slider", Step::Props, "a slider shows its value within its own range",
         [](TreeOnTrial& trial) {
             // The range is not the usual 0 to 1, so a value told as a share of the range would
             // come out as 0.4 and fail.
             return trial.mount(kuv::slider(Binding<double>::of(create_signal(trial.owner, 40.0)), 0, 100, 5));
         },
         {.number = 40}},
        {"kuv.slider", Step::Update, "a slider follows its binding to the end of its range",
         [](TreeOnTrial& trial) {
             return mount_then(trial, 40.0, 100.0, [](auto volume) { return kuv::slider(Binding<double>::of(volume), 0, 100); });
         },
         {.number = 100}},
        {"kuv.slider", Step::Props, "a slider holds a value past its end at the end",
         [](TreeOnTrial& trial) {
             // 150 lies past the end of 0 to 100 and is shown as 100 from the first showing on,
             // not only after an update.
             return trial.mount(kuv::slider(Binding<double>::of(create_signal(trial.owner, 150.0)), 0, 100));
         },
         {.number = 100}},
        {"kuv.slider", Step::Update, "a slider keeps its place when its binding turns NaN",
         [](TreeOnTrial& trial) {
             // The first value is a good one, 3, so there is a place to keep. NaN compares false
             // with both bounds, and simple clamping could let it through.
             return mount_then(trial, 3.0, not_a_number, [](auto level) { return kuv::slider(Binding<double>::of(level), 0, 10); });
         },
         {.number = 3}},
        {"kuv.slider", Step::Props, "a fixed disabled slider is disabled",
         [](TreeOnTrial& trial) {
             return trial.mount(
                 kuv::slider(Binding<double>::of(create_signal(trial.owner, 0.5)), 0, 1, std::nullopt, false));
         },
         {.number = 0.5, .enabled = false}},
        {"kuv.slider", Step::Update, "a slider over a NaN bound cannot be moved, even when enabled later",
         [](TreeOnTrial& trial) {
             // The flag turns from false to true, which would enable any other slider. With a
             // bound that is not a number there is no range to move in, so the slider stays
             // disabled at 0.
             return mount_then(trial, false, true, [&trial](auto enabled) {
                 return kuv::slider(Binding<double>::of(create_signal(trial.owner, 5.0)), not_a_number, 10, std::nullopt,
                                    [enabled] { return enabled.get(); });
             });
         },
         {.number = 0, .enabled = false}},
        {"kuv.slider", Step::Props, "a slider whose bounds are out of order cannot be moved",
         [](TreeOnTrial& trial) {
             // The lower bound 10 is above the upper bound 0. That is no range, and the slider is
             // shown at 0 and disabled although nobody asked for it to be.
             return trial.mount(kuv::slider(Binding<double>::of(create_signal(trial.owner, 5.0)), 10, 0));
         },
         {.number = 0, .enabled = false}},
        {"kuv.slider", Step::Update, "a slider over no range stays out of reach when its node is enabled",
         [](TreeOnTrial& trial) {
             const NodeId node = trial.mount(kuv::slider(Binding<double>::of(create_signal(trial.owner, 5.0)), 10, 0));
             // The node is enabled through the tree here and not through the slider's own flag, as
             // a wrapper around it would do. The missing range has to win over that way in as
             // well.
             kuv::with_tree([&](kuv::Tree& tree) { tree.set_enabled(node, true); });
             return node;
         },
         {.number = 0, .enabled = false}},
        {"kuv.slider", Step::Input, "the user drags a slider",
         [](TreeOnTrial& trial) {
             auto level = create_signal(trial.owner, 10.0);
             const NodeId node = trial.mount(kuv::slider(Binding<double>::of(level), 0, 100));
             // The range's value is set on the widget, which sends the change on to the framework;
             // 70 lies inside the range, so nothing is clamped.
             user_input(trial, node, [](GtkWidget* scale) { gtk_range_set_value(GTK_RANGE(scale), 70); },
                        kuv::ev::ValueChanged{70});
             if (level.get_untracked() != 70) ADD_FAILURE() << "the binding did not see the drag";
             return node;
         },
         {.number = 70}},
        // Text fields.
        {"kuv.text_field", Step::Props, "a secure field hides its text",
         [](TreeOnTrial& trial) {
             // No text is expected at all, so a readout that gave away the field's content would
             // fail here.
             return trial.mount(kuv::TextField::of(create_signal(trial.owner, std::string("hunter2"))).secure());
         },
         {.secure = true}},
        {"kuv.text_field", Step::Update, "a secure field shown again shows its text",
         [](TreeOnTrial& trial) {
             // The flag goes from hidden to shown while the text stays the same. The text must
             // become readable without having been set again.
             return mount_then(trial, true, false, [&trial](auto hidden) {
                 return kuv::TextField::of(create_signal(trial.owner, std::string("hunter2"))).secure([hidden] {
                     return hidden.get();
                 });
             });
         },
         {.text = "hunter2"}},
        {"kuv.text_field", Step::Props, "a read-only field or one with a limit still shows its text",
         [](TreeOnTrial& trial) {
             // The three settings are put on one field. "Inbox" has five characters, below the
             // limit of twelve, so none of them has a reason to alter or hide it.
             return trial.mount(kuv::TextField::of(create_signal(trial.owner, std::string("Inbox")))
                                    .read_only()
                                    .max_length(12)
                                    .content_kind(kuv::ContentKind::Email));
         },
         {.text = "Inbox"}},
        {"kuv.text_field", Step::Update, "a disabled field follows its binding",
         [](TreeOnTrial& trial) {
             // Disabling keeps the user out and not the program: a new text from the binding still
             // has to reach the field.
             return mount_then(trial, std::string("Buy milk"), std::string("Buy oat milk"),
                               [](auto title) { return kuv::TextField::of(title).enabled(false); });
         },
         {.text = "Buy oat milk", .enabled = false}},
        {"kuv.text_field", Step::Input, "the user types into a field",
         [](TreeOnTrial& trial) {
             auto title = create_signal(trial.owner, std::string("Buy milk"));
             const NodeId node = trial.mount(kuv::TextField::of(title));
             // The text is set together with the notice that typing gives, so the binding is
             // expected to follow, and it is checked after the effects have run.
             kuv::tree::set_text_and_notify(node, "Buy bread");
             kuv::drain_effects();
             if (title.get_untracked() != "Buy bread") ADD_FAILURE() << "the binding did not see the typing";
             return node;
         },
         {.text = "Buy bread"}},
        {"kuv.text_field", Step::Input, "automation types into a field",
         [](TreeOnTrial& trial) {
             const NodeId node = trial.mount(kuv::TextField::of(create_signal(trial.owner, std::string("Buy milk"))));
             // Here the text arrives through the call meant for automation. The node's readout
             // must show it as if it had been typed.
             kuv::tree::set_input_text(node, "Buy bread");
             return node;
         },
         {.text = "Buy bread"}},
        {"kuv.text_field", Step::Input, "Enter in a field runs its submit action",
         [](TreeOnTrial& trial) {
             // The action writes to the binding, and the field follows its binding. What the field
             // shows at the end therefore depends on the action having run.
             auto title = create_signal(trial.owner, std::string("Buy milk"));
             const NodeId node = trial.mount(kuv::TextField::of(title).on_submit([title] { title.set(""); }));
             // Enter is bound to the "activate" signal of the entry's text
             // part: emitted as the key's binding emits it.
             user_input(trial, node, [](GtkWidget* entry) { g_signal_emit_by_name(text_part(entry), "activate"); },
                        kuv::ev::Submitted{});
             if (!title.get_untracked().empty()) ADD_FAILURE() << "the submit action did not run";
             return node;
         },
         {.text = ""}},
        // Text areas.
        {"kuv.text_area", Step::Props, "a text area shows its text",
         [](TreeOnTrial& trial) {
             // The text has a line break in it, which must be read back as it was given and not
             // turned into a space.
             return trial.mount(kuv::TextArea::of(create_signal(trial.owner, std::string("two\nlines"))).lines(2, 4));
         },
         {.text = "two\nlines"}},
        {"kuv.text_area", Step::Update, "a text area follows its binding",
         [](TreeOnTrial& trial) {
             return mount_then(trial, std::string("first"), std::string("second"), [](auto notes) { return kuv::TextArea::of(notes); });
         },
         {.text = "second"}},
        {"kuv.text_area", Step::Input, "the user types into a text area",
         [](TreeOnTrial& trial) {
             auto notes = create_signal(trial.owner, std::string("first"));
             const NodeId node = trial.mount(kuv::TextArea::of(notes));
             // The text area takes the same call as the single-line field, although its text sits
             // in another kind of widget on GTK.
             kuv::tree::set_text_and_notify(node, "typed");
             kuv::drain_effects();
             if (notes.get_untracked() != "typed") ADD_FAILURE() << "the binding did not see the typing";
             return node;
         },
         {.text = "typed"}},
        {"kuv.text_area", Step::Input, "automation types into a text area",
         [](TreeOnTrial& trial) {
             const NodeId node = trial.mount(kuv::TextArea::of(create_signal(trial.owner, std::string("first"))));
             // The automation text has two lines, so the area must accept a break from there as
             // well.
             kuv::tree::set_input_text(node, "two\nlines");
             return node;
         },
         {.text = "two\nlines"}},
        {"kuv.text_area", Step::Input, "Enter in a text area that submits runs its action",
         [](TreeOnTrial& trial) {
             auto notes = create_signal(trial.owner, std::string("first"));
             const NodeId node = trial.mount(kuv::TextArea::of(notes).on_submit([notes] { notes.set("saved"); }));
             user_input(trial, node,
                        [](GtkWidget* area) {
                            // The text view is a widget inside the area, and the key controller
                            // hangs on that inner one.
                            GtkWidget* view = kuv::gtk::testing::find_widget(area, [](GtkWidget* widget) {
                                return GTK_IS_TEXT_VIEW(widget);
                            });
                            // The controller works in the capture phase, so it hears Return before
                            // the text view does. It has to consume the key, or the view would
                            // also put a line break into the text that is being submitted.
                            GtkEventController* keys = kuv::gtk::testing::capture_key_controller(view);
                            ASSERT_NE(keys, nullptr);
                            gboolean consumed = FALSE;
                            g_signal_emit_by_name(keys, "key-pressed", GDK_KEY_Return, 0U, GdkModifierType{}, &consumed);
                            EXPECT_TRUE(consumed) << "Enter was left to the text";
                        },
                        kuv::ev::Submitted{});
             if (notes.get_untracked() != "saved") ADD_FAILURE() << "the submit action did not run";
             return node;
         },
         {.text = "saved"}},
        // Pickers.
        {"kuv.picker", Step::Props, "a drop-down shows its options and choice",
         [](TreeOnTrial& trial) {
             // No style is named, which gives the drop-down. The choice is told as three options
             // with index 1, and the text is that option's title.
             return trial.mount(kuv::picker<int>(three_sorts(), Binding<int>::of(create_signal(trial.owner, 1))));
         },
         {.text = "Due date", .choice = kuv::ShownChoice{3, 1}}},
        {"kuv.picker", Step::Props, "a fixed disabled segmented picker is disabled",
         [](TreeOnTrial& trial) {
             return trial.mount(kuv::picker<int>(three_sorts(), Binding<int>::of(create_signal(trial.owner, 2)),
                                                 kuv::PickerStyle::Segmented, false));
         },
         {.text = "Created", .choice = kuv::ShownChoice{3, 2}, .enabled = false}},
        {"kuv.picker", Step::Update, "a segmented picker follows its binding",
         [](TreeOnTrial& trial) {
             // The binding goes from the first option to the last, so the segment that was active
             // has to let go when the new one takes over.
             return mount_then(trial, 0, 2, [](auto sort) {
                 return kuv::picker<int>(three_sorts(), Binding<int>::of(sort), kuv::PickerStyle::Segmented);
             });
         },
         {.text = "Created", .choice = kuv::ShownChoice{3, 2}}},
        {"kuv.picker", Step::Update, "a segmented picker keeps its choice when an option is added",
         [](TreeOnTrial& trial) {
             // The options are what changes here, from three to four, while the binding stays at
             // 1. The segments have to be made anew for that, and the choice must survive it.
             return mount_then(trial, three_sorts(),
                               [] {
                                   auto four = three_sorts();
                                   four.push_back({3, "Priority"});
                                   return four;
                               }(),
                               [&trial](auto options) {
                                   return kuv::picker<int>([options] { return options.get(); },
                                                           Binding<int>::of(create_signal(trial.owner, 1)),
                                                           kuv::PickerStyle::Segmented);
                               });
         },
         {.text = "Due date", .choice = kuv::ShownChoice{4, 1}}},
        {"kuv.picker", Step::Input, "the user picks a segment",
         [](TreeOnTrial& trial) {
             auto sort = create_signal(trial.owner, 0);
             const NodeId node = trial.mount(kuv::picker<int>(three_sorts(), Binding<int>::of(sort), kuv::PickerStyle::Segmented));
             user_input(trial, node,
                        [](GtkWidget* picker) {
                            // The segments are the picker's children in the order of the options,
                            // so the last child is the third one, "Created".
                            GtkWidget* third = gtk_widget_get_last_child(picker);
                            // Making the toggle active is what a click on it does. The other
                            // segments are not touched here; the picker has to settle them.
                            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(third), TRUE);
                        },
                        kuv::ev::Selected{2});
             if (sort.get_untracked() != 2) ADD_FAILURE() << "the binding did not see the choice";
             return node;
         },
         {.text = "Created", .choice = kuv::ShownChoice{3, 2}}},
        // Progress.
        {"kuv.progress", Step::Props, "a bar shows its fraction",
         [](TreeOnTrial& trial) { return trial.mount(kuv::progress(0.4)); }, {.number = 0.4}},
        {"kuv.progress", Step::Update, "a bar follows its fraction, held at its end",
         [](TreeOnTrial& trial) {
             // 1.5 is past a full bar and is shown as 1, at the update and not at the mount.
             return mount_then(trial, 0.4, 1.5, [](auto done) { return kuv::progress([done] { return done.get(); }); });
         },
         {.number = 1}},
        {"kuv.progress", Step::Props, "the activity indicator shows no fraction",
         [](TreeOnTrial& trial) { return trial.mount(kuv::activity_indicator(true, kuv::IndicatorSize::Large)); }, {}},
        // A wrapper without a widget has none to pass its state on: a switch
        // that joins it after it was disabled is disabled all the same.
        {"kuv.toggle", Step::Update, "a switch joining a disabled wrapper later cannot be used",
         [](TreeOnTrial& trial) {
             // The wrapper is disabled while it is still empty. The switch comes afterwards and
             // must learn of the state as it joins, since no later change will tell it.
             const NodeId wrapper = kuv::with_tree([&](kuv::Tree& tree) {
                 const NodeId made = add_node(trial, tree, trial.root, "kuv.container", kuv::NativeView::Without);
                 tree.set_enabled(made, false);
                 return made;
             });
             return trial.mount(kuv::toggle(Binding<bool>::of(create_signal(trial.owner, true))), wrapper);
         },
         {.checked = true, .enabled = false}},
        {"kuv.toggle", Step::Update, "a switch in a disabled container cannot be used",
         [](TreeOnTrial& trial) {
             const NodeId box = trial.mount(kuv::row(
                 kuv::group(kuv::toggle(Binding<bool>::of(create_signal(trial.owner, true)))), 8));
             return kuv::with_tree([&](kuv::Tree& tree) {
                 // This box has a widget, unlike the wrapper above, and the switch is already
                 // inside when the box is disabled.
                 tree.set_enabled(box, false);
                 // The switch is read back and not the box. If it were missing, the box would be
                 // answered and the comparison of kinds would fail.
                 return tree.first_child(box).value_or(box);
             });
         },
         {.checked = true, .enabled = false}},
        // Kinds that show no value: shown, enabled, without text.
        {"kuv.container", Step::Props, "a row of two labels is shown",
         [](TreeOnTrial& trial) { return trial.mount(kuv::row(kuv::group(kuv::label("Due"), kuv::label("Today")), 8)); },
         {}},
        {"kuv.container", Step::Update, "a hidden row is not shown",
         [](TreeOnTrial& trial) {
             const NodeId box = trial.mount(kuv::row(kuv::group(kuv::label("Due")), 8));
             // The row is hidden through the tree after its mount; its label was never told
             // anything itself.
             kuv::with_tree([&](kuv::Tree& tree) { tree.set_visible(box, false); });
             return box;
         },
         {.visible = false}},
        {"kuv.scroll", Step::Props, "a sideways scroll view without bars is shown",
         [](TreeOnTrial& trial) {
             return trial.mount(kuv::scroll(kuv::erase(kuv::label("A long line"))).horizontal().hide_indicators());
         },
         {}},
        {"kuv.divider", Step::Props, "an upright divider is shown",
         [](TreeOnTrial& trial) { return trial.mount(kuv::divider(kuv::DividerAxis::Vertical)); }, {}},
        {"kuv.image", Step::Props, "a tinted picture is shown",
         [](TreeOnTrial& trial) {
             return trial.mount(kuv::Image(kuv::ImageSource("missing.png")).tint(kuv::Color::literal({1, 0, 0, 1})).aspect_ratio(2));
         },
         {}},
        {"kuv.canvas", Step::Props, "a canvas is shown",
         [](TreeOnTrial& trial) {
             return trial.mount(kuv::Canvas([](const std::optional<kuv::Rect>&, std::vector<kuv::canvas::DrawCommand>&) {}));
         },
         {}},
        // A canvas draws its own text: it reads as what it tells assistive technology.
        {"kuv.canvas", Step::Update, "a canvas with an accessible label reads as the label",
         [](TreeOnTrial& trial) {
             // The readout still has no text, as nothing is shown as text. Only the node's own
             // text comes from the label.
             return trial.mount(kuv::Canvas([](const std::optional<kuv::Rect>&, std::vector<kuv::canvas::DrawCommand>&) {}) |
                                kuv::accessibility_label(kuv::Text(std::string("Weekly chart"))));
         },
         {},
         "Weekly chart"},
        {"kuv.canvas", Step::Update, "a canvas with an accessible value reads as the value",
         [](TreeOnTrial& trial) {
             // With a label and a value both given, the node's text is the value alone.
             return trial.mount(kuv::Canvas([](const std::optional<kuv::Rect>&, std::vector<kuv::canvas::DrawCommand>&) {}) |
                                kuv::accessibility_label(kuv::Text(std::string("Weekly chart"))) |
                                kuv::accessibility_text(kuv::AccessibilityText::Value, kuv::Text(std::string("3 of 5 done"))));
         },
         {},
         "3 of 5 done"},
        // The sidebar's menu: its rows and the selected one.
        {"kuv.nav_menu", Step::Props, "a sidebar menu shows its rows with the current one selected",
         [](TreeOnTrial& trial) { return sidebar_menu(trial, {"Inbox", "Today", "Done"}, 1); },
         {.choice = kuv::ShownChoice{3, 1}}},
        {"kuv.nav_menu", Step::Update, "a sidebar menu selects the row it is told",
         [](TreeOnTrial& trial) {
             // The row starts at 0 and is told 2, so a menu that ignored the update would still
             // show the first row selected.
             return sidebar_menu(trial, {"Inbox", "Today", "Done"}, 0, kuv::nav_menu_update::Select{2});
         },
         {.choice = kuv::ShownChoice{3, 2}}},
        {"kuv.nav_menu", Step::Update, "a sidebar menu told a row past its end selects none",
         [](TreeOnTrial& trial) {
             // There are three rows, 0 to 2, so 7 names none of them. The earlier choice must be
             // dropped too; keeping row 0 would be a wrong answer.
             return sidebar_menu(trial, {"Inbox", "Today", "Done"}, 0, kuv::nav_menu_update::Select{7});
         },
         {.choice = kuv::ShownChoice{3, std::nullopt}}},
        {"kuv.nav_menu", Step::Update, "a sidebar menu shows new rows and their selection",
         [](TreeOnTrial& trial) {
             // The rows and their selection travel in one update. The selected row 3 exists only
             // among the new rows, so they have to be in place before it is chosen.
             return sidebar_menu(trial, {"Inbox", "Today", "Done"}, 0,
                                 kuv::nav_menu_update::Items{
                                     menu_items({"Inbox", "Today", "Done", "Groceries"}), {}, 3, {}});
         },
         {.choice = kuv::ShownChoice{4, 3}}},
        // Two panes: which of them the user sees.
        {"kuv.split_pane", Step::Props, "a split a third of the way down shows its second pane",
         [](TreeOnTrial& trial) {
             return split_pane(trial, {.fraction = 0.3, .minimum_pane = 40, .orientation = kuv::SplitOrientation::Vertical},
                               kuv::PaneSide::Second);
         },
         {}},
        {"kuv.split_pane", Step::Update, "a split turned and moved still shows its first pane",
         [](TreeOnTrial& trial) {
             return split_pane(trial, {.fraction = 0.3}, kuv::PaneSide::First,
                               kuv::split_update::Orientation{kuv::SplitOrientation::Vertical, 40});
         },
         {}},
        // A split: the share of its first pane, set by the program and dragged by the user.
        {"kuv.split", Step::Props, "a split shows the share it was made with",
         [](TreeOnTrial& trial) {
             // At a height of 300, a share of 0.3 is about 90 points, well above the minimum of
             // 40, so the minimum does not move the divider.
             return placed_split(trial, {.fraction = 0.3, .minimum_pane = 40, .orientation = kuv::SplitOrientation::Vertical});
         },
         {.number = 0.3}},
        {"kuv.split", Step::Props, "a split made with a share past its end holds it at the end",
         [](TreeOnTrial& trial) { return placed_split(trial, {.fraction = 1.4, .minimum_pane = 0}); }, {.number = 1}},
        {"kuv.split", Step::Update, "a split moves its divider to a new share",
         [](TreeOnTrial& trial) {
             // The split is first placed at 0.3 and then told 0.6, so the divider moves from a
             // known place and is not merely set up with the new share.
             const NodeId split = placed_split(trial, {.fraction = 0.3});
             send_split_update(split, kuv::split_update::Fraction{0.6});
             return split;
         },
         {.number = 0.6}},
        {"kuv.split", Step::Update, "a split turned upright keeps its share",
         [](TreeOnTrial& trial) {
             const NodeId split = placed_split(trial, {.fraction = 0.3, .minimum_pane = 40});
             // The length to divide changes from the width to the height when the split is turned.
             // The pixels of the divider cannot be kept, so the share is: 0.3 of 400 is 120
             // across, 0.3 of 300 is 90 down.
             send_split_update(split, kuv::split_update::Orientation{kuv::SplitOrientation::Vertical, 40});
             return split;
         },
         {.number = 0.3}},
        {"kuv.split", Step::Update, "a split told a share that is not a number puts its divider at the start",
         [](TreeOnTrial& trial) {
             // The minimum is zero here, so that the divider is free to stand right at the start.
             // With a larger one the expected 0 could not be reached.
             const NodeId split = placed_split(trial, {.fraction = 0.3, .minimum_pane = 0});
             send_split_update(split, kuv::split_update::Fraction{not_a_number});
             return split;
         },
         {.number = 0}},
        {"kuv.split", Step::Input, "the user drags the divider",
         [](TreeOnTrial& trial) {
             const NodeId split = placed_split(trial, {.fraction = 0.3});
             // 0.75 differs from the share in the props, so the readout shows the user's divider
             // and not the one the split was made with.
             drag_divider(trial, split, 0.75);
             return split;
         },
         {.number = 0.75}},
        {"kuv.split", Step::Input, "a divider the user dragged keeps the user's share when the split is turned",
         [](TreeOnTrial& trial) {
             const NodeId split = placed_split(trial, {.fraction = 0.3, .minimum_pane = 40});
             drag_divider(trial, split, 0.75);
             // The split was made with 0.3 and dragged to 0.75 before it is turned. Working the
             // new position out from the props would put the divider back to 0.3.
             send_split_update(split, kuv::split_update::Orientation{kuv::SplitOrientation::Vertical, 40});
             return split;
         },
         {.number = 0.75}},
        // A navigation stack: its pages, the one on top shown alone.
        {"kuv.nav", Step::Props, "a stack shows the last page pushed",
         [](TreeOnTrial& trial) {
             // The choice of a stack counts its pages: three of them, with the top one at index 2.
             // Its text is the title of that page.
             const Stack stack = nav_stack(trial, {"Inbox", "Task", "Step"});
             settle_stack(trial, stack.host);
             return stack.host;
         },
         {.text = "Step", .choice = kuv::ShownChoice{3, 2}}},
        {"kuv.nav", Step::Update, "a stack's page on top is retitled",
         [](TreeOnTrial& trial) {
             const Stack stack = nav_stack(trial, {"Inbox", "Task", "Step"});
             // The command goes to the host and renames the page on top. The count and the index
             // stay the same, so no page was pushed for it.
             send_nav_command(stack.host, kuv::nav_command::SetTitle{"Second step"});
             settle_stack(trial, stack.host);
             return stack.host;
         },
         {.text = "Second step", .choice = kuv::ShownChoice{3, 2}}},
        {"kuv.nav", Step::Update, "a navigation page's open page follows its title text, closed and opened again",
         [](TreeOnTrial& trial) {
             const NavPageProgram program = nav_page_program(trial);
             // The steps go through a page's life: retitled while open, closed, another title set
             // while it is closed, opened, and retitled again. The last step matters most, because
             // the page opened the second time must be tied to its title signal as the first one
             // was.
             program.page_title.set("Lists and groups");
             kuv::drain_effects();
             settle_stack(trial, program.node);
             // The stack is settled before it is asked, so the title belongs to the page that is
             // really on top.
             if (shown_title(trial, program.node) != "Lists and groups") ADD_FAILURE() << "the open page was not retitled";
             program.presented.set(false);
             kuv::drain_effects();
             // This title changes while the destination is closed. It belongs to the page below
             // and must not show up as the title of the page that opens next.
             program.title.set("All my lists");
             program.presented.set(true);
             kuv::drain_effects();
             program.page_title.set("Organize");
             kuv::drain_effects();
             settle_stack(trial, program.node);
             return program.node;
         },
         {.text = "Organize", .choice = kuv::ShownChoice{2, 1}}},
        {"kuv.nav", Step::Update, "a stack popped shows the page below",
         [](TreeOnTrial& trial) {
             const Stack stack = nav_stack(trial, {"Inbox", "Task"});
             // One page is left, at index 0, and no text is expected: a stack that is down to its
             // first page tells no title.
             send_nav_command(stack.host, kuv::nav_command::Pop{});
             settle_stack(trial, stack.host);
             return stack.host;
         },
         {.choice = kuv::ShownChoice{1, 0}}},
        {"kuv.nav", Step::Update, "a stack never pops its last page",
         [](TreeOnTrial& trial) {
             const Stack stack = nav_stack(trial, {"Inbox"});
             // Pop is sent to a stack with a single page, which has to stay. A stack without any
             // page would have nothing to show.
             send_nav_command(stack.host, kuv::nav_command::Pop{});
             return stack.host;
         },
         {.choice = kuv::ShownChoice{1, 0}}},
        {"kuv.nav", Step::Update, "a page whose node left stays on the stack until it is popped",
         [](TreeOnTrial& trial) {
             const Stack stack = nav_stack(trial, {"Inbox", "Task"});
             // The node is taken out of the tree without a pop. What the user sees must not change
             // by that: the host still counts two pages and shows "Task".
             kuv::with_tree([&](kuv::Tree& tree) { tree.detach(stack.pages[1]); });
             settle_stack(trial, stack.host);
             return stack.host;
         },
         {.text = "Task", .choice = kuv::ShownChoice{2, 1}}},
        {"kuv.nav", Step::Input, "the user goes back from the top page",
         [](TreeOnTrial& trial) {
             const Stack stack = nav_stack(trial, {"Inbox", "Task"});
             settle_stack(trial, stack.host);
             // AlreadyPopped says that the widget has gone back by itself and only reports it, so
             // the host must not pop once more. The comparison with a vector of one reason also
             // rules out a second report.
             if (go_back(trial, stack.host) != std::vector{kuv::ev::DismissReason::AlreadyPopped})
                 ADD_FAILURE() << "the host was not told the page went";
             return stack.host;
         },
         {.choice = kuv::ShownChoice{1, 0}}},
        {"kuv.nav", Step::Input, "Escape goes back from the top page",
         [](TreeOnTrial& trial) {
             // Three pages are used here, so one page below the top still has a title of its own
             // to show after the step back, unlike in the case before.
             const Stack stack = nav_stack(trial, {"Inbox", "Task", "Step"});
             settle_stack(trial, stack.host);
             if (go_back(trial, stack.host, press_escape_in_stack) != std::vector{kuv::ev::DismissReason::AlreadyPopped})
                 ADD_FAILURE() << "the host was not told the page went";
             return stack.host;
         },
         {.text = "Task", .choice = kuv::ShownChoice{2, 1}}},
        {"kuv.nav", Step::Input, "going back from a locked page asks the program and keeps the page",
         [](TreeOnTrial& trial) {
             const Stack stack = nav_stack(trial, {"Inbox", "Editor"});
             // The lock is set before the user goes back. The stack may then not pop by itself; it
             // sends BackRequest and leaves the decision to the program, which does nothing here,
             // so the page stays.
             send_nav_command(stack.host, kuv::nav_command::LockBack{true});
             settle_stack(trial, stack.host);
             if (go_back(trial, stack.host) != std::vector{kuv::ev::DismissReason::BackRequest})
                 ADD_FAILURE() << "the host was not asked";
             return stack.host;
         },
         {.text = "Editor", .choice = kuv::ShownChoice{2, 1}}},
        {"kuv.nav_page", Step::Props, "the top page of a stack is shown",
         [](TreeOnTrial& trial) {
             const Stack stack = nav_stack(trial, {"Inbox", "Task"});
             settle_stack(trial, stack.host);
             // The page's own node is read back and not the host's, which tells whether that page
             // is on screen.
             return stack.pages[1];
         },
         {}},
        {"kuv.nav_page", Step::Props, "a page under the top one is not shown",
         [](TreeOnTrial& trial) {
             const Stack stack = nav_stack(trial, {"Inbox", "Task"});
             settle_stack(trial, stack.host);
             // The page below is still in the stack and has its widget, but the user does not see
             // it once the stack has settled.
             return stack.pages[0];
         },
         {.visible = false}},
        {"kuv.nav_page", Step::Update, "the page below is shown again once the top one is popped",
         [](TreeOnTrial& trial) {
             const Stack stack = nav_stack(trial, {"Inbox", "Task"});
             // The page was hidden while another lay on top. The pop has to bring it back on
             // screen, and reading before the slide is over would be too early to tell the two
             // states apart.
             send_nav_command(stack.host, kuv::nav_command::Pop{});
             settle_stack(trial, stack.host);
             return stack.pages[0];
         },
         {}},
        {"kuv.inspector_pane", Step::Props, "a closed inspector hides its pane",
         [](TreeOnTrial& trial) { return inspector_part(trial, false, kuv::PaneSide::Second); }, {.visible = false}},
        {"kuv.inspector_pane", Step::Props, "a closed inspector still shows the content beside it",
         [](TreeOnTrial& trial) { return inspector_part(trial, false, kuv::PaneSide::First); }, {}},
        {"kuv.inspector_pane", Step::Update, "an inspector opened shows its pane",
         [](TreeOnTrial& trial) { return inspector_part(trial, false, kuv::PaneSide::Second, true); }, {}},
        {"kuv.inspector_pane", Step::Update, "an inspector closed hides its pane",
         [](TreeOnTrial& trial) { return inspector_part(trial, true, kuv::PaneSide::Second, false); },
         {.visible = false}},
        // A window's cover: shown only while presented, as opaque as the
        // window from its first showing on.
        {"kuv.cover", Step::Props, "a cover not presented yet is not shown",
         [](TreeOnTrial& trial) { return window_cover(trial, {}); }, {.visible = false}},
        {"kuv.cover", Step::Update, "a presented cover is shown",
         [](TreeOnTrial& trial) { return window_cover(trial, {true}); }, {.surface = window_style}},
        {"kuv.cover", Step::Update, "a dismissed cover is not shown",
         [](TreeOnTrial& trial) { return window_cover(trial, {true, false}); },
         {.visible = false, .surface = window_style}},
        // The cover piece: over the window while a key is presented,
        // dismissed by the program, by Escape or by its own button.
        {"kuv.cover", Step::Props, "a cover piece with nothing presented is not shown",
         [](TreeOnTrial& trial) { return piece_cover(trial, std::nullopt).node; }, {.visible = false}},
        {"kuv.cover", Step::Props, "a cover piece presented at mount is shown",
         [](TreeOnTrial& trial) { return piece_cover(trial, "details").node; }, {.surface = window_style}},
        {"kuv.cover", Step::Update, "a cover piece whose key is cleared is hidden and its content goes",
         [](TreeOnTrial& trial) {
             const PieceCover cover = piece_cover(trial, "details");
             // The key is cleared by the program, with no event from a widget. The cover must
             // hide, report it and then let its content go.
             cover.presented.set(std::nullopt);
             expect_dismissed_once(cover);
             return cover.node;
         },
         {.visible = false, .surface = window_style}},
        {"kuv.cover", Step::Update, "a cover piece under the input shield takes no input",
         [](TreeOnTrial& trial) {
             const PieceCover cover = piece_cover(trial, "details");
             // Raising the shield answers a token by which it is lowered again. The clean-up does
             // that when the trial ends, so the shield does not stay up for the cases that follow.
             const std::uint64_t token = kuv::shield::raise();
             kuv::on_cleanup(trial.owner, [token] { kuv::shield::lower(token); });
             kuv::drain_effects();
             return cover.node;
         },
         {.enabled = false, .surface = window_style}},
        {"kuv.cover", Step::Input, "Escape dismisses a cover piece once",
         [](TreeOnTrial& trial) {
             const PieceCover cover = piece_cover(trial, "details");
             // Escape is pressed twice on GTK. The first press is taken and dismisses the cover;
             // events and effects are run in between, and the second press must then be left to
             // the window.
             user_input(trial, cover.node,
                        [](GtkWidget* shown) {
                            GtkWidget* window = GTK_WIDGET(gtk_widget_get_root(shown));
                            EXPECT_TRUE(press_escape(window)) << "Escape was left to the window";
                            kuv::flush_events();
                            kuv::drain_effects();
                            EXPECT_FALSE(press_escape(window)) << "Escape taken with no cover shown";
                        },
                        kuv::ev::DismissRequested{kuv::ev::DismissReason::BackRequest});
             // Whatever the second press did, the key must have been cleared just once.
             expect_dismissed_once(cover);
             return cover.node;
         },
         {.visible = false, .surface = window_style}},
        {"kuv.cover", Step::Input, "the button in a cover piece's content dismisses it",
         [](TreeOnTrial& trial) {
             const PieceCover cover = piece_cover(trial, "details");
             // The button is the whole content of the cover, so it is the cover's first child.
             const auto button = kuv::tree::first_child(cover.node);
             if (!button) ADD_FAILURE() << "the content was not mounted";
             else user_input(trial, *button, [](GtkWidget* close) { g_signal_emit_by_name(close, "clicked"); }, kuv::ev::Clicked{});
             // The dismissal starts in the content this time: the button's action clears the key
             // while the button itself is about to be unmounted with the cover's content.
             expect_dismissed_once(cover);
             return cover.node;
         },
         {.visible = false, .surface = window_style}},
        // Standard list rows: their texts and check mark.
        {"kuv.list_item", Step::Props, "a list row shows its title, subtitle, value and check mark",
         [](TreeOnTrial& trial) {
             // The texts are read back as one, joined by commas in the order title, subtitle,
             // value: "Groceries, 3 open, 12". The leading image has no part in it.
             return list_row(trial, {.title = "Groceries",
                                     .subtitle = "3 open",
                                     .value = "12",
                                     .leading_image = kuv::Symbol::Document,
                                     .checked = true});
         },
         {.checked = true, .text = "Groceries, 3 open, 12"}},
        {"kuv.list_item", Step::Update, "a list row follows a new record",
         [](TreeOnTrial& trial) {
             // The update replaces the whole record. The subtitle and the check mark are missing
             // in the new one, so they must go; the text becomes "Errands, 4" with no gap where
             // the subtitle was.
             return list_row(trial, {.title = "Groceries", .subtitle = "3 open", .checked = true},
                             kuv::ListItemProps{.title = "Errands", .value = "4"});
         },
         {.checked = false, .text = "Errands, 4"}},
        // Lists: a row for each item, the texts each row built shows, and
        // the selected row.
        {"kuv.list", Step::Props, "a list shows a row for each item and none selected",
         [](TreeOnTrial& trial) { return task_list(trial, groceries()).node; },
         {.choice = kuv::ShownChoice{3, std::nullopt}, .rows = rows_titled({"Milk", "Bread", "Eggs"})}},
        {"kuv.list", Step::Props, "a list shows the row its binding selects",
         [](TreeOnTrial& trial) { return task_list(trial, groceries(), "bread").node; },
         {.choice = kuv::ShownChoice{3, 1}, .rows = rows_titled({"Milk", "Bread", "Eggs"})}},
        {"kuv.list", Step::Update, "a list shows a row inserted between two",
         [](TreeOnTrial& trial) {
             const TaskList list = task_list(trial, groceries());
             // The three old keys keep their order and "butter" comes in between, so only one row
             // is new.
             change_rows(trial, list.node, list.items, std::vector<Task>{{"milk", "Milk"}, {"butter", "Butter"}, {"bread", "Bread"}, {"eggs", "Eggs"}});
             return list.node;
         },
         {.choice = kuv::ShownChoice{4, std::nullopt}, .rows = rows_titled({"Milk", "Butter", "Bread", "Eggs"})}},
        {"kuv.list", Step::Update, "a list lets a removed row go",
         [](TreeOnTrial& trial) {
             const TaskList list = task_list(trial, groceries());
             change_rows(trial, list.node, list.items, std::vector<Task>{{"milk", "Milk"}, {"eggs", "Eggs"}});
             return list.node;
         },
         {.choice = kuv::ShownChoice{2, std::nullopt}, .rows = rows_titled({"Milk", "Eggs"})}},
        {"kuv.list", Step::Update, "a list shows a row's new title",
         [](TreeOnTrial& trial) {
             const TaskList list = task_list(trial, groceries());
             // The key "milk" stays while its title changes. The row is the same one as before and
             // has to show the new text in place.
             change_rows(trial, list.node, list.items, std::vector<Task>{{"milk", "Oat milk"}, {"bread", "Bread"}, {"eggs", "Eggs"}});
             return list.node;
         },
         {.choice = kuv::ShownChoice{3, std::nullopt}, .rows = rows_titled({"Oat milk", "Bread", "Eggs"})}},
        {"kuv.list", Step::Update, "a selected row stays selected when a row is inserted above it",
         [](TreeOnTrial& trial) {
             const TaskList list = task_list(trial, groceries(), "bread");
             // The selection belongs to the key. "bread" moves from index 1 to index 2 when Tea
             // comes in above it, and the choice has to move along.
             change_rows(trial, list.node, list.items, std::vector<Task>{{"tea", "Tea"}, {"milk", "Milk"}, {"bread", "Bread"}, {"eggs", "Eggs"}});
             return list.node;
         },
         {.choice = kuv::ShownChoice{4, 2}, .rows = rows_titled({"Tea", "Milk", "Bread", "Eggs"})}},
        {"kuv.list", Step::Update, "a list follows its binding to another row",
         [](TreeOnTrial& trial) {
             const TaskList list = task_list(trial, groceries(), "bread");
             // The choice is changed by the host with the rows left alone. The rows read back stay
             // equal, so it is the choice that ends the wait in change_rows.
             change_rows(trial, list.node, list.selected, std::optional<std::string>("eggs"));
             return list.node;
         },
         {.choice = kuv::ShownChoice{3, 2}, .rows = rows_titled({"Milk", "Bread", "Eggs"})}},
        {"kuv.list", Step::Update, "a list whose binding is cleared selects none",
         [](TreeOnTrial& trial) {
             const TaskList list = task_list(trial, groceries(), "bread");
             change_rows(trial, list.node, list.selected, std::optional<std::string>());
             return list.node;
         },
         {.choice = kuv::ShownChoice{3, std::nullopt}, .rows = rows_titled({"Milk", "Bread", "Eggs"})}},
        // Outlines: the rows shown, the expanded ones with their children
        // below them, and the selected row.
        {"kuv.tree", Step::Props, "an outline shows its top rows closed",
         [](TreeOnTrial& trial) { return task_outline(trial).node; },
         {.choice = kuv::ShownChoice{2, std::nullopt}, .rows = rows_titled({"Inbox", "Work"})}},
        {"kuv.tree", Step::Props, "an outline shows the rows below an expanded row",
         [](TreeOnTrial& trial) { return task_outline(trial, {"work"}).node; },
         {.choice = kuv::ShownChoice{4, std::nullopt}, .rows = rows_titled({"Inbox", "Work", "Report", "Slides"}, "Work")}},
        {"kuv.tree", Step::Props, "an outline shows the row its host selects",
         [](TreeOnTrial& trial) { return task_outline(trial, {"work"}, "slides").node; },
         {.choice = kuv::ShownChoice{4, 3}, .rows = rows_titled({"Inbox", "Work", "Report", "Slides"}, "Work")}},
        {"kuv.tree", Step::Update, "an outline expanded by its host shows the rows below",
         [](TreeOnTrial& trial) {
             const TaskOutline outline = task_outline(trial);
             // The rows appear because the host's set of open keys changed; no row was clicked.
             // Two rows become four.
             change_rows(trial, outline.node, outline.expanded, std::set<std::string>{"work"});
             return outline.node;
         },
         {.choice = kuv::ShownChoice{4, std::nullopt}, .rows = rows_titled({"Inbox", "Work", "Report", "Slides"}, "Work")}},
        {"kuv.tree", Step::Update, "an outline collapsed by its host hides the rows below",
         [](TreeOnTrial& trial) {
             const TaskOutline outline = task_outline(trial, {"work"});
             // With the key gone from the host's set, Report and Slides are no longer shown,
             // though they are still among the tasks.
             change_rows(trial, outline.node, outline.expanded, std::set<std::string>{});
             return outline.node;
         },
         {.choice = kuv::ShownChoice{2, std::nullopt}, .rows = rows_titled({"Inbox", "Work"})}},
        {"kuv.tree", Step::Update, "an outline shows a row added below an expanded row",
         [](TreeOnTrial& trial) {
             const TaskOutline outline = task_outline(trial, {"work"});
             auto more = projects();
             // The new task stands last among the tasks, but its place in the outline comes from
             // its parent: it is shown below Work, after Slides.
             more.push_back({"budget", "Budget", "work"});
             change_rows(trial, outline.node, outline.items, std::move(more));
             return outline.node;
         },
         {.choice = kuv::ShownChoice{5, std::nullopt},
          .rows = rows_titled({"Inbox", "Work", "Report", "Slides", "Budget"}, "Work")}},
        {"kuv.tree", Step::Update, "an outline follows its host's selection",
         [](TreeOnTrial& trial) {
             const TaskOutline outline = task_outline(trial, {"work"}, "slides");
             change_rows(trial, outline.node, outline.selected, std::optional<std::string>("inbox"));
             return outline.node;
         },
         {.choice = kuv::ShownChoice{4, 0}, .rows = rows_titled({"Inbox", "Work", "Report", "Slides"}, "Work")}},
        {"kuv.list", Step::Input, "the user clicks a row and its binding follows",
         [](TreeOnTrial& trial) {
             // The list starts with "milk" selected, so the click on the third row has to take the
             // selection away from another one.
             const TaskList list = task_list(trial, groceries(), "milk");
             if (trial.on_gtk()) {
                 user_input(trial, list.node, [](GtkWidget* widget) { click_row_cell(list_cell_at(widget, 2)); },
                            kuv::ev::Selected{});
             } else {
                 kuv::with_tree([&](kuv::Tree& tree) {
                     // The headless tree is told the position the user chose, the same one whose
                     // cell is clicked on GTK.
                     dynamic_cast<kuv::testing::HeadlessTree&>(tree).select_list_row_by_user(list.node, 2);
                 });
             }
             rows_built(trial, list.node);
             if (list.selected.get_untracked() != "eggs") ADD_FAILURE() << "the binding did not see the click";
             return list.node;
         },
         {.choice = kuv::ShownChoice{3, 2}, .rows = rows_titled({"Milk", "Bread", "Eggs"})}},
        {"kuv.tree", Step::Input, "the user clicks a row and the host hears it",
         [](TreeOnTrial& trial) {
             const TaskOutline outline = task_outline(trial, {"work"});
             if (trial.on_gtk()) {
                 user_input(trial, outline.node,
                            [](GtkWidget* widget) { click_row_cell(outline_cell_of(widget, "report")); },
                            kuv::ev::SelectionChanged{});
             } else {
                 kuv::with_tree([&](kuv::Tree& tree) {
                     // The outline is told the row by its identity and not by a position, as
                     // positions shift when rows open and close.
                     dynamic_cast<kuv::testing::HeadlessTree&>(tree).select_outline_row_by_user(outline.node,
                                                                                                 kuv::row_id("report"));
                 });
             }
             rows_built(trial, outline.node);
             if (outline.selected.get_untracked() != "report") ADD_FAILURE() << "the host did not hear the click";
             return outline.node;
         },
         {.choice = kuv::ShownChoice{4, 2}, .rows = rows_titled({"Inbox", "Work", "Report", "Slides"}, "Work")}},
        {"kuv.tree", Step::Input, "the user opens a row and the host keeps it open",
         [](TreeOnTrial& trial) {
             const TaskOutline outline = task_outline(trial);
             toggle_outline_row(trial, outline.node, "work", true);
             // The open row in the readout could be GTK's doing alone. The host's set is checked
             // because it is what keeps the row open the next time the outline is shown.
             if (!outline.expanded.get_untracked().contains("work")) ADD_FAILURE() << "the host did not hear the row open";
             return outline.node;
         },
         {.choice = kuv::ShownChoice{4, std::nullopt}, .rows = rows_titled({"Inbox", "Work", "Report", "Slides"}, "Work")}},
        {"kuv.tree", Step::Input, "the user closes a row and the host keeps it closed",
         [](TreeOnTrial& trial) {
             const TaskOutline outline = task_outline(trial, {"work"});
             toggle_outline_row(trial, outline.node, "work", false);
             // Work was the one key in the set, so after it is closed the set must be empty.
             if (!outline.expanded.get_untracked().empty()) ADD_FAILURE() << "the host did not hear the row close";
             return outline.node;
         },
         {.choice = kuv::ShownChoice{2, std::nullopt}, .rows = rows_titled({"Inbox", "Work"})}},
        // A list row's cell: shown and usable as its list is.
        {"kuv.list_cell", Step::Props, "a row's cell is shown in its list",
         [](TreeOnTrial& trial) { return row_cell(trial, 2); }, {}},
        {"kuv.list_cell", Step::Update, "the cells of a hidden list are not shown",
         [](TreeOnTrial& trial) {
             // Hiding is applied to the list, and the cell is read. It was on screen before, so
             // its answer has to change with the list around it.
             return row_cell(trial, 1, [](kuv::Tree& tree, NodeId list) { tree.set_visible(list, false); });
         },
         {.visible = false}},
        {"kuv.list_cell", Step::Update, "the cells of a disabled list cannot be used",
         [](TreeOnTrial& trial) {
             return row_cell(trial, 2, [](kuv::Tree& tree, NodeId list) { tree.set_enabled(list, false); });
         },
         {.enabled = false}},
        // Keys in lists and outlines, as the list view binds them; the
        // program gives the list the keyboard, which lands on its selected
        // row.
        {"kuv.list", Step::Input, "the keyboard lands on the selected row and Down selects the next",
         [](TreeOnTrial& trial) { return list_after_keys(trial, "bread", {"Down"}, "eggs"); },
         groceries_shown(2)},
        {"kuv.list", Step::Input, "Up selects the row above",
         [](TreeOnTrial& trial) { return list_after_keys(trial, "eggs", {"Up"}, "bread"); },
         groceries_shown(1)},
        {"kuv.list", Step::Input, "Down on the last row stays there",
         [](TreeOnTrial& trial) { return list_after_keys(trial, "eggs", {"Down"}, "eggs"); },
         groceries_shown(2)},
        {"kuv.list", Step::Input, "End selects the last row",
         [](TreeOnTrial& trial) { return list_after_keys(trial, "milk", {"End"}, "eggs"); },
         groceries_shown(2)},
        {"kuv.list", Step::Input, "Home selects the first row",
         [](TreeOnTrial& trial) { return list_after_keys(trial, "eggs", {"Home"}, "milk"); },
         groceries_shown(0)},
        {"kuv.list", Step::Input, "Control with Down moves only the keyboard",
         [](TreeOnTrial& trial) { return list_after_keys(trial, "milk", {"Control+Down"}, "milk"); },
         groceries_shown(0)},
        {"kuv.list", Step::Input, "space selects the row the keyboard moved to",
         [](TreeOnTrial& trial) { return list_after_keys(trial, "milk", {"Control+Down", "space"}, "bread"); },
         groceries_shown(1)},
        {"kuv.list", Step::Input, "space on the selected row keeps it selected",
         [](TreeOnTrial& trial) { return list_after_keys(trial, "bread", {"space"}, "bread"); },
         groceries_shown(1)},
        {"kuv.list", Step::Input, "space on the selected row keeps it selected for a host that hears every change",
         [](TreeOnTrial& trial) { return hosted_list_after_keys(trial, Hears::EveryChange, "bread", {"space"}, "bread"); },
         groceries_shown(1)},
        {"kuv.list", Step::Input, "space on the selected row leaves it selected for a host that hears only rows",
         [](TreeOnTrial& trial) { return hosted_list_after_keys(trial, Hears::RowsOnly, "bread", {"space"}, "bread"); },
         groceries_shown(1)},
        {"kuv.list", Step::Input, "the keyboard lands on the host's selected row and Up selects the one above",
         [](TreeOnTrial& trial) { return hosted_list_after_keys(trial, Hears::EveryChange, "eggs", {"Up"}, "bread"); },
         groceries_shown(1)},
        {"kuv.list", Step::Input, "the keyboard stays on its row when a row is inserted above it",
         [](TreeOnTrial& trial) {
             const TaskList list = task_list(trial, groceries(), "bread");
             // The keyboard lands on Bread at index 1 before Tea is put in above it. If it stayed
             // at the index, Down would go from Milk to Bread; since it stays with the row, Down
             // leads to Eggs at index 3.
             give_keyboard(list.node);
             change_rows(trial, list.node, list.items,
                         std::vector<Task>{{"tea", "Tea"}, {"milk", "Milk"}, {"bread", "Bread"}, {"eggs", "Eggs"}});
             press_keys(trial, list.node, {"Down"});
             if (list.selected.get_untracked() != "eggs") ADD_FAILURE() << "Down did not go on from Bread";
             return list.node;
         },
         {.choice = kuv::ShownChoice{4, 3}, .rows = rows_titled({"Tea", "Milk", "Bread", "Eggs"})}},
        {"kuv.list", Step::Input, "Down in a list without a selection selects nothing",
         [](TreeOnTrial& trial) {
             // The list is mounted with neither a selection nor a handler for one. Moving with
             // Down and pressing space must then leave no row selected, on GTK too, whose list
             // view would choose one by default.
             const NodeId node = trial.mount(kuv::List<Task, std::string>(
                 kuv::ListSource<Task, std::string>([] { return groceries(); }, [](const Task& task) { return task.key; }), task_row));
             rows_built(trial, node);
             give_keyboard(node);
             press_keys(trial, node, {"Down", "space"});
             return node;
         },
         groceries_shown(std::nullopt)},
        {"kuv.list", Step::Input, "Enter activates the row with the keyboard",
         [](TreeOnTrial& trial) { return list_after_keys(trial, "milk", {"Down", "Enter"}, "bread", {"bread"}); },
         groceries_shown(1)},
        {"kuv.tree", Step::Input, "the keyboard lands on the selected row and Down selects the next",
         [](TreeOnTrial& trial) { return outline_after_keys(trial, {"work"}, "report", {"Down"}, "slides", {"work"}); },
         projects_shown(Work::Open, 3)},
        {"kuv.tree", Step::Input, "Down moves into an open row's children",
         [](TreeOnTrial& trial) { return outline_after_keys(trial, {"work"}, "work", {"Down"}, "report", {"work"}); },
         projects_shown(Work::Open, 2)},
        {"kuv.tree", Step::Input, "End selects the last row shown and Up the one above",
         [](TreeOnTrial& trial) { return outline_after_keys(trial, {"work"}, "inbox", {"End", "Up"}, "report", {"work"}); },
         projects_shown(Work::Open, 2)},
        {"kuv.tree", Step::Input, "plus opens the row with the keyboard",
         [](TreeOnTrial& trial) { return outline_after_keys(trial, {}, "work", {"plus"}, "work", {"work"}); },
         projects_shown(Work::Open, 1)},
        {"kuv.tree", Step::Input, "asterisk opens the row with the keyboard",
         [](TreeOnTrial& trial) { return outline_after_keys(trial, {}, "work", {"asterisk"}, "work", {"work"}); },
         projects_shown(Work::Open, 1)},
        {"kuv.tree", Step::Input, "Shift with Right opens the row with the keyboard",
         [](TreeOnTrial& trial) { return outline_after_keys(trial, {}, "work", {"Shift+Right"}, "work", {"work"}); },
         projects_shown(Work::Open, 1)},
        {"kuv.tree", Step::Input, "minus closes the row with the keyboard",
         [](TreeOnTrial& trial) { return outline_after_keys(trial, {"work"}, "work", {"minus"}, "work", {}); },
         projects_shown(Work::Closed, 1)},
        {"kuv.tree", Step::Input, "slash closes the row with the keyboard",
         [](TreeOnTrial& trial) { return outline_after_keys(trial, {"work"}, "work", {"slash"}, "work", {}); },
         projects_shown(Work::Closed, 1)},
        {"kuv.tree", Step::Input, "Shift with Left closes the row with the keyboard",
         [](TreeOnTrial& trial) { return outline_after_keys(trial, {"work"}, "work", {"Shift+Left"}, "work", {}); },
         projects_shown(Work::Closed, 1)},
        {"kuv.tree", Step::Input, "Right and Left alone leave the row as it is",
         [](TreeOnTrial& trial) { return outline_after_keys(trial, {"work"}, "work", {"Left", "Right", "Left"}, "work", {"work"}); },
         projects_shown(Work::Open, 1)},
        {"kuv.tree", Step::Input, "plus on a row without children opens nothing",
         [](TreeOnTrial& trial) { return outline_after_keys(trial, {}, "inbox", {"plus"}, "inbox", {}); },
         projects_shown(Work::Closed, 0)},
        {"kuv.tree", Step::Input, "space takes the selection off the selected row",
         [](TreeOnTrial& trial) { return outline_after_keys(trial, {}, "work", {"space"}, std::nullopt, {}); },
         projects_shown(Work::Closed, std::nullopt)},
        // An inspector: whether it shows its inspector pane.
        {"kuv.inspector", Step::Props, "an open inspector shows its pane",
         [](TreeOnTrial& trial) { return inspector_part(trial, true, std::nullopt); }, {.checked = true}},
        {"kuv.inspector", Step::Props, "a closed inspector shows none",
         [](TreeOnTrial& trial) { return inspector_part(trial, false, std::nullopt); }, {.checked = false}},
        {"kuv.inspector", Step::Update, "an inspector opened shows its pane",
         [](TreeOnTrial& trial) { return inspector_part(trial, false, std::nullopt, true); }, {.checked = true}},
        {"kuv.inspector", Step::Update, "an inspector closed shows none",
         [](TreeOnTrial& trial) { return inspector_part(trial, true, std::nullopt, false); }, {.checked = false}},
        // Covers after the window's content lay what they hold over the
        // whole window; a sheet, which neither tree has, too.
        {"kuv.cover", Step::Update, "a cover piece after the window's content lays its content over the window",
         [](TreeOnTrial& trial) { return cover_after_content(trial); }, {.surface = window_style}},
        {"kuv.cover", Step::Update, "a window opened as a cover lays its content over the window",
         [](TreeOnTrial& trial) { return window_opened_as_cover(trial, false); }, {.surface = window_style}},
        {"kuv.cover", Step::Update, "a window's cover asked to be a sheet lies over the whole window",
         [](TreeOnTrial& trial) { return window_opened_as_cover(trial, true); }, {.surface = window_style}},
        // Containers: a card in the platform's card style, any other one
        // drawn from its own style fields.
        {"kuv.container", Step::Props, "a card is drawn in the platform's card style",
         [](TreeOnTrial& trial) { return trial.mount(kuv::card(kuv::group(kuv::label("Milk")))); },
         {.surface = kuv::ShownSurface::Card}},
        {"kuv.container", Step::Props, "a filled container is drawn from its own style",
         [](TreeOnTrial& trial) { return styled_container(trial, filled_style()); }, {}},
        {"kuv.container", Step::Update, "a container told the card style takes it",
         [](TreeOnTrial& trial) { return styled_container(trial, filled_style(), card_style()); },
         {.surface = kuv::ShownSurface::Card}},
        {"kuv.container", Step::Update, "a card told a style of its own is no longer a card",
         [](TreeOnTrial& trial) { return styled_container(trial, card_style(), filled_style()); }, {}},
    };
    return cases;
}

const char* step_name(Step step) {
    switch (step) {
    case Step::Props: return "props";
    case Step::Update: return "update";
    case Step::Input: return "input";
    }
    // The answer for a number outside the enumeration. The switch has no default branch, so a
    // compiler that warns of missing cases can point at a step added later.
    return "?";
}

class InputReadout : public kuv::gtk::testing::GtkTest {};

// The conformance matrix: every step on real GTK widgets and on the
// headless tree, read back through each tree's readout.
TEST_F(InputReadout, EveryBuiltInKindShowsItsPropsUpdatesAndInputsAlikeOnBothTrees) {
    // A failed ASSERT below leaves the whole test, so later steps are not run; a failed EXPECT
    // lets the loop go on and may be followed by more. The trace names the step in both cases.
    for (const MatrixCase& step : matrix()) {
        SCOPED_TRACE(std::string(step.kind) + " " + step_name(step.step) + ": " + step.name);
        std::vector<Shown> answers;
        std::vector<std::optional<std::string>> texts;
        for (const TreeKind kind : {TreeKind::Gtk, TreeKind::Headless}) {
            SCOPED_TRACE(kind == TreeKind::Gtk ? "gtk" : "headless");
            // A new trial for each step and tree means that nothing is carried over. It is taken
            // down at the end of the inner loop's body, before the other tree is installed.
            TreeOnTrial trial(kind);
            const NodeId node = step.run(trial);
            // On GTK a widget does not count as visible until its window is mapped. Without this
            // wait, cases that expect a visible node could read too early.
            ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return trial.window_shown(); }));
            // This also catches a helper that fell back to another node because the one it wanted
            // was missing.
            EXPECT_EQ(kuv::with_tree([&](kuv::Tree& tree) { return tree.node_kind(node); }), step.kind);
            const auto readout = trial.readout(node);
            ASSERT_TRUE(readout.has_value());
            answers.push_back(shown_by(*readout));
            // The node's text is asked apart from the readout, because the two can differ: an
            // icon-only button shows none and still answers its title.
            texts.push_back(kuv::with_tree([&](kuv::Tree& tree) { return tree.node_text(node); }));
            EXPECT_EQ(answers.back(), step.expected);
            if (step.node_text) {
                EXPECT_EQ(texts.back(), step.node_text);
            }
        }
        // Both answers being near the expected number does not make them near each other: 0.296
        // and 0.304 are each within 0.005 of 0.3 and yet 0.008 apart. The trees are therefore
        // compared directly as well.
        EXPECT_EQ(answers.front(), answers.back()) << "the headless tree answers what GTK shows";
        EXPECT_EQ(texts.front(), texts.back()) << "the headless tree answers the text GTK shows";
    }
}

// Nodes shown or hidden by the program, and whether the node read back is
// on screen: its widget and every one above it shown, in a window.
struct VisibilityCase {
    const char* name;
    // Unlike the steps of the matrix, these run entirely inside with_tree and get the tree handed
    // to them, so they may not call a helper that takes the tree for itself.
    std::function<NodeId(TreeOnTrial&, kuv::Tree&)> run;
    bool visible;
};

const std::vector<VisibilityCase>& visibility_cases() {
    static const std::vector<VisibilityCase> cases{
        {"a label in the window is shown",
         [](TreeOnTrial& trial, kuv::Tree& tree) { return add_node(trial, tree, trial.root, "kuv.label"); }, true},
        {"a hidden label is not",
         [](TreeOnTrial& trial, kuv::Tree& tree) {
             const NodeId label = add_node(trial, tree, trial.root, "kuv.label");
             tree.set_visible(label, false);
             return label;
         },
         false},
        {"a label hidden and shown again is shown",
         [](TreeOnTrial& trial, kuv::Tree& tree) {
             const NodeId label = add_node(trial, tree, trial.root, "kuv.label");
             // Shown again straight away, with nothing run in between, so the last call must win
             // over the first.
             tree.set_visible(label, false);
             tree.set_visible(label, true);
             return label;
         },
         true},
        {"a label in a hidden container is not",
         [](TreeOnTrial& trial, kuv::Tree& tree) {
             const NodeId box = add_node(trial, tree, trial.root, "kuv.container");
             const NodeId label = add_node(trial, tree, box, "kuv.label");
             // The label is not told anything. Its own widget still has the wish to be shown, and
             // the answer has to take the container above it into account.
             tree.set_visible(box, false);
             return label;
         },
         false},
        {"hiding a wrapper without a widget hides the node it wraps",
         [](TreeOnTrial& trial, kuv::Tree& tree) {
             const NodeId wrapper = add_node(trial, tree, trial.root, "kuv.container", kuv::NativeView::Without);
             const NodeId toggle = add_node(trial, tree, wrapper, "kuv.toggle");
             // The wrapper has no widget that could be hidden in its stead, so the state has to be
             // passed to the nodes below it. The toggle is read, not the wrapper.
             tree.set_visible(wrapper, false);
             return toggle;
         },
         false},
        {"hiding a wrapper without a widget over two nodes hides each",
         [](TreeOnTrial& trial, kuv::Tree& tree) {
             const NodeId wrapper = add_node(trial, tree, trial.root, "kuv.container", kuv::NativeView::Without);
             add_node(trial, tree, wrapper, "kuv.label");
             // The second of the two nodes is read back, so a wrapper that passed its state to its
             // first child only would be found out.
             const NodeId toggle = add_node(trial, tree, wrapper, "kuv.toggle");
             tree.set_visible(wrapper, false);
             return toggle;
         },
         false},
        {"a field toggled twice is shown",
         [](TreeOnTrial& trial, kuv::Tree& tree) {
             const NodeId field = add_node(trial, tree, trial.root, "kuv.text_field");
             // toggle_visible answers the new state: false after the first call and true after the
             // second. Should the first answer be wrong, the second call is not made, and the
             // failure is reported all the same.
             if (tree.toggle_visible(field) || !tree.toggle_visible(field)) ADD_FAILURE() << "toggle_visible's answer";
             return field;
         },
         true},
        {"a label outside any window is not",
         [](TreeOnTrial& trial, kuv::Tree& tree) {
             // The container is created but never appended to a parent, so neither it nor its
             // label is below a window, although both are willing to be shown.
             const NodeId box = tree.create_node("kuv.container", kuv::AnyValue{}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, trial.owner);
             return add_node(trial, tree, box, "kuv.label");
         },
         false},
    };
    return cases;
}

TEST_F(InputReadout, EachNodeIsShownOrHiddenAlikeOnBothTrees) {
    for (const VisibilityCase& shown : visibility_cases()) {
        SCOPED_TRACE(shown.name);
        std::vector<std::optional<bool>> answers;
        for (const TreeKind kind : {TreeKind::Gtk, TreeKind::Headless}) {
            SCOPED_TRACE(kind == TreeKind::Gtk ? "gtk" : "headless");
            TreeOnTrial trial(kind);
            const NodeId node = kuv::with_tree([&](kuv::Tree& tree) { return shown.run(trial, tree); });
            // The lambda is called after the wait for the window, not where it is written, so the
            // answer belongs to a mapped window on GTK.
            const auto visible = [&] {
                const auto readout = trial.readout(node);
                return readout ? readout->visible : std::nullopt;
            };
            ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return trial.window_shown(); }));
            answers.push_back(visible());
            EXPECT_EQ(answers.back(), shown.visible);
        }
        EXPECT_EQ(answers.front(), answers.back()) << "the headless tree answers what GTK shows";
    }
}

// Of two parts built once, the one hidden takes no room, has no frame and
// is found by no element look-up, nor is what it holds, until it shows
// again; its place goes to the part shown.
struct EitherAnswer {
    std::vector<bool> found;  // the first part's label, then the second's
    std::vector<std::string> mounted;
    // True until it is measured, so an answer that was never filled in fails.
    bool hidden_has_frame = true;
    std::optional<double> height;  // of the parts' node, as laid out
    friend bool operator==(const EitherAnswer&, const EitherAnswer&) = default;
};

TEST_F(InputReadout, AHiddenPartTakesNoRoomHasNoFrameAndIsNotFoundOnBothTrees) {
    std::vector<std::vector<EitherAnswer>> answers;
    for (const TreeKind kind : {TreeKind::Gtk, TreeKind::Headless}) {
        SCOPED_TRACE(kind == TreeKind::Gtk ? "gtk" : "headless");
        TreeOnTrial trial(kind);
        // The case starts with the second part shown. The first part is thereby built hidden and
        // has never been laid out when it is looked for the first time.
        const auto first_shown = kuv::create_signal(trial.owner, false);
        // The first part is three lines high, the second one; each line is
        // as high on both trees.
        const auto line = [](const char* text) { return kuv::label(text) | kuv::frame(120, 30); };
        // Each line has a fixed height of 30, so the heights do not depend on a font. The first of
        // the three carries the identifier, and the other two only make the part taller.
        auto first = kuv::erase(
            kuv::column(kuv::group(line("Title") | kuv::id(kuv::keyed_element_id("task", "first")), line("Notes"), line("Steps"))));
        auto second = kuv::erase(line("Nothing chosen") | kuv::id(kuv::keyed_element_id("task", "second")));
        const NodeId parts = trial.mount(kuv::column(kuv::group(
            kuv::either_shown([first_shown] { return first_shown.get(); }, std::move(first), std::move(second)),
            kuv::label("Below"))));
        // The node that holds the two parts is the outer column's first child, ahead of the
        // "Below" label.
        const NodeId either = kuv::with_tree([&](kuv::Tree& tree) { return *tree.first_child(parts); });
        // A hidden part cannot be looked up by its identifier. The second part's label is
        // therefore remembered while it is shown, to be asked for its frame later.
        std::optional<NodeId> second_label;
        const auto has_frame = [](std::optional<NodeId> node) {
            return node && kuv::with_tree([&](kuv::Tree& tree) { return tree.frame(*node).has_value(); });
        };
        // The first part's nodes down its first children, to its first label.
        const auto first_part_framed = [&] {
            return kuv::with_tree([&](kuv::Tree& tree) {
                bool framed = false;
                // The walk follows first children only, which is enough to pass from the parts'
                // node to the label that carries the identifier. One frame found on the way is
                // enough to say that the hidden part takes room.
                for (auto at = tree.first_child(either); at; at = tree.first_child(*at))
                    framed = framed || tree.frame(*at).has_value();
                return framed;
            });
        };
        // The signal is set and its effects run before the layout is asked for, so the frames
        // belong to the part that is now shown. On the first call the value is the one the signal
        // already had.
        const auto answer = [&](bool first_now) {
            first_shown.set(first_now);
            kuv::drain_effects();
            EXPECT_TRUE(kuv::gtk::testing::run_until([&] {
                kuv::tree::layout_if_needed();
                return trial.window_shown();
            }));
            EitherAnswer seen;
            for (const char* key : {"first", "second"})
                seen.found.push_back(kuv::tree::find_by_element_id(kuv::keyed_element_id("task", key)).has_value());
            // Only identifiers that begin with "task:" are kept, so that others the tree may hold
            // do not enter the comparison.
            for (const std::string& id : kuv::with_tree([](kuv::Tree& tree) { return tree.mounted_element_ids(); }))
                if (id.starts_with("task:")) seen.mounted.push_back(id);
            if (!first_now) second_label = kuv::tree::find_by_element_id("task:second");
            // The part asked about is the one that is hidden now: the second one's label while the
            // first is shown, and the first part's nodes otherwise.
            seen.hidden_has_frame = first_now ? has_frame(second_label) : first_part_framed();
            if (const auto frame = kuv::tree::frame(either)) seen.height = frame->height;
            return seen;
        };
        // The three answers are worked out in the order they are written, which a braced list
        // guarantees. The third must equal the first, so hiding a part again has to undo all that
        // showing it did.
        answers.push_back({answer(false), answer(true), answer(false)});
        const EitherAnswer& closed = answers.back()[0];
        const EitherAnswer& opened = answers.back()[1];
        EXPECT_EQ(closed.found, (std::vector<bool>{false, true}));
        EXPECT_EQ(closed.mounted, std::vector<std::string>{"task:second"});
        EXPECT_EQ(opened.found, (std::vector<bool>{true, false}));
        EXPECT_EQ(opened.mounted, std::vector<std::string>{"task:first"});
        for (const EitherAnswer& seen : answers.back()) EXPECT_FALSE(seen.hidden_has_frame);
        EXPECT_EQ(answers.back()[2], closed) << "hidden again, as before";
        ASSERT_TRUE(closed.height && opened.height);
        // One line is 30 high and three are at least 90. Twice the smaller height is 60, still
        // below 90, whereas a hidden part that kept its room would make the two heights equal.
        EXPECT_LT(*closed.height * 2, *opened.height) << "the parts' node is as high as the part it shows";
    }
    EXPECT_EQ(answers.front(), answers.back()) << "the headless tree answers what GTK shows";
}

// A text field whose node is kept, to be found under the row that labels it.
struct KeptField {
    kuv::Signal<std::string> text;
    // Shared with the test, because the piece itself is used up by its mount and the row that
    // labels the field does not tell which node it made.
    std::shared_ptr<NodeId> node;
    NodeId mount(NodeId parent) && { return *node = kuv::mount_piece(kuv::TextField::of(text), parent); }
};

// The user clicks into the field and types: on GTK with real keys through
// the X server; the headless tree has no keyboard, and its readout says
// whether the field would take them.
void click_and_type(TreeOnTrial& trial, NodeId field) {
    // On the headless tree nothing is typed. The refusal is read there from the "enabled" field of
    // the readout alone.
    if (!trial.on_gtk()) return;
    GtkWidget* entry = kuv::with_tree([&](kuv::Tree& tree) { return static_cast<GtkWidget*>(tree.native_view(field)->get()); });
    GtkWidget* window = gtk_widget_get_ancestor(entry, GTK_TYPE_WINDOW);
    const kuv::gtk::testing::X11Input input;
    input.focus(kuv::gtk::testing::surface_point(window).window);
    // The window has to be active before the click, or the keys that follow might go elsewhere.
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)) != FALSE; }));
    kuv::gtk::testing::click_widget(entry);
    EXPECT_TRUE(kuv::gtk::testing::take_input(window));
    // Two keys are typed and each is taken in before the next. A field that let them through would
    // put "x" and "y" into its text, and the title's binding would show it.
    for (const char* key : {"x", "y"}) {
        input.press_keys({key});
        EXPECT_TRUE(kuv::gtk::testing::take_input(window));
    }
    kuv::flush_events();
    kuv::drain_effects();
}

// A row without a widget of its own holds the title and the field: the
// disabled row disables the field's own widget, so the field never shows
// text its binding does not get.
TEST_F(InputReadout, ADisabledLabelledFieldRefusesTypingOnBothTrees) {
    std::vector<Shown> answers;
    for (const TreeKind kind : {TreeKind::Gtk, TreeKind::Headless}) {
        SCOPED_TRACE(kind == TreeKind::Gtk ? "gtk" : "headless");
        TreeOnTrial trial(kind);
        auto title = kuv::create_signal(trial.owner, std::string("Buy milk"));
        auto field = std::make_shared<NodeId>();
        // The row is disabled as a whole from its mount on. The field is given no word about it
        // and has to learn of it through the row.
        trial.mount(kuv::labeled("Title", kuv::Piece<KeptField>{{title, field}}) | kuv::enabled(false));
        kuv::with_tree([](kuv::Tree& tree) { tree.layout_if_needed(); });
        ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return trial.window_shown(); }));
        // The field's own later wish to be enabled does not outvote the wrapper.
        kuv::with_tree([&](kuv::Tree& tree) {
            // The update goes to the field directly, as the field's own binding would send it. It
            // asks for "enabled" after the row was disabled, so the order of the two must not
            // decide.
            tree.apply_update(*field, kuv::text_field_update::Enabled{true}, kuv::Relayout::No);
        });
        click_and_type(trial, *field);
        EXPECT_EQ(title.get_untracked(), "Buy milk");
        const auto readout = trial.readout(*field);
        ASSERT_TRUE(readout.has_value());
        answers.push_back(shown_by(*readout));
        // Text and state are both expected: the old title shows that the keys changed nothing, and
        // the disabled state tells the user why.
        EXPECT_EQ(answers.back(), (Shown{.text = "Buy milk", .enabled = false}));
    }
    EXPECT_EQ(answers.front(), answers.back()) << "the headless tree answers what GTK shows";
}

// The sizes a canvas drew for, in order; none before its first layout.
std::vector<std::optional<kuv::Size>> drawn_sizes(TreeKind kind) {
    TreeOnTrial trial(kind);
    // The delegate and this function share the size, so lay_out_at can change it from outside
    // between two layouts.
    auto size = std::make_shared<kuv::Size>(kuv::Size{120, 80});
    auto drawn = std::make_shared<std::vector<std::optional<kuv::Size>>>();
    const NodeId parent = kuv::with_tree([&](kuv::Tree& tree) {
        const NodeId created =
            tree.create_node("kuv.container", kuv::AnyValue{}, std::make_shared<SizedChild>(size), {}, kuv::NativeView::Without, kuv::MeasureBoundary::Passes, trial.owner);
        tree.append_child(trial.root, created);
        return created;
    });
    kuv::with_owner(trial.owner, [&] {
        // The draw function records the frame it is given and draws nothing. At the mount there is
        // no frame yet, so the first entry is nullopt.
        kuv::mount_piece(kuv::Canvas([drawn](const std::optional<kuv::Rect>& frame, std::vector<kuv::canvas::DrawCommand>&) {
                             drawn->push_back(frame ? std::optional(kuv::Size{frame->width, frame->height}) : std::nullopt);
                         }),
                         parent);
    });
    const auto lay_out_at = [&](kuv::Size given) {
        *size = given;
        kuv::with_tree([&](kuv::Tree& tree) {
            // The size changed behind the tree's back. Without the mark the layout would have no
            // reason to visit this parent again.
            tree.mark_needs_layout(parent);
            tree.layout_if_needed();
        });
        kuv::flush_events();
        kuv::drain_effects();
    };
    lay_out_at({120, 80});
    lay_out_at({120.2, 80});  // within a quarter point: the same drawing
    lay_out_at({150, 90});
    // Three layouts follow the first drawing, but three entries come back in all: none, 120 by 80,
    // and 150 by 90. The one at 120.2 is 0.2 away from the last size drawn and adds no entry.
    return *drawn;
}

TEST_F(InputReadout, ACanvasDrawsForEachNewSizeItIsLaidOutAtOnBothTrees) {
    const std::vector<std::optional<kuv::Size>> expected{std::nullopt, kuv::Size{120, 80}, kuv::Size{150, 90}};
    EXPECT_EQ(drawn_sizes(TreeKind::Gtk), expected);
    EXPECT_EQ(drawn_sizes(TreeKind::Headless), expected);
}

// Places its children one under another and asks each for its baseline at
// the width it gives them, as a row aligning its items by their text would.
class BaselineProbe final : public kuv::LayoutDelegate {
public:
    explicit BaselineProbe(std::shared_ptr<std::vector<std::optional<double>>> answers) : m_answers(std::move(answers)) {}
    kuv::Size measure(kuv::Subview&, kuv::Children, kuv::Proposal) const override { return {300, 300}; }
    void place(kuv::Subview& subviews, kuv::Children children, kuv::Rect) const override {
        // A layout may run more than once. Clearing first keeps one answer for each child, those
        // of the last run.
        m_answers->clear();
        double y = 0;
        for (const NodeId child : children) {
            // The child is placed before it is asked, and the question uses the same 200 by 40.
            // Six children take 240 of the 300 points, so all have room.
            subviews.place(child, {0, y, 200, 40});
            m_answers->push_back(subviews.baseline(child, 200, 40));
            y += 40;
        }
    }

private:
    std::shared_ptr<std::vector<std::optional<double>>> m_answers;
};

// Whether each kind answers a baseline when its row asks for one.
std::vector<bool> kinds_with_a_baseline(TreeKind kind) {
    TreeOnTrial trial(kind);
    // The answers are shared with the delegate, which the tree owns; they are read here after the
    // layout has filled them.
    auto answers = std::make_shared<std::vector<std::optional<double>>>();
    const NodeId row = kuv::with_tree([&](kuv::Tree& tree) {
        const NodeId created = tree.create_node("kuv.container", kuv::AnyValue{}, std::make_shared<BaselineProbe>(answers),
                                                {}, kuv::NativeView::Without, kuv::MeasureBoundary::Passes, trial.owner);
        tree.append_child(trial.root, created);
        return created;
    });
    std::vector<NodeId> items;
    kuv::with_owner(trial.owner, [&] {
        // The order of mounting is the order of the answers, and the expected list in the test
        // below follows it: label, button, field, switch, slider, bar.
        items.push_back(kuv::mount_piece(kuv::label("Due today"), row));
        items.push_back(kuv::mount_piece(kuv::button("Save"), row));
        items.push_back(kuv::mount_piece(kuv::TextField::of(create_signal(trial.owner, std::string("Milk"))), row));
        items.push_back(kuv::mount_piece(kuv::toggle(Binding<bool>::of(create_signal(trial.owner, true))), row));
        items.push_back(kuv::mount_piece(kuv::slider(Binding<double>::of(create_signal(trial.owner, 4.0)), 0, 10), row));
        items.push_back(kuv::mount_piece(kuv::progress(0.5), row));
    });
    kuv::with_tree([&](kuv::Tree& tree) {
        // The headless tree's widgets report what a test gives them: here
        // every one reports a baseline.
        if (auto* headless = dynamic_cast<kuv::testing::HeadlessTree*>(&tree))
            for (const NodeId item : items) headless->set_natural_baseline(item, 14);
        // The items were mounted after the row was made, so the row is marked again before the
        // layout that asks for the baselines.
        tree.mark_needs_layout(row);
        tree.layout_if_needed();
    });
    std::vector<bool> answered;
    // Only the presence of a baseline is kept. Its height depends on GTK's font on one tree and on
    // the given 14 on the other, so the numbers could not be compared.
    for (const auto& answer : *answers) answered.push_back(answer.has_value());
    return answered;
}

TEST_F(InputReadout, OnlyTextKindsAlignByTheirBaselineOnBothTrees) {
    // A label, a button and a field do; a switch, a slider and a bar do not.
    const std::vector<bool> expected{true, true, true, false, false, false};
    EXPECT_EQ(kinds_with_a_baseline(TreeKind::Gtk), expected);
    EXPECT_EQ(kinds_with_a_baseline(TreeKind::Headless), expected);
}

// Which links each tree hands to the desktop, and what it says of the others.
struct LinkAnswers {
    std::vector<std::string> opened;
    std::vector<std::string> refusals;
};

LinkAnswers open_links(TreeKind kind, const std::vector<std::string>& links) {
    TreeOnTrial trial(kind);
    LinkAnswers answers;
    std::vector<std::string> launched;
    // GTK's way out to the desktop is replaced by a list, so no link opens a browser while the
    // test runs. The function refers to a local variable and has to be put back before that goes,
    // which the second call does.
    const auto previous = kuv::gtk::detail::replace_uri_launcher([&](const std::string& uri) { launched.push_back(uri); });
    {
        const kuv::log::Capture warnings;
        for (const std::string& link : links) kuv::with_tree([&](kuv::Tree& tree) { tree.open_url(link); });
        // The messages are read while the capture is still in force, and only those of the shell's
        // own log target are taken.
        answers.refusals = warnings.messages("kuv_toolkit_gtk::shell");
    }
    kuv::gtk::detail::replace_uri_launcher(previous);
    // Each tree keeps its opened links in another place: GTK in the list of the replaced launcher,
    // the headless tree in its own record.
    answers.opened = kind == TreeKind::Gtk ? launched : kuv::with_tree([](kuv::Tree& tree) {
        return dynamic_cast<kuv::testing::HeadlessTree&>(tree).record().opened_urls;
    });
    return answers;
}

TEST_F(InputReadout, OnlyWebAndMailLinksAreOpenedOnBothTrees) {
    // The second link has its scheme in capitals and must still pass, since schemes do not depend
    // on case. The last two have no scheme at all: one is only a fragment, the other plain words.
    const std::vector<std::string> links{"https://example.org/about", "HTTP://example.org", "mailto:help@example.org",
                                         "file:///etc/passwd", "javascript:alert(1)", "#settings/about", "no scheme"};
    const std::vector<std::string> openable{"https://example.org/about", "HTTP://example.org", "mailto:help@example.org"};
    const LinkAnswers gtk = open_links(TreeKind::Gtk, links);
    EXPECT_EQ(gtk.opened, openable);
    // Four links are refused, in the order given. Each message names the scheme alone and not the
    // link, and the two links without one are reported with an empty scheme.
    EXPECT_EQ(gtk.refusals, (std::vector<std::string>{
                                "gtk: a link was not opened: its scheme \"file\" is not http, https or mailto",
                                "gtk: a link was not opened: its scheme \"javascript\" is not http, https or mailto",
                                "gtk: a link was not opened: its scheme \"\" is not http, https or mailto",
                                "gtk: a link was not opened: its scheme \"\" is not http, https or mailto"}));
    // The headless tree is held to the same opened links. Its refusals are not compared, as the
    // messages belong to the GTK shell.
    EXPECT_EQ(open_links(TreeKind::Headless, links).opened, openable);
}

// A sidebar menu shows no open state until it is told one, then shows the
// one it is told; the user's press asks the node to open and leaves the
// state as it was until the node answers.
TEST_F(InputReadout, ASidebarMenuShowsItsOpenStateAndAsksToOpenAlikeOnBothTrees) {
    using Seen = std::vector<std::optional<bool>>;
    std::vector<Seen> answers;
    for (const TreeKind kind : {TreeKind::Gtk, TreeKind::Headless}) {
        SCOPED_TRACE(kind == TreeKind::Gtk ? "gtk" : "headless");
        TreeOnTrial trial(kind);
        // The menu is made without any word about an open state, so its first reading has to be
        // nullopt and not false.
        const NodeId menu = sidebar_menu(trial, {"Inbox", "Today"}, 0);
        ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return trial.window_shown(); }));
        int requests = 0;
        kuv::with_tree([&](kuv::Tree& tree) {
            // The handler counts the requests and does not answer them. The menu is therefore left
            // waiting, and the test can read the state between the press and the answer.
            tree.set_event_handler(menu, std::make_shared<const kuv::EventHandler>([&](const kuv::Event& event) {
                if (event.get<kuv::ev::ToggleRequested>()) ++requests;
            }));
        });
        const auto tell = [&](bool open) {
            kuv::with_tree([&](kuv::Tree& tree) {
                tree.apply_update(menu, kuv::NavMenuToggled{open}, kuv::Relayout::No);
            });
        };
        Seen seen;
        // The open state is read from the "checked" field. value() throws if the menu gives no
        // readout, which keeps that apart from a state that is unknown.
        const auto read = [&] { seen.push_back(trial.readout(menu).value().checked); };
        read();
        // Being told "closed" is what makes the menu show its open state. The GTK part of the
        // press below needs this, as it looks for a toggle button that is visible.
        tell(false);
        read();
        user_input(
            trial, menu,
            [](GtkWidget* widget) {
                GtkWidget* toggle = kuv::gtk::testing::find_widget(widget, [](GtkWidget* found) {
                    // A toggle button that is present but hidden is passed over, since the user
                    // could not press it.
                    return GTK_IS_TOGGLE_BUTTON(found) && gtk_widget_get_visible(found);
                });
                ASSERT_NE(toggle, nullptr) << "the open state is shown";
                g_signal_emit_by_name(toggle, "clicked");
            },
            kuv::ev::ToggleRequested{});
        // One press makes one request, on both trees. A second one would make the node open and
        // close again.
        EXPECT_EQ(requests, 1) << "the press asks the node";
        read();
        tell(true);
        read();
        // The readings in order: nothing told yet, told closed, still closed after the press, and
        // told open. The third is the one that shows the menu does not open by itself.
        EXPECT_EQ(seen, (Seen{std::nullopt, false, false, true}));
        answers.push_back(std::move(seen));
    }
    EXPECT_EQ(answers.front(), answers.back()) << "the headless tree answers what GTK shows";
}

// One `items-changed` signal of a list view's model.
struct ModelChange {
    // The same three numbers as the signal carries: from the position on, this many rows went and
    // this many came in their place.
    guint position = 0;
    guint removed = 0;
    guint added = 0;
    friend bool operator==(const ModelChange&, const ModelChange&) = default;
};

void note_model_change(GListModel*, guint position, guint removed, guint added, gpointer changes) {
    // GTK passes the signal's data pointer last. It is the vector given at the connection, which
    // must live as long as the handler is connected.
    static_cast<std::vector<ModelChange>*>(changes)->push_back({position, removed, added});
}

bool same_tasks(const std::ranges::input_range auto& a, const std::vector<Task>& b) {
    // Keys and titles are compared, in order and over the full length. Parents are left out, as
    // these lists have none.
    return std::ranges::equal(a, b, [](const Task& x, const Task& y) { return x.key == y.key && x.title == y.title; });
}

// A change of a list's tasks, with the splices its host tells for it.
struct ToldChange {
    const char* what;
    std::vector<Task> after;
    // What the host tells: position, rows removed, rows added. A later splice counts in the list
    // as the earlier ones left it.
    std::vector<kuv::RangeSplice> splices;
    std::vector<ModelChange> model_changes;  // on GTK
};

// Few enough that the list shows them all, so every row has its content.
std::vector<Task> four_tasks() { return {{"a", "Milk"}, {"b", "Bread"}, {"c", "Eggs"}, {"d", "Tea"}}; }

std::vector<ToldChange> told_changes() {
    // The move shows how splices follow one another. {0, 1, 0} takes Milk out and leaves Bread,
    // Eggs, Tea; {2, 0, 1} then puts it back at index 2 of those three, which gives Bread, Eggs,
    // Milk, Tea. The retitled row is told as one out and one in at index 1, but its key is the
    // same, so the model has nothing to signal.
    return {
        {"a row inserted", {{"a", "Milk"}, {"b", "Bread"}, {"n", "Butter"}, {"c", "Eggs"}, {"d", "Tea"}}, {{2, 0, 1}}, {{2, 0, 1}}},
        {"a row taken out", {{"a", "Milk"}, {"b", "Bread"}, {"d", "Tea"}}, {{2, 1, 0}}, {{2, 1, 0}}},
        {"a row moved down", {{"b", "Bread"}, {"c", "Eggs"}, {"a", "Milk"}, {"d", "Tea"}}, {{0, 1, 0}, {2, 0, 1}}, {{0, 1, 0}, {2, 0, 1}}},
        {"a row retitled where it is", {{"a", "Milk"}, {"b", "Rye bread"}, {"c", "Eggs"}, {"d", "Tea"}}, {{1, 1, 1}}, {}},
    };
}

std::vector<std::string> titles_of(const std::vector<Task>& tasks) {
    std::vector<std::string> titles;
    for (const Task& task : tasks) titles.push_back(task.title);
    return titles;
}

// The splices a host tells reach the GTK list model as they are, one small
// `items-changed` per inserted or removed row, and no signal for a row that
// stays; the rows read back are the host's on both trees.
TEST_F(InputReadout, AListWhoseSourceTellsItsSplicesChangesItsModelByThemAloneOnBothTrees) {
    for (const ToldChange& change : told_changes()) {
        SCOPED_TRACE(change.what);
        std::vector<std::vector<kuv::ShownListRow>> answers;
        for (const TreeKind kind : {TreeKind::Gtk, TreeKind::Headless}) {
            SCOPED_TRACE(kind == TreeKind::Gtk ? "gtk" : "headless");
            // Declared ahead of the trial and so destroyed after it, because the signal handler on
            // the trial's list model writes into it.
            std::vector<ModelChange> model_changes;
            TreeOnTrial trial(kind);
            auto tasks = create_signal(trial.owner, four_tasks());
            // The list's splice function may be called after this loop's step is over with the
            // change, so it holds a copy of its own.
            auto told = std::make_shared<ToldChange>(change);
            const NodeId node = trial.mount(kuv::List<Task, std::string>(
                kuv::ListSource<Task, std::string>([tasks] { return tasks.get(); }, [](const Task& task) { return task.key; })
                    // From the rows before the change to the rows after it, and only then.
                    .spliced([tasks, told](const kuv::SharedItems<Task>& earlier) -> std::optional<std::vector<kuv::RangeSplice>> {
                        if (!same_tasks(earlier, four_tasks()) || !same_tasks(tasks.get_untracked(), told->after))
                            return std::nullopt;
                        // The splices are given as they stand in the table. The test then finds
                        // out whether the list used them, by looking at the signals of its model.
                        return told->splices;
                    }),
                task_row));
            rows_built(trial, node);
            ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return trial.window_shown(); }));
            gulong handler = 0;
            GListModel* model = nullptr;
            if (trial.on_gtk()) {
                const auto view = kuv::tree::native_view(node);
                ASSERT_TRUE(view.has_value());
                // The signal is taken from the model the list view really uses, so what is
                // recorded is what GTK is told, and not what the list means to tell.
                model = G_LIST_MODEL(gtk_list_view_get_model(kuv::gtk::lists::list_view_of(static_cast<GtkWidget*>(view->get()))));
                // The handler is connected after the first rows are built. The signals of the
                // first filling are therefore not among the recorded ones.
                handler = g_signal_connect(model, "items-changed", G_CALLBACK(note_model_change), &model_changes);
            }
            change_rows(trial, node, tasks, change.after);
            if (model) {
                // The handler is taken off before the comparison and long before the trial ends,
                // so changes made while the list is taken down are not recorded.
                g_signal_handler_disconnect(model, handler);
                EXPECT_EQ(model_changes, change.model_changes);
            }
            const auto built = built_rows(trial, node);
            ASSERT_TRUE(built.has_value());
            answers.push_back(built->second);
            // The signals alone could be right with the wrong content in the rows, so the rows are
            // read back too. For the retitled row this is the only sign of the change on GTK.
            EXPECT_EQ(answers.back(), rows_titled(titles_of(change.after)));
        }
        EXPECT_EQ(answers.front(), answers.back()) << "the headless tree answers what GTK shows";
    }
}

// Four tasks become 602: Milk stays first, retitled, Tea moves up, Bread
// and Eggs go, and 600 new tasks come; a change of more rows than a list
// splices, so the list reloads.
std::vector<Task> tasks_after_reload() {
    // The keys "a" and "d" are kept from the four tasks, so two rows outlive the reload; "b" and
    // "c" are missing. The new keys begin with "n" and a number, which sets them apart from the
    // old ones.
    std::vector<Task> tasks{{"a", "Oat milk"}, {"d", "Tea"}};
    for (int n = 0; n < 600; ++n) tasks.push_back({"n" + std::to_string(n), "New " + std::to_string(n)});
    return tasks;
}

// Applied in turn to Milk, Bread, Eggs, Tea: the first splice replaces Milk by Oat milk, the
// second takes Bread and Eggs out so that Tea moves up to index 1, and the third adds 600 rows
// behind it. That makes 602.
std::vector<kuv::RangeSplice> splices_of_reload() { return {{0, 1, 1}, {1, 2, 0}, {2, 0, 600}}; }

// A task's row whose label carries an element identifier that follows the
// row's key, as the planner's rows carry theirs.
kuv::AnyPieceBox identified_task_row(const kuv::RowSignals<Task, std::string>& row) {
    // The identifier follows the key as the label's text follows the item. A row that is given
    // other content is then found under the new key and no longer under the old one.
    return kuv::erase(kuv::label(kuv::project(row.item, [](const Task& task) { return task.title; })) |
                      kuv::keyed_id("task", row.key));
}

std::vector<std::string> findable(const std::vector<std::string>& keys) {
    // The answer keeps the order in which the keys were asked, so it can be compared with a plain
    // list.
    std::vector<std::string> found;
    for (const std::string& key : keys)
        if (kuv::tree::find_by_element_id(kuv::keyed_element_id("task", key))) found.push_back(key);
    return found;
}

// The first rows a list shows, read back; none while fewer are shown.
std::optional<std::vector<kuv::ShownListRow>> top_rows(TreeOnTrial& trial, NodeId node, std::size_t count) {
    const auto readout = trial.readout(node);
    // A long list builds cells for a part of its rows only, so the beginning is compared and the
    // rest left open. That is also why built_rows, which wants every row, cannot be used for 602
    // of them.
    if (!readout || !readout->rows || readout->rows->size() < count) return std::nullopt;
    return std::vector<kuv::ShownListRow>(readout->rows->begin(), readout->rows->begin() + static_cast<std::ptrdiff_t>(count));
}

// Whether the list came to show the rows on top and then settled: on GTK
// the list takes the content of the rows it let go of down on idle, after
// the frame, so a sentinel queued once they show runs after that.
bool settled_showing(TreeOnTrial& trial, NodeId node, const std::vector<kuv::ShownListRow>& expected) {
    // The headless tree has no frames or idle work to wait for. Building the rows is enough, and
    // the caller compares them itself.
    if (!trial.on_gtk()) {
        rows_built(trial, node);
        return true;
    }
    const bool shown = kuv::gtk::testing::run_until([&] {
        kuv::flush_events();
        kuv::drain_effects();
        return top_rows(trial, node, expected.size()) == expected;
    });
    auto after_idle = std::make_shared<bool>(false);
    // The sentinel is queued after the rows are seen. Queued any earlier, it could run ahead of
    // the idle work it is meant to follow.
    kuv::gtk::defer_idle([after_idle] { *after_idle = true; });
    // The wait for the idle comes first in the expression, so it is carried out even when the rows
    // were never shown; the answer is true only if both came about.
    return kuv::gtk::testing::run_until([&] { return *after_idle; }) && shown;
}

// What a tree answers about a reloaded list.
struct ReloadAnswer {
    std::vector<std::string> gone_found_at_once;  // keys of vanished rows found right after the change
    std::vector<std::string> gone_mounted;        // keys of vanished rows whose content is in the tree after the list's idle
    std::vector<std::string> found;               // of every key before and the first after, those found once shown
    std::vector<kuv::ShownListRow> top;
    friend bool operator==(const ReloadAnswer&, const ReloadAnswer&) = default;
};

std::ostream& operator<<(std::ostream& out, const ReloadAnswer& answer) {
    // One helper writes each list with its name in front. The way to turn a value into text is
    // passed along, since three of the lists hold keys and the last holds rows.
    const auto list = [&](const char* name, const auto& values, const auto& text) {
        out << name;
        for (const auto& value : values) out << " [" << text(value) << "]";
    };
    const auto same = [](const std::string& key) { return key; };
    list("{gone found at once", answer.gone_found_at_once, same);
    list(", gone mounted", answer.gone_mounted, same);
    list(", found", answer.found, same);
    list(", top", answer.top, [](const kuv::ShownListRow& row) { return row.text; });
    return out << "}";
}

// How a list comes to reload: by a change its source tells, or by rows
// compared, in a plain list or in one of sections.
enum class ReloadBy : std::uint8_t { ToldChange, ComparedRows, ComparedRowsInSections };

struct ReloadCase {
    const char* what;
    // It decides how the source and the list are put together in reload_on, and whether a header
    // is expected on top.
    ReloadBy by;
};

// One section, under a header.
std::vector<kuv::ShownListRow> reloaded_top(const ReloadCase& c) {
    // A header is read back as a row like the others, so with sections the same three tasks are
    // found one place further down.
    if (c.by == ReloadBy::ComparedRowsInSections) return rows_titled({"Tasks", "Oat milk", "Tea", "New 0"});
    return rows_titled({"Oat milk", "Tea", "New 0"});
}

ReloadAnswer reload_on(TreeKind kind, const ReloadCase& c) {
    TreeOnTrial trial(kind);
    auto tasks = create_signal(trial.owner, four_tasks());
    kuv::ListSource<Task, std::string> source([tasks] { return tasks.get(); }, [](const Task& task) { return task.key; });
    if (c.by == ReloadBy::ToldChange) {
        // Only this case tells its splices. In the other two the list has to compare the old rows
        // with the new ones by itself to see how much has changed.
        source = std::move(source).spliced(
            [tasks](const kuv::SharedItems<Task>& earlier) -> std::optional<std::vector<kuv::RangeSplice>> {
                // The splices hold for one pair of states alone. For any other pair the function
                // answers nullopt and so makes no claim about the change.
                if (!same_tasks(earlier, four_tasks()) || !same_tasks(tasks.get_untracked(), tasks_after_reload()))
                    return std::nullopt;
                return splices_of_reload();
            });
    }
    kuv::List<Task, std::string> list(std::move(source), identified_task_row);
    if (c.by == ReloadBy::ComparedRowsInSections)
        list = std::move(list).sections([](std::size_t) { return std::uint64_t{1}; },
                                        [](const kuv::RowSignals<Task, std::string>&) { return kuv::erase(kuv::label("Tasks")); });
    const NodeId node = trial.mount(std::move(list));
    rows_built(trial, node);
    EXPECT_TRUE(kuv::gtk::testing::run_until([&] { return trial.window_shown(); }));
    // All four rows must be findable to begin with. Otherwise the later finding that two of them
    // are gone would prove nothing.
    EXPECT_EQ(findable({"a", "b", "c", "d"}), (std::vector<std::string>{"a", "b", "c", "d"}));
    // The nodes of the two rows that will vanish are noted while their identifiers still lead to
    // them. Later the nodes are asked for directly, which finds content that stayed in the tree
    // without being found by name.
    const std::vector<std::pair<std::string, NodeId>> going{{"b", kuv::tree::find_by_element_id("task:b").value_or(NodeId{})},
                                                            {"c", kuv::tree::find_by_element_id("task:c").value_or(NodeId{})}};

    auto* headless = kuv::with_tree([](kuv::Tree& tree) { return dynamic_cast<kuv::testing::HeadlessTree*>(&tree); });
    // The count is taken before the change, because the list may have reloaded while it was being
    // built.
    const std::size_t reloads = headless ? headless->list_sim(node)->reloads : 0;
    ReloadAnswer answer;
    tasks.set(tasks_after_reload());
    kuv::drain_effects();
    if (headless) {
        EXPECT_EQ(headless->list_sim(node)->reloads, reloads + 1) << "the change reloads the list";
    }
    // Asked directly after the effects, before the main loop has had a turn. The rows must be gone
    // from the look-up with the change itself and not only once GTK has drawn its next frame.
    answer.gone_found_at_once = findable({"b", "c"});

    const std::vector<kuv::ShownListRow> expected = reloaded_top(c);
    // The rows on top have to show and the list's idle work has to be done before the remaining
    // answers are taken.
    EXPECT_TRUE(settled_showing(trial, node, expected)) << "the reloaded rows were never shown";
    answer.found = findable({"a", "b", "c", "d", "n0"});
    for (const auto& [key, content] : going)
        if (kuv::tree::contains(content)) answer.gone_mounted.push_back(key);
    answer.top = top_rows(trial, node, expected.size()).value_or(std::vector<kuv::ShownListRow>{});
    return answer;
}

// The List's end trigger on GTK's list view: a list longer than its window
// comes to show the end of its content and its last row, the selection
// left alone; a list without rows starts no scroll.
TEST_F(InputReadout, TheEndTriggerShowsTheEndOfAListLongerThanItsWindow) {
    // The second round, without rows, is there for the trigger that has nothing to scroll to.
    for (const int count : {600, 0}) {
        SCOPED_TRACE(::testing::Message() << count << " rows");
        TreeOnTrial trial(TreeKind::Gtk);
        std::vector<Task> tasks;
        for (int n = 0; n < count; ++n) tasks.push_back({"n" + std::to_string(n), "Task " + std::to_string(n)});
        auto shown = create_signal(trial.owner, tasks);
        // The trigger is a number whose change starts the scroll. Its value at the mount must not
        // start one, which the check of the adjustment further down confirms.
        auto trigger = create_signal(trial.owner, 0);
        const NodeId node = trial.mount(
            kuv::List<Task, std::string>(
                kuv::ListSource<Task, std::string>([shown] { return shown.get(); }, [](const Task& task) { return task.key; }),
                task_row)
                .scroll_to_end_trigger(trigger));
        ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return trial.window_shown(); }));
        if (count > 0) {
            // A list without rows is not waited for, since there is no row that could show.
            ASSERT_TRUE(settled_showing(trial, node, rows_titled({"Task 0"})));
        }
        GtkWidget* outer = static_cast<GtkWidget*>(kuv::tree::native_view(node).value().get());
        GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(kuv::gtk::lists::scrolled_window_of(outer));
        const auto at_end = [&] {
            // The adjustment's value is the top of the visible part, so its largest value is the
            // upper bound less one page: with 18000 points of content and a page of 300 that is
            // 17700. Half a point is allowed for rounding.
            const double end = gtk_adjustment_get_upper(vertical) - gtk_adjustment_get_page_size(vertical);
            return gtk_adjustment_get_value(vertical) >= end - 0.5;
        };
        EXPECT_EQ(gtk_adjustment_get_value(vertical), 0.0);

        trigger.set(1);
        kuv::drain_effects();
        if (count == 0) {
            // With no rows there is no end to reach, so the list must not be left busy with a
            // scroll that could never finish.
            EXPECT_FALSE(kuv::gtk::lists::list_is_busy(outer)) << "a scroll started without rows";
            continue;
        }
        EXPECT_TRUE(kuv::gtk::testing::run_until([&] {
            kuv::flush_events();
            kuv::drain_effects();
            const auto readout = trial.readout(node);
            // Three things have to hold at the same time: the list is done scrolling, the view is
            // at its end, and the last row built is the last task. Row heights are estimates until
            // cells exist, so the end itself can move while the list scrolls.
            return !kuv::gtk::lists::list_is_busy(outer) && at_end() && readout && readout->rows &&
                   !readout->rows->empty() && readout->rows->back().text == "Task 599";
        })) << "the end was never shown";
        // A list that fitted its window would satisfy the end test without moving. A value above
        // zero shows that it did scroll.
        EXPECT_GT(gtk_adjustment_get_value(vertical), 0.0);
        const auto readout = trial.readout(node);
        ASSERT_TRUE(readout && readout->choice);
        // Scrolling to a row could also select it or move the keyboard to it; here the choice must
        // still be empty.
        EXPECT_FALSE(readout->choice->selected.has_value()) << "the end is shown, not chosen";
    }
}

// A reload of a list's rows, for a told change of more rows than a list
// splices or for rows compared to be too many, with or without sections, lets go of the rows that
// vanished as the change reaches the tree: no control of theirs is found,
// while the rows that stay or came are found and shown; alike on both trees.
TEST_F(InputReadout, AReloadedListLeavesNoVanishedRowToBeFoundOnBothTrees) {
    for (const ReloadCase& c : {ReloadCase{"a told change of more rows than a splice", ReloadBy::ToldChange},
                                ReloadCase{"rows compared to differ in more rows than a splice", ReloadBy::ComparedRows},
                                ReloadCase{"rows in sections compared to differ in more rows than a splice",
                                           ReloadBy::ComparedRowsInSections}}) {
        SCOPED_TRACE(c.what);
        std::vector<ReloadAnswer> answers;
        for (const TreeKind kind : {TreeKind::Gtk, TreeKind::Headless}) {
            SCOPED_TRACE(kind == TreeKind::Gtk ? "gtk" : "headless");
            // Each call makes and ends its own trial, so the two trees never exist side by side.
            answers.push_back(reload_on(kind, c));
            EXPECT_EQ(answers.back().gone_found_at_once, std::vector<std::string>{}) << "a vanished row is still found";
            EXPECT_EQ(answers.back().gone_mounted, std::vector<std::string>{}) << "a vanished row is still mounted";
            // "a" is still there although it was retitled, "d" although it moved, and "n0" is new;
            // "b" and "c" are missing from the five keys that were asked.
            EXPECT_EQ(answers.back().found, (std::vector<std::string>{"a", "d", "n0"}));
            EXPECT_EQ(answers.back().top, reloaded_top(c));
        }
        EXPECT_EQ(answers.front(), answers.back()) << "the headless tree answers what GTK shows";
    }
}

// Rows that vanish in a reload and come back to their places before the
// list's next frame stay reachable: GTK's cells never left them, and their
// content is in the tree again once the frame shows them; alike on both trees.
TEST_F(InputReadout, RowsThatVanishAndComeBackBeforeTheListsFrameAreFoundOnBothTrees) {
    for (const TreeKind kind : {TreeKind::Gtk, TreeKind::Headless}) {
        SCOPED_TRACE(kind == TreeKind::Gtk ? "gtk" : "headless");
        TreeOnTrial trial(kind);
        auto tasks = create_signal(trial.owner, four_tasks());
        kuv::ListSource<Task, std::string> source([tasks] { return tasks.get(); }, [](const Task& task) { return task.key; });
        const NodeId node = trial.mount(kuv::List<Task, std::string>(std::move(source), identified_task_row));
        rows_built(trial, node);
        EXPECT_TRUE(kuv::gtk::testing::run_until([&] { return trial.window_shown(); }));

        tasks.set(tasks_after_reload());
        kuv::drain_effects();
        // The rows must really have been let go for the return to mean anything, so this is
        // checked between the two changes.
        EXPECT_EQ(findable({"b", "c"}), std::vector<std::string>{}) << "the vanished rows are let go at once";
        // The old rows are set again without a turn of the main loop in between. GTK has not drawn
        // a frame since the first change, so the cells of its list view still stand as they did
        // before it.
        tasks.set(four_tasks());
        kuv::drain_effects();

        EXPECT_TRUE(settled_showing(trial, node, rows_titled({"Milk", "Bread", "Eggs", "Tea"})))
            << "the rows that came back were never shown";
        // All four are found by their identifiers once more, Bread and Eggs included, whose
        // content had left the look-up a moment ago. Rows that were shown but could not be found
        // would be out of reach for whoever works by identifiers.
        EXPECT_EQ(findable({"a", "b", "c", "d"}), (std::vector<std::string>{"a", "b", "c", "d"}));
    }
}

} // namespace
