/*
 * Checks the element ids and accessibility data that wrappers write to a mounted piece's node, at
 * mount and again when a source signal changes. Ids built from a key are percent-encoded behind a
 * prefix, and recorded operations are counted to show that an unchanged value causes no second
 * write. The tree-item tests add a `TreeModel`: a new row binding looks up its item there, then
 * updates the row signals, the level and the element id of a reused cell. Changes travel through
 * effects, so a test calls `drain_effects()` between setting a signal and reading the node.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/row_id.hpp>
#include <kuv/pieces/tree_item_id.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

using IdentifiersTest = CoreTest;

TEST(KeyedElementId, PercentEncodesEveryByteButTheUnreservedOnes) {
    struct Case {
        std::string key, expected;
    };
    // Encoding works per byte, so ü (C3 BC) becomes `%C3%BC`, while letters, digits and `-._~`
    // pass through. The last `e` is a separate literal because the escape `\x9F` would otherwise
    // take it in as one more hex digit.
    for (const Case& c : {Case{"a b", "n:a%20b"}, Case{"Gr\xC3\xBC\xC3\x9F" "e", "n:Gr%C3%BC%C3%9Fe"},
                          Case{"x-1.y_2~z", "n:x-1.y_2~z"}, Case{"", "n:"}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(keyed_element_id("n", c.key), c.expected);
    }
    // A slash inside the key becomes `%2F`; the colon that separates prefix and key is not
    // encoded.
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

TEST_F(IdentifiersTest, AnIdStringIsSetOnTheNodeItselfWhichCountsAsChangedByHand) {
    // The plain label is the control: mounting alone leaves `tweaked` false, so the flag comes
    // from `id_string`. The given string is used as it stands, with its colon unencoded.
    const NodeId plain = with_owner(owner, [&] { return mount_piece(label("Rename"), root); });
    const NodeId node = with_owner(owner, [&] { return mount_piece(label("Rename") | id_string("kuv_menu_item:2"), root); });
    EXPECT_EQ(headless->node(node)->element_id, "kuv_menu_item:2");
    EXPECT_TRUE(headless->node(node)->tweaked) << "a renderer rebuilding its widget later would lose the identifier";
    EXPECT_FALSE(headless->node(plain)->tweaked);
}

TEST_F(IdentifiersTest, ADynamicAccessibilityLabelRelabelsOnlyTheLabel) {
    auto word = create_signal(owner, std::string("Complete"));
    const NodeId node = with_owner(owner, [&] {
        return mount_piece(label("") | accessibility_label([word] { return word.get(); }), root);
    });
    Accessibility button;
    button.description = "hint";
    button.role = Accessibility::role_button;
    // Replaces the node's whole accessibility record without the wrapper taking part. The next
    // label update must therefore start from the node's current record; writing back one kept from
    // mounting would lose the hint and the role.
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
    // This reference hides the fixture's `record`, hence `this->record` below. It refers to the
    // node's own data, so the later expectations see updated values without fetching it again.
    const Accessibility& record = headless->node(node)->accessibility;
    EXPECT_EQ(record.value_text, "open");
    EXPECT_EQ(record.description, "a task");
    // The selected state has three values: a source that yields false gives `selected_false`,
    // which differs from the `selected_unset` of a node without this wrapper.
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

TEST_F(IdentifiersTest, RoleDecoratorsSetOnlyTheRoleAndKeepTheTexts) {
    struct Case {
        const char* name;
        std::unique_ptr<Wrapper> (*decorator)();
        std::uint8_t role, detail;
    };
    for (const Case& c : {Case{"heading", accessibility_heading, Accessibility::role_heading, 1},
                          Case{"button", accessibility_button_role, Accessibility::role_button, 0}}) {
        SCOPED_TRACE(c.name);
        const NodeId node = with_owner(owner, [&] {
            // The role decorator comes last, when label and description are already set, so a
            // decorator that replaced the whole record would fail the text checks.
            return mount_piece(label("Today") | accessibility_text(AccessibilityText::Description, "list") |
                                   accessibility_label("Today's tasks") | c.decorator(),
                               root);
        });
        const Accessibility& record = headless->node(node)->accessibility;
        EXPECT_EQ(record.role, c.role);
        EXPECT_EQ(record.role_detail, c.detail);
        EXPECT_EQ(record.label, "Today's tasks");
        EXPECT_EQ(record.description, "list");
        EXPECT_FALSE(record.hidden);
        EXPECT_EQ(record.selected, Accessibility::selected_unset);
    }
}

} // namespace
} // namespace kuv::testing

namespace kuv::testing {
namespace {

struct Folder {
    std::string key;
    std::string title;
};

// Holds a two-item model and one tree cell that can be bound to different rows. `folders` and
// `binding` belong to the test's owner, the row signals and the mounted piece to `cell`, so a test
// can dispose the cell and still set a new binding.
class TreeItemIdTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        folders.emplace(create_signal(owner, std::vector<Folder>{{"a", "A"}, {"b", "B"}}));
        model = std::make_shared<TreeModel<Folder>>(
            std::make_shared<const TreeModel<Folder>::SourceFn>([this] { return folders->get(); }),
            std::make_shared<const TreeModel<Folder>::KeyFn>([](const Folder& folder) { return folder.key; }),
            std::make_shared<const TreeModel<Folder>::ParentFn>([](const Folder&) { return std::optional<std::string>(); }));
        // Fills the model from `folders`; `mount_cell` dereferences the result for row `a`, so
        // that row has to be present first.
        model->rebuild();
        cell = create_child_owner(owner);
    }

    // The cell of the row of "a", mounted under `cell` inside a padding.
    NodeId mount_cell(std::shared_ptr<const RowElementId> element_id) {
        row.emplace(with_owner(cell, [&] { return *model->row_signals(row_id("a")); }));
        binding.emplace(create_signal(owner, TreeRowBinding{row_id("a"), 0}));
        const NodeId outer = with_owner(cell, [&] {
            // The trailing `a` names the item the cell is mounted for. It matches the first
            // binding, so mounting has no row to rewrite.
            return mount_piece(label("row") |
                                   tree_item_id(TreeItemIdentity<Folder>{model, *binding, *row, level, std::move(element_id), row_id("a")}) |
                                   padding(4.0),
                               root);
        });
        return *tree::first_child(outer);
    }
    std::string shown_key() const { return row->key.get_untracked(); }
    std::string shown_title() const { return row->item.get_untracked().title; }

    std::optional<Signal<std::vector<Folder>>> folders;
    std::shared_ptr<TreeModel<Folder>> model;
    Owner cell;
    std::optional<RowSignals<Folder, std::string>> row;
    std::optional<Signal<TreeRowBinding>> binding;
    // Starts at -1, a level that no binding here uses, so finding -1 after mounting shows that
    // nothing was written.
    std::shared_ptr<double> level = std::make_shared<double>(-1);
    std::shared_ptr<const RowElementId> folder_id =
        std::make_shared<const RowElementId>([](const std::string& key) { return "folder:" + key; });
};

TEST_F(TreeItemIdTest, TheCellIsIdentifiedAtMountAndEachLaterBindingRewritesItsRow) {
    record->operations.clear();
    const NodeId own = mount_cell(folder_id);
    EXPECT_EQ(headless->node(own)->element_id, "folder:a") << "on the piece's own node, inside its wrappers";
    EXPECT_TRUE(headless->node(own)->tweaked);
    EXPECT_EQ(*level, -1) << "the mounted binding rewrites nothing";

    binding->set(TreeRowBinding{row_id("b"), 2});
    drain_effects();
    EXPECT_EQ(shown_key(), "b");
    EXPECT_EQ(shown_title(), "B");
    EXPECT_EQ(*level, 2.0);
    EXPECT_EQ(headless->node(own)->element_id, "folder:b");

    // An equal binding is written again: the row follows the current items.
    folders->set({{"a", "A"}, {"b", "B2"}});
    model->rebuild();
    binding->set(TreeRowBinding{row_id("b"), 2});
    drain_effects();
    EXPECT_EQ(shown_title(), "B2");

    // The level comes from the binding itself and still becomes 5, while key and id come from the
    // looked-up item and stay with `b`.
    binding->set(TreeRowBinding{row_id("gone"), 5});
    drain_effects();
    EXPECT_EQ(shown_key(), "b") << "an id that names no item leaves the row";
    EXPECT_EQ(headless->node(own)->element_id, "folder:b");
    EXPECT_EQ(*level, 5.0);
}

TEST_F(TreeItemIdTest, WithoutAnIdentifierCallbackOnlyTheRowFollowsAndNothingAfterTheOwnerGoes) {
    const NodeId own = mount_cell(nullptr);
    EXPECT_TRUE(headless->node(own)->tweaked) << "whether or not an identifier was set";
    binding->set(TreeRowBinding{row_id("b"), 1});
    drain_effects();
    EXPECT_EQ(shown_key(), "b");
    EXPECT_EQ(headless->node(own)->element_id, std::nullopt);

    dispose_owner(cell);
    // The signal still accepts the value, but the effect went with `cell`: the level stays at the
    // 1 of the previous binding instead of 3.
    binding->set(TreeRowBinding{row_id("a"), 3});
    drain_effects();
    EXPECT_EQ(*level, 1.0);
}

} // namespace
} // namespace kuv::testing
