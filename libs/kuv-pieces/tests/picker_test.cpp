/*
 * Checks a picker whose options pair a string value with a label and whose choice is bound to the
 * signal `chosen`. The picker gets its first state as props; later changes to the options, the
 * bound value or the enabled flag reach it as updates, after drain_effects. In the other
 * direction, a test injects a selected index and finds the value written through the binding in
 * `writes`. Reading the updates empties the record, so each check covers only what was sent since
 * the last one.
 */
#include "piece_fixture.hpp"

#include <kuv/pieces/picker.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;
using StringOptions = std::vector<PickerOption<std::string>>;
using LabelList = std::vector<std::string>;

// Value and label differ on purpose: a picker that sent values as labels, or wrote labels as
// values, would fail the comparisons.
StringOptions options_of(const std::vector<std::string>& values) {
    StringOptions options;
    for (const std::string& value : values) options.push_back({value, "Label " + value});
    return options;
}

LabelList labels_of(const std::vector<std::string>& values) {
    LabelList labels;
    for (const std::string& value : values) labels.push_back("Label " + value);
    return labels;
}

class PickerTest : public PieceTest {
protected:
    void SetUp() override {
        PieceTest::SetUp();
        // In the usual list {a, b, c} this is index 1, so a real match can be told from the
        // fallback to index 0.
        chosen = create_signal(owner, std::string("b"));
    }
    // The write also sets `chosen`, so a choice comes back to the picker as a change of the bound
    // value.
    Binding<std::string> binding() { return counted_binding(chosen, writes); }
    const PickerProps& props(NodeId node) { return *headless->node(node)->props.get<PickerProps>(); }
    std::vector<PickerUpdate> updates() { return PieceTest::updates<PickerUpdate>(); }

    Signal<std::string> chosen{std::string()};
    std::vector<std::string> writes;
};

TEST_F(PickerTest, ThePickerShowsItsLabelsAndTheBoundOption) {
    struct Case {
        std::vector<std::string> values;
        std::string bound;
        PickerStyle style;
        PickerProps props;
    };
    // "b" is found at index 1, "zzz" is not found and falls back to 0, and an empty list gives
    // index 0 with the picker disabled.
    for (const Case& c : {Case{{"a", "b", "c"}, "b", PickerStyle::Segmented, {labels_of({"a", "b", "c"}), 1, true, PickerStyle::Segmented}},
                          Case{{"a", "b"}, "zzz", PickerStyle::DropDown, {labels_of({"a", "b"}), 0, true, PickerStyle::DropDown}},
                          Case{{}, "b", PickerStyle::Radio, {{}, 0, false, PickerStyle::Radio}}}) {
        SCOPED_TRACE(c.bound + " among " + std::to_string(c.values.size()));
        chosen.set(c.bound);
        const NodeId node = mount(picker<std::string>(options_of(c.values), binding(), c.style));
        EXPECT_EQ(headless->node(node)->kind, "kuv.picker");
        EXPECT_EQ(props(node), c.props);
    }
    EXPECT_TRUE(updates().empty()) << "mounting sends nothing beyond the props";
}

TEST_F(PickerTest, AChoiceWritesTheOptionValueAndOutOfRangeIndicesAreIgnored) {
    const NodeId node = mount(picker<std::string>(options_of({"a", "b", "c"}), binding()));
    // Three options allow 0 to 2, so these are one below the range, the first index past it and
    // one far outside.
    for (const std::int64_t index : {-1, 3, 99}) HeadlessTree::inject(node, ev::Selected{index});
    // An event meant for another kind of control must not be taken for a choice.
    HeadlessTree::inject(node, ev::SwitchChanged{true});
    EXPECT_TRUE(writes.empty());

    // Index 2 writes "c", and the changed signal then sends the selection back. The `true` says
    // that the update asks for layout.
    HeadlessTree::inject(node, ev::Selected{2});
    EXPECT_THAT(writes, ElementsAre("c"));
    EXPECT_THAT(take_sent<PickerUpdate>(*record), ElementsAre(Sent<PickerUpdate>{picker_update::Select{2}, true}))
        << "the drop-down shows the chosen label: its size may change";
}

// A value no option holds shows the first option, never the one shown before.
TEST_F(PickerTest, ProgramChangesSelectTheMatchingOptionOrElseTheFirst) {
    mount(picker<std::string>(options_of({"a", "b", "c"}), binding(), PickerStyle::Segmented));
    // Four changes follow, and three sends of index 0 are expected. "nowhere" after "a" is sent
    // although the index stays 0, while one of two unmatched values in a row adds nothing: a match
    // and the fallback count as different states. A segmented picker asks for no layout on a
    // selection.
    chosen.set("a");
    drain_effects();
    chosen.set("nowhere");
    drain_effects();
    chosen.set("elsewhere");
    drain_effects();
    chosen.set("a");
    drain_effects();
    EXPECT_THAT(take_sent<PickerUpdate>(*record), ElementsAre(Sent<PickerUpdate>{picker_update::Select{0}, false},
                                                        Sent<PickerUpdate>{picker_update::Select{0}, false},
                                                        Sent<PickerUpdate>{picker_update::Select{0}, false}));
}

TEST_F(PickerTest, NewOptionsAreSentWithTheBoundValueSelectedInThem) {
    auto values = create_signal(owner, std::vector<std::string>{"a", "b", "c"});
    mount(picker<std::string>([values] { return options_of(values.get()); }, binding()));
    // "b" moves from index 1 to index 3 without being written. The options have to arrive before
    // the selection, since 3 lies outside the old list.
    values.set({"x", "y", "z", "b"});
    drain_effects();
    EXPECT_THAT(take_sent<PickerUpdate>(*record), ElementsAre(Sent<PickerUpdate>{picker_update::Options{labels_of({"x", "y", "z", "b"})}, true},
                                                        Sent<PickerUpdate>{picker_update::Select{3}, true}));

    // "y" stands where "b" stood before the options changed.
    chosen.set("y");
    drain_effects();
    EXPECT_THAT(updates(), ElementsAre(PickerUpdate{picker_update::Select{1}}));
}

TEST_F(PickerTest, NewValuesUnderTheSameLabelsAreWrittenWithoutASend) {
    auto suffix = create_signal(owner, std::string("1"));
    const NodeId node = mount(picker<std::string>(
        [suffix] { return StringOptions{{"a" + suffix.get(), "First"}, {"b" + suffix.get(), "Second"}}; }, binding()));
    // The values go from a1 and b1 to a2 and b2 while the labels stay the same, so there is
    // nothing to show. The picker must still take over the new values, or the choice below would
    // write "b1".
    suffix.set("2");
    drain_effects();
    EXPECT_TRUE(updates().empty());
    HeadlessTree::inject(node, ev::Selected{1});
    EXPECT_THAT(writes, ElementsAre("b2"));
}

TEST_F(PickerTest, AComputedLabelFollowsItsSource) {
    auto word = create_signal(owner, std::string("Due"));
    mount(picker<std::string>(StringOptions{{"a", "Title"}, {"b", Text([word] { return word.get(); })}}, binding()));
    // One changed label sends the whole list again, and the selection after it, although the index
    // is still 1.
    word.set("Fällig");
    drain_effects();
    EXPECT_THAT(updates(), ElementsAre(PickerUpdate{picker_update::Options{{"Title", "Fällig"}}}, PickerUpdate{picker_update::Select{1}}));
}

TEST_F(PickerTest, OptionsThatArriveAfterMountEnableThePicker) {
    auto values = create_signal(owner, std::vector<std::string>{});
    const NodeId node = mount(picker<std::string>([values] { return options_of(values.get()); }, binding()));
    EXPECT_FALSE(props(node).enabled);

    // Enabled comes last, when the list and its selection are already in place.
    values.set({"a", "b"});
    drain_effects();
    EXPECT_THAT(take_sent<PickerUpdate>(*record),
                ElementsAre(Sent<PickerUpdate>{picker_update::Options{labels_of({"a", "b"})}, true},
                            Sent<PickerUpdate>{picker_update::Select{1}, true}, Sent<PickerUpdate>{picker_update::Enabled{true}, false}));

    // An empty list has nothing to select, so only the cleared options and the disabled state are
    // sent.
    values.set({});
    drain_effects();
    EXPECT_THAT(updates(), ElementsAre(PickerUpdate{picker_update::Options{}}, PickerUpdate{picker_update::Enabled{false}}));
}

TEST_F(PickerTest, LateOptionsRespectTheEnabledFlag) {
    auto values = create_signal(owner, std::vector<std::string>{});
    auto allowed = create_signal(owner, false);
    mount(picker<std::string>([values] { return options_of(values.get()); }, binding(), PickerStyle::Radio,
                              [allowed] { return allowed.get(); }));
    // The picker is enabled only if it has options and the flag allows it. Here the options arrive
    // first, so no Enabled update may be sent yet.
    values.set({"a"});
    drain_effects();
    EXPECT_THAT(updates(), ElementsAre(PickerUpdate{picker_update::Options{labels_of({"a"})}},
                                       PickerUpdate{picker_update::Select{0}}));

    allowed.set(true);
    drain_effects();
    EXPECT_THAT(updates(), ElementsAre(PickerUpdate{picker_update::Enabled{true}}));
    // The flag keeps its value, so nothing is sent.
    allowed.set(true);
    drain_effects();
    EXPECT_TRUE(updates().empty());
}

TEST_F(PickerTest, MountingSubscribesNoEnclosingEffectAndADisposedOwnerStopsEverything) {
    auto values = create_signal(owner, std::vector<std::string>{"a", "b"});
    const Owner page = create_child_owner(owner);
    const NodeId node = mount_in_effect(
        page, [this, values] { return picker<std::string>([values] { return options_of(values.get()); }, binding()); });
    // The mount read `values` to build its props. Had that read been tracked by the enclosing
    // effect, this change would run the effect again and mount a second picker.
    values.set({"c"});
    drain_effects();
    EXPECT_EQ(enclosing_runs, 1);
    // Drops the updates of the change above, so the checks after the disposal start from an empty
    // record.
    updates();

    dispose_owner(page);
    // After the disposal both sources change and a choice is injected: neither may cause a send,
    // nor a write through the binding.
    values.set({"d"});
    chosen.set("d");
    drain_effects();
    HeadlessTree::inject(node, ev::Selected{0});
    EXPECT_TRUE(updates().empty());
    EXPECT_TRUE(writes.empty());
}

} // namespace
} // namespace kuv::testing
