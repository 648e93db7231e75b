/*
 * Covers small lookups offered to renderers: typed enabled changes for controls, the base part of
 * an element id, ids gathered from a menu model, and a node's accessibility record. The first
 * three are plain calculations on their arguments. The snapshot reads the tree but never waits for
 * it, so it answers nothing when no tree is installed or the tree is in use.
 */
#include "fresh_core.hpp"

#include <kuv/core/node_creation.hpp>
#include <kuv/core/accessibility_snapshot.hpp>
#include <kuv/core/element_id.hpp>
#include <kuv/core/menu.hpp>
#include <kuv/core/renderer_services.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

TEST(RendererServices, EnabledChangesExistForTheFiveControlsByWholeKind) {
    // The near misses "kuv.buttons" and "kuv.butto" show that neither a longer nor a shorter name
    // matches by prefix.
    const struct {
        const char* kind;
        bool has_change;
    } cases[] = {{"kuv.text_field", true}, {"kuv.button", true},       {"kuv.toggle", true},
                 {"kuv.slider", true},     {"kuv.picker", true},       {"kuv.label", false},
                 {"kuv.buttons", false},   {"kuv.butto", false},       {"", false}};
    for (const auto& [kind, has_change] : cases) {
        SCOPED_TRACE(kind);
        const auto enabling = control_enabled_change(kind, true);
        ASSERT_EQ(enabling.has_value(), has_change);
        // Other kinds have no change to inspect, and the next lines dereference the result.
        if (!has_change) continue;
        EXPECT_TRUE(is_enabling_change(*enabling));
        EXPECT_FALSE(is_enabling_change(*control_enabled_change(kind, false)));
    }
    // Each control has a change type of its own, so a renderer can tell by type which control is
    // meant.
    EXPECT_TRUE(control_enabled_change("kuv.button", true)->is<EnabledChange<ControlKind::Button>>());
    // A bare true is not enough: the value must be one of the enabled change types.
    EXPECT_FALSE(is_enabling_change(AnyValue::make<bool>(true)));
}

TEST(RendererServices, BaseNamesStopAtTheFirstSingleColon) {
    // The cut comes before the key, so an escaped colon inside the key plays no part.
    EXPECT_EQ(element_id_base_name("row:a%3Ab"), "row");
    EXPECT_EQ(element_id_base_name("kuv::search"), "kuv::search");
    // The double colon belongs to the name and is passed over; the single one after it ends the
    // name.
    EXPECT_EQ(element_id_base_name("kuv::search:key"), "kuv::search");
    EXPECT_EQ(element_id_base_name("plain"), "plain");
}

TEST(RendererServices, MenuIdentifiersAreCollectedFromNestedSubmenus) {
    auto item = [](std::optional<std::string> id) {
        MenuItem item;
        item.id = std::move(id);
        return MenuEntry(item);
    };
    const MenuModel rows{
        item("file.open"),
        MenuSeparator{},
        Submenu{"", {Submenu{"", {Submenu{"", {item("deep.item:42"), item(std::nullopt)}, {}}}, {}}, item("edit.copy")}, {}},
    };
    std::set<std::string> names{"already"};
    collect_menu_element_ids(rows, names);
    // Ids are added to what the set already held, and "deep.item:42" is stored by its base name,
    // without the key.
    EXPECT_EQ(names, (std::set<std::string>{"already", "deep.item", "edit.copy", "file.open"}));
}

TEST(AccessibilitySnapshot, AnswersALabelledRecordWithoutWaitingForTheTree) {
    // This thread has no tree at all, and the snapshot answers none where a required access would
    // panic.
    kuv::testing::on_fresh_thread([] { EXPECT_EQ(tree::accessibility_snapshot(NodeId{1, 1}), std::nullopt); });
    kuv::testing::with_fresh_core([](kuv::testing::FreshCore& core) {
        const auto labelled = create_child(core.window, "kuv.button", {});
        const auto blank = create_child(core.window, "kuv.button", {});
        const auto unlabelled = create_child(core.window, "kuv.button", {});
        tree::set_accessibility(labelled, {"Save", "Saves the note", std::nullopt, std::nullopt});
        tree::set_accessibility(blank, {"", "hint", std::nullopt, std::nullopt});
        tree::set_accessibility(unlabelled, {std::nullopt, "hint", std::nullopt, std::nullopt});

        const auto record = tree::accessibility_snapshot(labelled);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->label, "Save");
        EXPECT_EQ(record->hint, "Saves the note");
        EXPECT_EQ(accessibility_snapshot_pumped(labelled), record);
        // An empty label counts as no label, so a hint alone does not produce a record.
        EXPECT_EQ(tree::accessibility_snapshot(blank), std::nullopt);
        EXPECT_EQ(tree::accessibility_snapshot(unlabelled), std::nullopt);
        // An id that names no node gives none instead of a panic.
        EXPECT_EQ(tree::accessibility_snapshot(NodeId{4242, 9}), std::nullopt);
        // The labelled node has a record, but the tree is held here, and the snapshot gives up at
        // once.
        with_tree([&](Tree&) { EXPECT_EQ(tree::accessibility_snapshot(labelled), std::nullopt); });
    });
}

} // namespace
} // namespace kuv
