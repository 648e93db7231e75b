// What a leaf node of each built-in kind asks for, measured on its real
// widget through a parent's layout, as another program's layout asks.
#include "native_tree_fixture.hpp"

#include <kuv/spec/label_props.hpp>
#include <kuv/spec/list_props.hpp>
#include <kuv/spec/navigation_props.hpp>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using kuv::NodeId;
using kuv::gtk::testing::NativeTreeTest;

// A parent that measures its one child for a set proposal and keeps what
// the child answered.
class AskingDelegate final : public kuv::LayoutDelegate {
public:
    explicit AskingDelegate(kuv::Proposal asked) : m_asked(asked) {}
    kuv::Size measure(kuv::Subview& subviews, kuv::Children children, kuv::Proposal proposal) const override {
        for (NodeId child : children) answer = subviews.measure(child, m_asked);
        return {proposal.width.value_or(0), proposal.height.value_or(0)};
    }
    void place(kuv::Subview&, kuv::Children, kuv::Rect) const override {}
    mutable kuv::Size answer;

private:
    kuv::Proposal m_asked;
};

class NativeMeasure : public NativeTreeTest {
protected:
    // What a node of `kind` made with `props` answers when asked for `asked`.
    kuv::Size measured(std::string_view kind, kuv::AnyValue props, kuv::Proposal asked) {
        auto asking = std::make_shared<AskingDelegate>(asked);
        const NodeId parent = node("kuv.container", false, asking);
        const NodeId child = node(kind, std::move(props));
        tree->append_child(parent, child);
        tree->append_child(root, parent);
        tree->layout_if_needed();
        tree->detach(parent);
        return asking->answer;
    }
    kuv::Size label_measured(const kuv::LabelProps& props, kuv::Proposal asked) {
        return measured("kuv.label", kuv::AnyValue::make<kuv::LabelProps>(props), asked);
    }
};

kuv::AnyValue menu_of_five_rows() {
    kuv::NavMenuProps menu;
    menu.items.resize(5);
    for (std::size_t at = 0; at < menu.items.size(); ++at) menu.items[at].title = "Row " + std::to_string(at);
    return kuv::AnyValue::make<kuv::NavMenuProps>(menu);
}

kuv::AnyValue list_row() {
    kuv::ListItemProps row;
    row.title = "Water the plants";
    return kuv::AnyValue::make<kuv::ListItemProps>(row);
}

kuv::LabelProps label_props(std::string text, bool wrap = false, kuv::LabelLayout layout = {}) {
    kuv::LabelProps props;
    props.text = std::move(text);
    props.wrap = wrap;
    props.layout = layout;
    return props;
}

// Kinds without a size of their own worth asking GTK for take the offer or
// a default; those with one keep a floor under it.
TEST_F(NativeMeasure, BuiltInKindsMeasureByTheirOwnRulesWithAndWithoutAnOffer) {
    struct Case {
        const char* kind;
        kuv::AnyValue props;
        kuv::Proposal asked;
        std::optional<double> width, height;  // none: checked against the floor
        double least_width = 0, least_height = 0;
    };
    const Case cases[] = {
        {"kuv.slider", {}, {}, 180, std::nullopt, 0, 24},
        {"kuv.slider", {}, {250, std::nullopt}, 250, std::nullopt, 0, 24},
        {"kuv.text_field", {}, {}, 180, std::nullopt, 0, 24},
        {"kuv.text_field", {}, {250, 90}, 250, std::nullopt, 0, 24},
        {"kuv.progress", {}, {}, 180, std::nullopt, 0, 6},
        {"kuv.progress", {}, {300, std::nullopt}, 300, std::nullopt, 0, 6},
        {"kuv.picker", {}, {}, std::nullopt, std::nullopt, 60, 22},
        {"kuv.picker", {}, {10, 5}, std::nullopt, std::nullopt, 60, 22},
        {"kuv.divider", {}, {}, 0, 1},
        {"kuv.divider", {}, {300, 40}, 300, 1},
        {"kuv.list", {}, {}, 0, 0},
        {"kuv.list", {}, {150, 90}, 150, 90},
        {"kuv.tree", {}, {}, 0, 0},
        {"kuv.tree", {}, {150, 90}, 150, 90},
        {"kuv.canvas", {}, {}, 0, 0},
        {"kuv.canvas", {}, {150, std::nullopt}, 150, 0},
        {"kuv.nav_menu", menu_of_five_rows(), {}, 220, 188},
        {"kuv.nav_menu", menu_of_five_rows(), {200, 100}, 200, 100},
        {"kuv.list_item", list_row(), {}, std::nullopt, std::nullopt, 1, 44},
        {"kuv.list_item", list_row(), {260, std::nullopt}, 260, std::nullopt, 0, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.asked.width ? " offered a width" : " offered nothing"));
        const kuv::Size answer = measured(c.kind, c.props, c.asked);
        if (c.width) EXPECT_EQ(answer.width, *c.width);
        else EXPECT_GE(answer.width, c.least_width);
        if (c.height) EXPECT_EQ(answer.height, *c.height);
        else EXPECT_GE(answer.height, c.least_height);
    }
}

// A label is as wide as its text up to the offer and as high as the lines
// it then shows, cut as its line settings say.
TEST_F(NativeMeasure, ALabelMeasuresItsTextWithItsOwnLineSettings) {
    const std::string sentence = "Call the plumber about the kitchen sink before the weekend";
    const kuv::Size one_line = label_measured(label_props("Call"), {});
    ASSERT_GT(one_line.height, 0);
    const kuv::Size whole = label_measured(label_props(sentence), {});
    ASSERT_GT(whole.width, 200);

    // Without wrapping: the offer, rounded up, and one ellipsized line.
    const kuv::Size single = label_measured(label_props(sentence), {120.4, std::nullopt});
    EXPECT_EQ(single.width, 121);
    EXPECT_EQ(single.height, one_line.height);

    // Wrapping without a limit: every line the offer makes.
    const kuv::Size wrapped = label_measured(label_props(sentence, true), {80, std::nullopt});
    EXPECT_EQ(wrapped.width, 80);
    EXPECT_GE(wrapped.height, 4 * one_line.height);

    // Wrapping within two lines: the bottom of the second line.
    const kuv::Size two_lines =
        label_measured(label_props(sentence, true, {.line_limit = 2}), {80, std::nullopt});
    EXPECT_EQ(two_lines.width, 80);
    EXPECT_NEAR(two_lines.height, 2 * one_line.height, 1);

    // Letter spacing adds its width, in whole points, to what the text
    // takes: 0.5 em of the 13-point body text is 6.5, so 7 more.
    const kuv::LabelProps spaced_props = label_props("Call", false, {.letter_spacing = 0.5});
    const kuv::Size spaced = label_measured(spaced_props, {});
    const NodeId spaced_node = node("kuv.label", kuv::AnyValue::make<kuv::LabelProps>(spaced_props));
    PangoLayout* layout = gtk_widget_create_pango_layout(widget_of(spaced_node), "Call");
    pango_layout_set_attributes(layout, gtk_label_get_attributes(GTK_LABEL(widget_of(spaced_node))));
    int pango_width = 0;
    pango_layout_get_pixel_size(layout, &pango_width, nullptr);
    g_object_unref(layout);
    EXPECT_EQ(spaced.width, pango_width + 7);
}

} // namespace
