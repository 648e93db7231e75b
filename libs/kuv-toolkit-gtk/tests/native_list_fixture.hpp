// A native list node over real widgets: the tree installed, a window whose
// root shows the list over the whole window, the list configured with a
// keyed source.
#pragma once

#include "gtk_fixture.hpp"
#include "lists/list_view.hpp"

#include <kuv/base/log.hpp>
#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/list/tree_ops.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/testing/keyed_list.hpp>
#include <kuv/tree/install.hpp>

#include <algorithm>
#include <optional>
#include <string>

namespace kuv::gtk::testing {

// As big as it is offered.
class FillDelegate final : public LayoutDelegate {
public:
    // An axis without an offer counts as 0, so the node has no size of its own there.
    Size measure(Subview&, Children, Proposal proposal) const override {
        return {proposal.width.value_or(0), proposal.height.value_or(0)};
    }
    // Children get no position from this delegate.
    void place(Subview&, Children, Rect) const override {}
};

// Tests call one of the show methods first: it sets the outer widget that snapshots, settling and
// view checks read.
class NativeListTest : public GtkTest {
protected:
    static constexpr int window_width = 320;
    static constexpr int window_height = 480;

    void SetUp() override {
        GtkTest::SetUp();
        log::set_threshold(log::Level::Info);
        window = gtk_window_new();
        host = gtk_fixed_new();
        // The window takes ownership of the host, so destroying the window in TearDown also lets
        // go of it.
        gtk_window_set_child(GTK_WINDOW(window), host);
        gtk_window_set_default_size(GTK_WINDOW(window), window_width, window_height);
        auto native = std::make_unique<NativeTree>();
        // Taken before the move hands ownership to install_tree. The pointer is borrowed and
        // dangles once TearDown installs null.
        tree = native.get();
        install_tree(std::move(native));
        // Mounting belongs to the native tree's own type, hence the kept pointer instead of the
        // Tree reference; with_tree still wraps the access.
        root = with_tree([&](Tree&) { return tree->mount_root(host, window_width, window_height); });
        // Keys travel as packed integers. The no_target key becomes an event without a node, any
        // other is unpacked to its id.
        set_event_sink([](std::uint64_t key, Event event) {
            event_sink(key == no_target ? std::nullopt : std::optional(NodeId::unpack(key)), std::move(event));
        });
    }
    void TearDown() override {
        // The sink goes first, so events raised while the tree and window come down no longer
        // reach it. The tree goes before the window, while the host it was mounted on still
        // exists.
        set_event_sink(nullptr);
        install_tree(nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
        // Lets the main loop work off what the destruction queued, so that it does not run into
        // the next test.
        run_for(std::chrono::milliseconds(20));
    }

    // Shows a configured list and waits until its rows are bound.
    NodeId show_list(KeyedList& source, ListProps props = {}, std::shared_ptr<ListDriver> driver = nullptr) {
        const NodeId list = with_tree([&](Tree& t) {
            const NodeId made = t.create_node("kuv.list", AnyValue::make<ListProps>(props), std::make_shared<FillDelegate>(),
                                              {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, root_owner());
            t.append_child(root, made);
            // Gives the list its size before the driver arrives below.
            t.layout_if_needed();
            return made;
        });
        tree::list_configure(list, driver ? std::move(driver) : source.driver());
        // Has to be set before settling, which reads the list through it.
        outer = widget_of(list);
        gtk_window_present(GTK_WINDOW(window));
        // A failed wait ends only settle itself, so the list is still returned and the test goes
        // on with the failure recorded.
        settle(source);
        return list;
    }

    // Sections of ten rows, each under a header labelled "Section <n>".
    NodeId show_sectioned(const KeyedList& source, ListProps props) {
        auto driver = source.driver();
        // Rows 0 to 9 yield section 0 and rows 10 to 19 section 1. The header builder gets a
        // section's first row, so 10 gives the label "Section 1".
        driver->sections = ListDriver::Sections{
            [](std::uint64_t row) { return row / 10; },
            [](std::uint64_t first_row, NodeId cell) {
                // The label belongs to this new owner, not to the root owner, and the owner is
                // handed back with the content.
                const Owner owner = create_owner();
                with_tree([&](Tree& t) {
                    const NodeId label = t.create_node("kuv.label", AnyValue{}, nullptr, {}, NativeView::Own, MeasureBoundary::Passes, owner);
                    t.append_child(cell, label);
                    t.apply_update(label, kuv::label_update::Text{section_text(first_row / 10)}, kuv::Relayout::Yes);
                });
                return CellContent{owner, nullptr};
            }};
        const NodeId list = with_tree([&](Tree& t) {
            const NodeId made = t.create_node("kuv.list", AnyValue::make<ListProps>(props),
                                              std::make_shared<FillDelegate>(), {}, NativeView::Own, MeasureBoundary::Passes,
                                              root_owner());
            t.append_child(root, made);
            t.layout_if_needed();
            return made;
        });
        tree::list_configure(list, driver);
        outer = widget_of(list);
        gtk_window_present(GTK_WINDOW(window));
        // Returns without waiting for rows, unlike show_list, so a caller must wait before it
        // looks at cells.
        return list;
    }
    static std::string section_text(std::uint64_t section) { return "Section " + std::to_string(section); }

    GtkWidget* widget_of(NodeId id) {
        // Null if the node has no native view. The widget is borrowed, and no reference is taken.
        return with_tree([&](Tree& t) {
            const auto view = t.native_view(id);
            return view ? static_cast<GtkWidget*>(view->get()) : nullptr;
        });
    }

    // Dereferenced unchecked, so a list must have been shown before. Each call reads the state
    // anew, which lets a wait see progress.
    lists::ListSnapshot snapshot() { return *lists::list_snapshot(outer); }

    // Waits until the model has the source's rows and bound cells show them.
    void settle(const KeyedList& source) {
        ASSERT_TRUE(run_until([&] {
            const auto shown = snapshot();
            // At least one bound cell is required, so a list that binds none fails the wait
            // instead of passing with nothing compared.
            return !shown.splice_pending && shown.rows == source.keys().size() && !shown.bound.empty() &&
                   std::ranges::all_of(shown.bound, [&](const lists::ShownRow& row) {
                       const auto text = cell_text(row.cell);
                       // Positions past the end of the source and cells without a visible label
                       // are let pass; every other cell must show the text of the key at its
                       // position.
                       return row.position >= source.keys().size() || !text ||
                              text == KeyedList::row_text(source.keys()[row.position]);
                   });
        })) << "the list did not come to show the source";
    }

    // The text of the label a row cell holds.
    static std::optional<std::string> cell_text(GtkWidget* cell) {
        // Looks at direct children only and takes the first label that is child-visible, so a
        // label set aside in the cell is not mistaken for its text.
        for (GtkWidget* child = gtk_widget_get_first_child(cell); child; child = gtk_widget_get_next_sibling(child)) {
            if (GTK_IS_LABEL(child) && gtk_widget_get_child_visible(child)) return gtk_label_get_text(GTK_LABEL(child));
        }
        return std::nullopt;
    }

    // Whether the row's cell lies wholly inside the visible area.
    bool row_in_view(std::uint64_t position) {
        GtkWidget* scrolled = GTK_WIDGET(lists::scrolled_window_of(outer));
        for (const lists::ShownRow& row : snapshot().bound) {
            graphene_rect_t bounds;
            // The bounds are relative to the scrolled window, so 0 is its upper edge. The
            // computation fails when the two widgets share no ancestor, and such a cell is passed
            // over.
            if (row.position != position || !gtk_widget_compute_bounds(row.cell, scrolled, &bounds)) continue;
            // Half a pixel of slack absorbs fractional positions: in a view 480 high, a cell
            // ending at 480.4 counts and one ending at 481 does not. A cell without height is not
            // in view.
            return bounds.size.height > 0 && bounds.origin.y >= -0.5 &&
                   bounds.origin.y + bounds.size.height <= gtk_widget_get_height(scrolled) + 0.5;
        }
        return false;
    }

    // Whether the tree's lists stand still: rows spliced and reported, no row scroll running.
    static bool lists_settled() {
        return kuv::with_tree([](kuv::Tree& t) { return t.transitions_settled(); });
    }

    GtkWidget* window = nullptr;
    GtkWidget* host = nullptr;
    // Null until a list is shown; showing another one replaces it.
    GtkWidget* outer = nullptr;
    NativeTree* tree = nullptr;
    NodeId root;
};

} // namespace kuv::gtk::testing
