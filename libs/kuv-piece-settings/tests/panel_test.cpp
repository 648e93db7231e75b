// The panel's mount on the headless tree: the records it makes of the
// groups, the ids it draws, the events it answers and the changes it sends.
#include <kuv/tree/testing/core_fixture.hpp>
#include <kuv/tree/testing/glib_loop.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/piece-settings/panel.hpp>
#include <kuv/piece-settings/slots.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/reactive/effect.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sent_updates.hpp"

namespace kuv::settings {
namespace {

using testing::HeadlessTree;

// Mounts the panel without a native window and plays the window's part itself: it reads the
// records from the node's props, delivers events as the window would, and inspects the updates the
// panel sends back.
class PanelTest : public testing::CoreTest {
protected:
    // The posters and the locale are set up before a test mounts its panel, since effects and
    // texts are already in use during the mount.
    void SetUp() override {
        CoreTest::SetUp();
        testing::install_glib_posters();
        localization::set_locale("en");
    }

    NodeId mount(Preferences description) {
        // The providers other tests of this program link in stay out.
        description.without_linked_providers = true;
        // The registry is kept in the fixture so that a test can change or read the selected group
        // after the mount. A second mount in the same test would replace it.
        registry = std::move(description).install();
        const NodeId node = with_owner(owner, [&] { return std::move(*panel_piece(registry)).mount(root); });
        drain_effects();
        return node;
    }
    // The returned reference points into the node's own props, so it is only good while that node
    // keeps them.
    const ShellProps& props(NodeId panel) { return *headless->node(panel)->props.get<ShellProps>(); }
    std::vector<ShellUpdate> sent(NodeId panel) { return testing::sent_updates<ShellUpdate>(*record, panel); }
    // Draining after the event means that a caller can check signals and sent updates right away.
    static void deliver(NodeId panel, std::string_view name, std::string payload) {
        HeadlessTree::inject(panel, ev::Custom{std::string(name), std::move(payload), 0});
        drain_effects();
    }

    std::shared_ptr<SettingsRegistry> registry;
};

TEST_F(PanelTest, IdsAreDrawnInBuildOrderAndARefusedSectionTakesNone) {
    auto one = create_signal(owner, false);
    auto two = create_signal(owner, false);
    SettingsRow refused = SettingsRow::toggle("Refused", one);
    // With its only row refused, the first section has nothing to show and gets no record.
    refused.requirement = std::make_shared<const std::function<bool()>>([] { return false; });
    const NodeId panel = mount(Preferences{}.group(SettingsGroup("general", "General")
                                                       .section(SettingsSection{}.row(std::move(refused)))
                                                       .section(SettingsSection{}
                                                                    .row(SettingsRow::toggle("One", one))
                                                                    .row(SettingsRow::toggle("Two", two)))));
    const ShellProps& shown = props(panel);
    ASSERT_EQ(shown.pages.size(), 1U);
    ASSERT_EQ(shown.pages[0].sections.size(), 1U) << "the section without rows is left out";
    const ShellSection& section = shown.pages[0].sections[0];
    ASSERT_EQ(section.rows.size(), 2U);
    // The ids are checked relative to the section's own, because the counter's starting value is
    // not known here. If the section is 10, the rows are 11 and 13, their slots 12 and 14, and the
    // next free number is 15.
    const std::uint64_t n = section.id;
    EXPECT_EQ(section.rows[0].id, n + 1);
    EXPECT_EQ(section.rows[0].slot_id, n + 2);
    EXPECT_EQ(section.rows[1].id, n + 3);
    EXPECT_EQ(section.rows[1].slot_id, n + 4);
    EXPECT_EQ(next_native_id(), n + 5) << "one counter for sections, rows and slots";
    EXPECT_EQ(section.rows[0].kind, ShellRowKind::ActionWithSlot);
    EXPECT_TRUE(section.rows[0].activatable);
    EXPECT_EQ(shown.window, root.packed());
    EXPECT_EQ(shown.selected, "") << "nothing chosen before the window chose a page";
}

TEST_F(PanelTest, EachRowKindBecomesItsRecord) {
    auto on = create_signal(owner, false);
    auto text = create_signal(owner, std::string());
    SettingsRow destructive = SettingsRow::action("Erase", [] {});
    // The flag lives in the action's own variant, and std::get would throw if the row were of
    // another kind.
    std::get<row_kind::Action>(destructive.kind).destructive = true;
    const NodeId panel = mount(Preferences{}.group(
        SettingsGroup("general", "General")
            .row(SettingsRow::link("Website", "https://corvane.org"))
            .row(SettingsRow::link("Donate", "https://corvane.org/donate").id_text("donate"))
            .row(SettingsRow::subpage("More", [] { return erase(label(std::string("Later"))); }))
            .row(SettingsRow::caption("Made by people"))
            .row(SettingsRow::custom("Chart", [] { return erase(label(std::string("Later"))); }))
            .row(std::move(destructive))
            .row(SettingsRow::secure_field("Password", text))
            .row(SettingsRow::toggle("Sync", on))));
    const std::vector<ShellRow>& rows = props(panel).pages[0].sections[0].rows;
    struct Case {
        const char* title;
        ShellRowKind kind;
        std::optional<std::string> icon;
        bool activatable;
        bool error;
    };
    // The rows and the cases are matched by position. Website and Donate differ only in the
    // identifier, and that alone turns a plain action into one with a slot. Password has a slot
    // but does not react to activation, while Sync does, since activating it flips the switch.
    // Erase gets the error mark from its destructive flag.
    const std::vector<Case> cases{
        {"Website", ShellRowKind::Action, "adw-external-link-symbolic", true, false},
        {"Donate", ShellRowKind::ActionWithSlot, "adw-external-link-symbolic", true, false},
        {"More", ShellRowKind::Action, "go-next-symbolic", true, false},
        {"Made by people", ShellRowKind::Caption, std::nullopt, false, false},
        {"Chart", ShellRowKind::Slot, std::nullopt, false, false},
        {"Erase", ShellRowKind::Action, std::nullopt, true, true},
        {"Password", ShellRowKind::ActionWithSlot, std::nullopt, false, false},
        {"Sync", ShellRowKind::ActionWithSlot, std::nullopt, true, false},
    };
    // This has to be fatal: the loop below indexes both lists with the same number.
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& expected = cases[index];
        SCOPED_TRACE(expected.title);
        EXPECT_EQ(rows[index].title, expected.title);
        EXPECT_EQ(rows[index].kind, expected.kind);
        EXPECT_EQ(rows[index].icon, expected.icon);
        EXPECT_EQ(rows[index].activatable, expected.activatable);
        EXPECT_EQ(rows[index].error, expected.error);
    }
    EXPECT_TRUE(tree::find_by_element_id("donate")) << "an invisible slot carries the row's identifier";
}

TEST_F(PanelTest, ARowEventActivatesOnlyAPlainNumber) {
    auto sync = create_signal(owner, false);
    const NodeId panel = mount(Preferences{}.group(SettingsGroup("general", "General").row(SettingsRow::toggle("Sync", sync))));
    const std::uint64_t row_id = props(panel).pages[0].sections[0].rows[0].id;
    // For a row id of 7 these are "-7", "7a", an empty text, a lone plus sign and a number too
    // large for 64 bits. The switch starts off, so any payload wrongly accepted would be seen as a
    // flip.
    for (const std::string& payload : {"-" + std::to_string(row_id), std::to_string(row_id) + "a", std::string(), std::string("+"),
                                      std::string("99999999999999999999999")}) {
        SCOPED_TRACE(payload);
        deliver(panel, panel_row_event, payload);
        EXPECT_FALSE(sync.get_untracked());
    }
    // A leading plus sign before the digits is accepted, so "+7" reaches row 7.
    deliver(panel, panel_row_event, "+" + std::to_string(row_id));
    EXPECT_TRUE(sync.get_untracked());
}

TEST_F(PanelTest, AHiddenGroupMakesNoPageAndTheUsersChoiceIsWritten) {
    SettingsGroup hidden("hidden", "Hidden");
    hidden.visible = std::make_shared<const std::function<bool()>>([] { return false; });
    const NodeId panel = mount(Preferences{}
                                   .group(SettingsGroup("general", "General").row(SettingsRow::caption("Hello")))
                                   .group(std::move(hidden))
                                   .group(SettingsGroup("sync", "Sync").row(SettingsRow::caption("Later"))));
    // The hidden group lies between the two others and leaves no gap: "sync" moves up to index 1.
    ASSERT_EQ(props(panel).pages.size(), 2U);
    EXPECT_EQ(props(panel).pages[1].name, "sync");

    // The event carries the page's name, and the panel writes it to the selected group.
    deliver(panel, panel_select_event, "sync");
    EXPECT_EQ(registry->selected_group.get_untracked(), "sync");
    registry->selected_group.set("general");
    drain_effects();
    const std::vector<ShellUpdate> updates = sent(panel);
    // Only the last update is looked at, so the test does not depend on what was sent before the
    // program's own switch.
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back().kind, ShellUpdateKind::SelectPage);
    EXPECT_EQ(updates.back().name, "general");
}

// The user choosing the page already shown changes nothing: what follows
// the selected group does not run again.
TEST_F(PanelTest, ChoosingTheShownGroupAgainNotifiesNothing) {
    const NodeId panel = mount(Preferences{}
                                   .group(SettingsGroup("general", "General").row(SettingsRow::caption("Hello")))
                                   .group(SettingsGroup("sync", "Sync").row(SettingsRow::caption("Later"))));
    std::vector<std::string> selections;
    with_owner(owner, [&] {
        create_effect([&, selected = registry->selected_group] { selections.push_back(selected.get()); });
    });
    deliver(panel, panel_select_event, "sync");
    drain_effects();
    // Comparing with a copy of the whole list makes the check independent of how many entries came
    // before the first choice; only a further run of the effect can change it.
    const std::vector<std::string> chosen = selections;
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(chosen.back(), "sync");
    deliver(panel, panel_select_event, "sync");
    drain_effects();
    EXPECT_EQ(selections, chosen);
}

TEST_F(PanelTest, DynamicSectionsWaitUntilTheirGroupIsShownThenFollowWhatTheyRead) {
    auto servers = create_signal(owner, 1);
    int calls = 0;
    const NodeId panel = mount(
        Preferences{}
            .group(SettingsGroup("general", "General").row(SettingsRow::caption("Hello")))
            .group(SettingsGroup("sync", "Sync").dynamic([&calls, servers] {
                ++calls;
                SettingsSection section;
                // The signal is read in the loop condition, so it is read at least once and the
                // dependency is recorded even when the count is zero.
                for (int index = 0; index < servers.get(); ++index)
                    section = std::move(section).row(SettingsRow::caption(Text(std::to_string(index))));
                return std::vector<SettingsSection>{std::move(section)};
            })));
    servers.set(2);
    drain_effects();
    EXPECT_EQ(calls, 0) << "never shown, never built";

    // Showing the group builds its sections for the first time, with two rows. Going back to
    // "general" must not stop them from following the signal, so the later change to 3 sends a
    // second replacement, this time with three rows.
    registry->selected_group.set("sync");
    drain_effects();
    registry->selected_group.set("general");
    drain_effects();
    servers.set(3);
    drain_effects();
    std::vector<ShellUpdate> replaced;
    // Page switches are sent as updates too, so the replacements are picked out by kind before
    // they are counted.
    for (const ShellUpdate& update : sent(panel))
        if (update.kind == ShellUpdateKind::PageSections) replaced.push_back(update);
    ASSERT_EQ(replaced.size(), 2U) << "also while another page is shown";
    EXPECT_EQ(replaced[1].name, "sync");
    ASSERT_EQ(replaced[1].sections.size(), 1U);
    EXPECT_EQ(replaced[1].sections[0].rows.size(), 3U);
}

TEST_F(PanelTest, TextsAndEnabledConditionsAreSentWhenTheyChange) {
    auto name = create_signal(owner, std::string("Sync"));
    auto allowed = create_signal(owner, true);
    auto on = create_signal(owner, false);
    const NodeId panel = mount(Preferences{}.group(
        SettingsGroup("general", "General")
            .row(SettingsRow::toggle([name] { return name.get(); }, on).enabled_when([allowed] { return allowed.get(); }))));
    const std::uint64_t row_id = props(panel).pages[0].sections[0].rows[0].id;
    EXPECT_TRUE(sent(panel).empty()) << "the first values are in the props";
    // Each change is drained on its own, which fixes the order of the two updates checked below:
    // the title first, then the sensitivity.
    name.set("Backup");
    drain_effects();
    allowed.set(false);
    drain_effects();
    const std::vector<ShellUpdate> updates = sent(panel);
    ASSERT_EQ(updates.size(), 2U);
    EXPECT_EQ(updates[0].kind, ShellUpdateKind::RowTitle);
    EXPECT_EQ(updates[0].id, row_id);
    EXPECT_EQ(updates[0].text, "Backup");
    EXPECT_EQ(updates[1].kind, ShellUpdateKind::RowSensitive);
    EXPECT_FALSE(updates[1].sensitive);

    // The payload is well formed and names an existing row, so it is the false condition that
    // keeps the switch off.
    deliver(panel, panel_row_event, std::to_string(row_id));
    EXPECT_FALSE(on.get_untracked()) << "a row that is not enabled is not flipped";
}

} // namespace
} // namespace kuv::settings
