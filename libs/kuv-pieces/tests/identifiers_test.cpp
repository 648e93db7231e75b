#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

using IdentifiersTest = CoreTest;

TEST(KeyedElementId, PercentEncodesEveryByteButTheUnreservedOnes) {
    struct Case {
        std::string key, expected;
    };
    for (const Case& c : {Case{"a b", "n:a%20b"}, Case{"Gr\xC3\xBC\xC3\x9F" "e", "n:Gr%C3%BC%C3%9Fe"},
                          Case{"x-1.y_2~z", "n:x-1.y_2~z"}, Case{"", "n:"}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(keyed_element_id("n", c.key), c.expected);
    }
    EXPECT_EQ(keyed_element_id("row_done", "abc/def"), "row_done:abc%2Fdef");
    EXPECT_EQ(keyed_element_id("kuv_menu_item", std::uint64_t{3}), "kuv_menu_item:3");
}

TEST_F(IdentifiersTest, AKeyedIdFollowsItsKeyAndIgnoresAnUnchangedOne) {
    auto key = create_signal(owner, std::string("abc"));
    const NodeId outer = with_owner(owner, [&] { return mount_piece(label("x") | padding(4.0) | keyed_id("sidebar", key), root); });
    const NodeId own = *tree::first_child(outer);
    EXPECT_EQ(headless->node(own)->element_id, "sidebar:abc");

    record->operations.clear();
    key.set("abc");
    drain_effects();
    EXPECT_EQ(std::ranges::count(record->operations, "set_element_id"), 0);
    key.set("d e");
    drain_effects();
    EXPECT_EQ(tree::find_by_element_id("sidebar:d%20e"), own);
}

TEST_F(IdentifiersTest, AnIdStringIsSetOnTheNodeItself) {
    const NodeId node = with_owner(owner, [&] { return mount_piece(label("Rename") | id_string("kuv_menu_item:2"), root); });
    EXPECT_EQ(headless->node(node)->element_id, "kuv_menu_item:2");
}

TEST_F(IdentifiersTest, ADynamicAccessibilityLabelRelabelsOnlyTheLabel) {
    auto word = create_signal(owner, std::string("Complete"));
    const NodeId node = with_owner(owner, [&] {
        return mount_piece(label("") | accessibility_label([word] { return word.get(); }), root);
    });
    Accessibility button;
    button.description = "hint";
    button.role = Accessibility::role_button;
    with_tree([&](NodeTree& tree) { tree.set_accessibility(node, button); });
    word.set("Erledigt");
    drain_effects();
    EXPECT_EQ(headless->node(node)->accessibility.label, "Erledigt");
    EXPECT_EQ(headless->node(node)->accessibility.description, "hint");
    EXPECT_EQ(headless->node(node)->accessibility.role, Accessibility::role_button);
}

TEST_F(IdentifiersTest, AccessibilityTextsAndTheSelectedStateFollowTheirSources) {
    auto done = create_signal(owner, false);
    const NodeId node = with_owner(owner, [&] {
        return mount_piece(label("Task") |
                               accessibility_text(AccessibilityText::Value,
                                                  [done] { return std::string(done.get() ? "done" : "open"); }) |
                               accessibility_text(AccessibilityText::Description, "a task") |
                               accessibility_selected([done] { return done.get(); }),
                           root);
    });
    const Accessibility& record = headless->node(node)->accessibility;
    EXPECT_EQ(record.value_text, "open");
    EXPECT_EQ(record.description, "a task");
    EXPECT_EQ(record.selected, Accessibility::selected_false);
    const std::size_t before = std::ranges::count(this->record->operations, "set_accessibility");
    done.set(false);
    drain_effects();
    EXPECT_EQ(std::ranges::count(this->record->operations, "set_accessibility"), before) << "nothing changed";
    done.set(true);
    drain_effects();
    EXPECT_EQ(record.value_text, "done");
    EXPECT_EQ(record.selected, Accessibility::selected_true);
    EXPECT_EQ(record.description, "a task");
}

} // namespace
} // namespace kuv::testing
