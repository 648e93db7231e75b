// The tree's cells of a list node, asked for directly as the list view's
// binder asks: one cell per row key, reused while the kind stays, element
// identifiers parked while the row is not shown, the platform's row insets.
#include "native_list_fixture.hpp"

#include <kuv/list/list_tree.hpp>
#include <kuv/toolkit-gtk/cell.hpp>

namespace {

using kuv::CellKind;
using kuv::NodeId;
using kuv::gtk::testing::KeyedList;
using kuv::gtk::testing::NativeListTest;

// Tests ask the tree for the cell of a row key and inspect the binding, the element identifiers
// and the label frames that result, without presenting the window. SetUp puts a list under the
// root and keeps one loose cell widget that every request offers. A request alone yields a cell;
// building also puts a label into it and registers the content under its key, which the tests do
// before they release, hide or measure a key. The label field holds the last one built, so a check
// on it has to come before the next build.
class NativeListCells : public NativeListTest {
protected:
    void SetUp() override {
        NativeListTest::SetUp();
        list = kuv::with_tree([&](kuv::Tree& t) {
            const NodeId made = t.create_node("kuv.list", kuv::AnyValue{}, std::make_shared<kuv::gtk::testing::FillDelegate>(),
                                              {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, kuv::root_owner());
            t.append_child(root, made);
            return made;
        });
        // Configured here with a plain driver; a test that needs other insets configures the list
        // again before it builds cells.
        kuv::tree::list_configure(list, source.driver());
        // Sinking a floating reference gives the fixture one of its own, so the widget stays alive
        // between requests even when no handle holds it.
        widget = g_object_ref_sink(kuv::gtk::cell::new_cell());
    }
    void TearDown() override {
        // Drops only the fixture's reference. A handle that still exists has its own, so the
        // widget lives on until the last of them is gone.
        g_object_unref(widget);
        NativeListTest::TearDown();
    }

    kuv::NativeHandle handle() {
        // Each handle takes a fresh reference and its deleter gives that one back, so handles can
        // be dropped in any order and number.
        return kuv::NativeHandle(g_object_ref(widget), [](void* held) { g_object_unref(held); });
    }
    // Every request offers the same widget, so a different cell in the answer comes from the key
    // or the kind, not from the widget.
    kuv::CellBinding ask(std::uint64_t key, CellKind kind) {
        return kuv::with_tree([&](kuv::ListTree& t) { return t.list_cell(list, key, handle(), kind, 0); });
    }
    // Builds a cell holding one label with the element identifier.
    NodeId build(std::uint64_t key, CellKind kind, std::shared_ptr<const kuv::CellRebind> rebind, const char* element_id) {
        // The cell has to exist first, as it becomes the label's parent.
        const NodeId cell = ask(key, kind).cell;
        label = kuv::with_tree([&](kuv::Tree& t) {
            const NodeId made = t.create_node("kuv.label", kuv::AnyValue{}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, kuv::root_owner());
            t.append_child(cell, made);
            t.apply_update(made, kuv::label_update::Text{"Row"}, kuv::Relayout::Yes);
            t.set_element_id(made, element_id);
            // Key and kind must be those of the request above. The rebind stored here is the
            // pointer that a later request for the same key and kind hands back.
            t.list_register_cell(list, key, cell, kuv::create_owner(), std::move(rebind), kind, 0);
            return made;
        });
        return cell;
    }
    bool finds(const char* element_id) {
        return kuv::with_tree([&](kuv::Tree& t) { return t.find_by_element_id(element_id).has_value(); });
    }

    // TearDown uninstalls the tree before this member is destroyed, so the list's driver is not
    // left with a source that has gone.
    KeyedList source{3};
    NodeId list;
    NodeId label;
    GtkWidget* widget = nullptr;
};

TEST_F(NativeListCells, AKeyKeepsItsCellWhileItsKindStays) {
    // The function does nothing because the test compares only the pointer and does not call it.
    const auto rebind = std::make_shared<const kuv::CellRebind>([](std::uint64_t) {});
    const NodeId cell = build(1, CellKind::Row, rebind, "row-1");
    const auto again = ask(1, CellKind::Row);
    // An empty optional means the cell has no content yet, which differs from content registered
    // with a null rebind. The assertion also guards the dereference below.
    ASSERT_TRUE(again.rebind.has_value());
    EXPECT_EQ(*again.rebind, rebind);
    EXPECT_EQ(again.cell, cell);
    EXPECT_TRUE(kuv::with_tree([&](kuv::Tree& t) { return t.contains(label); }));

    // The row became a section header: new content in a new cell.
    const auto header = ask(1, CellKind::SectionHeader);
    EXPECT_FALSE(header.rebind.has_value());
    EXPECT_NE(header.cell, cell);
    // The old cell has left the tree altogether by the time the request for the other kind
    // returns, so its id must not be kept across such a request.
    EXPECT_FALSE(kuv::with_tree([&](kuv::Tree& t) { return t.contains(cell); }));
}

TEST_F(NativeListCells, ElementIdsOfCellsNotShownStayParked) {
    build(2, CellKind::Row, nullptr, "row-2");
    // Shows that the identifier can be found at first, so the later miss is due to the release.
    EXPECT_TRUE(finds("row-2"));
    kuv::with_tree([&](kuv::ListTree& t) { t.list_release_cell(list, 2); });
    EXPECT_FALSE(finds("row-2")) << "a released cell is not found";
    EXPECT_TRUE(kuv::with_tree([&](kuv::ListTree& t) { return t.list_live_row_keys(list); }).empty());
    // Asking is enough to bring the identifier back: the content is not built or registered a
    // second time.
    ask(2, CellKind::Row);
    EXPECT_TRUE(finds("row-2")) << "shown again, found again";

    // The release and request that follow are the same round trip that restored the identifier
    // above, so only this call can account for the different outcome.
    kuv::with_tree([&](kuv::ListTree& t) { t.list_hide_cell_ids(list, 2, 0, 0); });
    kuv::with_tree([&](kuv::ListTree& t) { t.list_release_cell(list, 2); });
    ask(2, CellKind::Row);
    EXPECT_FALSE(finds("row-2")) << "hidden identifiers stay parked";
}

TEST_F(NativeListCells, RowsAndHeadersGetThePlatformsSideInsets) {
    struct Case {
        CellKind kind;
        double x;
    };
    for (const Case c : {Case{CellKind::Row, 12}, Case{CellKind::SectionHeader, 12}, Case{CellKind::Header, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // A key for each kind keeps the cases apart: asking for one key with a new kind would
        // replace the previous case's cell.
        const std::uint64_t key = 10 + static_cast<std::uint64_t>(c.kind);
        build(key, c.kind, nullptr, "row");
        // Measured before the frame is read, since the window is not shown and the test asks for
        // no other layout of the cell.
        const auto heights = kuv::with_tree([&](kuv::ListTree& t) { return t.list_measure_row_at_width(list, key, 300); });
        EXPECT_GT(heights.current, 0);
        const auto frame = kuv::with_tree([&](kuv::Tree& t) { return t.frame(label); });
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->x, c.x);
        EXPECT_EQ(kuv::with_tree([&](kuv::ListTree& t) { return t.list_row_height(list, key); }), heights.current);
    }
}

// A driver's leading and trailing insets add to the platform's on every
// cell, decorations included; the headless tree lays the cells out alike.
TEST_F(NativeListCells, TheDriversInsetsAddToThePlatformsOnEitherSide) {
    auto driver = source.driver();
    driver->leading_spacer = {0, 10};
    driver->trailing_spacer = {0, 20};
    // Replaces the configuration from SetUp before any cell is built, so every cell below is laid
    // out with the new insets.
    kuv::tree::list_configure(list, driver);
    struct Case {
        CellKind kind;
        double left, right;
    };
    // At a width of 300 a row's label runs from 22 to 268, which leaves it 246 wide; a header has
    // no platform inset and runs from 10 to 280, 270 wide.
    for (const Case c : {Case{CellKind::Row, 12 + 10, 300 - 12 - 20}, Case{CellKind::SectionHeader, 12 + 10, 300 - 12 - 20},
                         Case{CellKind::Header, 10, 300 - 20}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const std::uint64_t key = 20 + static_cast<std::uint64_t>(c.kind);
        build(key, c.kind, nullptr, "row");
        kuv::with_tree([&](kuv::ListTree& t) { t.list_measure_row_at_width(list, key, 300); });
        const auto frame = kuv::with_tree([&](kuv::Tree& t) { return t.frame(label); });
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->x, c.left);
        EXPECT_EQ(frame->x + frame->width, c.right);
    }
}

} // namespace
