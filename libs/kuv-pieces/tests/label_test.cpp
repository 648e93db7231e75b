/*
 * Checks how a label turns its text, runs and settings into props and which updates it sends
 * later. Fixed values end up in the props at mount; computed ones are followed by effects and
 * arrive as separate `LabelUpdate` kinds for text, styled text, font, layout and colour. Run
 * offsets refer to one particular text, so several tests trace the ranges through a change of
 * text, Markdown or label-wide styling. The others cover the scale rule, the link fallback and the
 * clamping of selections.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

#include "sent_updates.hpp"

#include <cmath>
#include <limits>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

class LabelTest : public CoreTest {
protected:
    NodeId mount(Label piece) { return with_owner(owner, [&] { return mount_piece(std::move(piece), root); }); }
    const LabelProps& props(NodeId node) const { return *headless->node(node)->props.get<LabelProps>(); }
    // Reading does not empty the list, so a later call for the same node includes the earlier
    // updates too.
    std::vector<LabelUpdate> updates(NodeId node) const { return sent_updates<LabelUpdate>(*record, node); }
    static TextRun run(std::uint64_t start, std::uint64_t end) {
        TextRun r;
        r.start = start;
        r.end = end;
        return r;
    }
    static std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges(const std::vector<TextRun>& runs) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
        for (const TextRun& r : runs) out.emplace_back(r.start, r.end);
        return out;
    }
};

TEST_F(LabelTest, AFixedLabelPutsEveryValueIntoItsPropsAndCreatesNoEffect) {
    const NodeId node = mount(label("Inbox").font(TextFont::named(4)).weight(FontWeight::Bold).dim().wrap().line_limit(2U)
                                  .alignment(TextAlignment::Centre));
    EXPECT_EQ(tree::node_kind(node), "kuv.label");
    const LabelProps& shown = props(node);
    EXPECT_EQ(shown.text, "Inbox");
    EXPECT_EQ(shown.font.face, TextFont::named(4));
    EXPECT_EQ(shown.font.weight, 6);
    EXPECT_EQ(shown.font.scale, 1.0);
    EXPECT_TRUE(shown.dim);
    EXPECT_TRUE(shown.wrap);
    EXPECT_FALSE(shown.selectable);
    EXPECT_EQ(shown.layout.line_limit, 2U);
    EXPECT_EQ(shown.alignment, TextAlignment::Centre);
    EXPECT_TRUE(shown.runs.empty());
    EXPECT_EQ(std::ranges::count(record->operations, "set_event_handler"), 0) << "no link, no selection";
}

TEST_F(LabelTest, OverlappingRunsAreDroppedAndTheTextShowsUnstyled) {
    // Bytes 3 and 4 lie in both runs. The conflict drops the whole list, not just the second run.
    const NodeId node = mount(label("0123456789").runs({run(0, 5), run(3, 8)}));
    EXPECT_TRUE(props(node).runs.empty());
}

TEST_F(LabelTest, LabelWideAttributesFillTheGapsBetweenRuns) {
    // The given runs leave 0..2, 4..6 and 8..10 uncovered. Underlining the whole label adds runs
    // for these gaps and sets the underline on the two given ones, which makes five.
    const NodeId node = mount(label("0123456789").runs({run(2, 4), run(6, 8)}).underline());
    const auto& runs = props(node).runs;
    EXPECT_THAT(ranges(runs), ElementsAre(std::pair{0U, 2U}, std::pair{2U, 4U}, std::pair{4U, 6U}, std::pair{6U, 8U},
                                          std::pair{8U, 10U}));
    EXPECT_TRUE(std::ranges::all_of(runs, [](const TextRun& r) { return r.underline.has_value(); }));
}

TEST_F(LabelTest, AChangedTextLosesTheGivenRunsButKeepsLabelWideAttributes) {
    auto name = create_signal(owner, std::string("first"));
    const Text text = [name] { return name.get(); };
    // Offsets 0..2 were given for `first` and mean nothing for another text, so after the change
    // `plain` receives a bare `Text` update. `styled` receives a `Styled` one whose single run is
    // computed afresh to span the 7 bytes of `second!`.
    const NodeId plain = mount(label(text).runs({run(0, 2)}));
    const NodeId styled = mount(label(text).strikethrough());
    EXPECT_EQ(props(plain).runs.size(), 1U);

    name.set("second!");
    drain_effects();
    ASSERT_EQ(updates(plain).size(), 1U);
    EXPECT_EQ(std::get<label_update::Text>(updates(plain)[0]).text, "second!");
    const auto styled_updates = updates(styled);
    ASSERT_EQ(styled_updates.size(), 1U);
    const auto& restyled = std::get<label_update::Styled>(styled_updates[0]);
    EXPECT_EQ(restyled.text, "second!");
    EXPECT_THAT(ranges(restyled.runs), ElementsAre(std::pair{0U, 7U}));
}

TEST_F(LabelTest, MarkdownBecomesDisplayTextWithRuns) {
    // The markers are removed and the run refers to the displayed text: `this` takes 5..9 of `Read
    // this`, not its place in the source.
    const NodeId node = mount(label("Read **this**").markdown());
    EXPECT_EQ(props(node).text, "Read this");
    EXPECT_THAT(ranges(props(node).runs), ElementsAre(std::pair{5U, 9U}));
}

TEST(LabelScale, FollowsTheRuleForBadFactorsAndSystemLimits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double factor;
        std::optional<double> limit;
        double system;
        double expected;
    };
    // Zero, negative and NaN factors become 1. The limit caps the system scale, not the product:
    // factor 1 with limit 1.5 at system 2.0 gives 1 * 1.5 / 2.0 = 0.75, while factor 2 with limit
    // 3.0 stays 2 because the system's 2.0 is below the limit. With no limit a valid factor is
    // returned as it is.
    for (const Case& c : std::vector<Case>{{0, {}, 1, 1},
                                           {-2, {}, 1, 1},
                                           {nan, {}, 1, 1},
                                           {1, 1.5, 2.0, 0.75},
                                           {2, 3.0, 2.0, 2},
                                           {1.2, {}, 3.0, 1.2}}) {
        SCOPED_TRACE(c.factor);
        EXPECT_DOUBLE_EQ(label_scale(c.factor, c.limit, c.system), c.expected);
    }
}

TEST_F(LabelTest, ComputedScaleLayoutAndColourAreEachSentOnlyWhenChanged) {
    auto big = create_signal(owner, false);
    const NodeId node = mount(label("x")
                                  .scale([big] { return big.get() ? 2.0 : 1.0; })
                                  .line_limit([big] { return big.get() ? 1U : 0U; })
                                  .color([big] { return Color::role(big.get() ? PaletteRole::Accent : PaletteRole::PrimaryText); }));
    const auto mounted = updates(node);
    ASSERT_EQ(mounted.size(), 1U) << "a computed colour is sent once right after mounting";
    EXPECT_EQ(std::get<label_update::Foreground>(mounted[0]).color, Color::role(PaletteRole::PrimaryText));

    big.set(true);
    drain_effects();
    const auto sent = updates(node);
    ASSERT_EQ(sent.size(), 4U);
    // Index 0 is still the colour from mounting; the change adds font, layout and colour, one
    // update each.
    EXPECT_EQ(std::get<label_update::Font>(sent[1]).font.scale, 2.0);
    EXPECT_EQ(std::get<label_update::Layout>(sent[2]).layout.line_limit, 1U);
    EXPECT_EQ(std::get<label_update::Foreground>(sent[3]).color, Color::role(PaletteRole::Accent));

    big.set(true);
    drain_effects();
    EXPECT_EQ(updates(node).size(), 4U);
}

TEST_F(LabelTest, WithoutNativeTextLinksALinkedLabelIsTappedAndDrawnInTheAccentTextColour) {
    // `TextLinks` is not raised here, unlike in the handlers tests. The link becomes a tap on the
    // node, so the text has no link run and the accent text colour marks it instead.
    const NodeId node = mount(label("Website").link("https://example.org"));
    EXPECT_EQ(tree::node_kind(node), "kuv.label");
    EXPECT_EQ(props(node).color, Color::role(PaletteRole::AccentText));
    EXPECT_TRUE(props(node).runs.empty()) << "the link left the label";
    HeadlessTree::inject(node, ev::Tap{});
    EXPECT_THAT(record->opened_urls, ElementsAre("https://example.org"));
}

TEST_F(LabelTest, SelectionsAreClampedAndKeptOnCharacterBoundaries) {
    std::vector<std::string> selected;
    const NodeId node = mount(label("0123456789").on_select(
        [&](const std::string& text, std::uint64_t, std::uint64_t) { selected.push_back(text); }));
    EXPECT_TRUE(props(node).selectable);
    HeadlessTree::inject(node, ev::TextSelectionChanged{3, 100});
    EXPECT_THAT(selected, ElementsAre("3456789"));

    const NodeId accented = mount(label("h\xC3\xA9llo").on_select(
        [&](const std::string& text, std::uint64_t, std::uint64_t) { selected.push_back(text); }));
    // Byte 2 is the second byte of é. The callback still runs, with an empty text, so a selection
    // that does not fit is reported rather than skipped.
    HeadlessTree::inject(accented, ev::TextSelectionChanged{2, 4});
    EXPECT_THAT(selected, ElementsAre("3456789", ""));
}

} // namespace
} // namespace kuv::testing
