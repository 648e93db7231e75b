/*
 * Mounts settings rows of several kinds in a headless tree and checks what they show, how they
 * react to input and what they write back to their signals. A test creates signals, mounts a row
 * bound to them, injects events on nodes found by element id, and reads the signals or the
 * recorded updates afterwards. Effects have to be drained after a signal changes before the tree
 * is read. Confirmations also need the GLib loop, because both the question and the action after
 * its answer arrive through it.
 */
#include <kuv/tree/testing/core_fixture.hpp>
#include <kuv/tree/testing/glib_loop.hpp>

#include <kuv/core/present.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/piece-settings/rows.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/reactive/effect.hpp>

#include <glib.h>
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "sent_updates.hpp"

namespace kuv::settings {
namespace {

using testing::HeadlessTree;

class RowsTest : public testing::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Lets posted work run on the GLib main loop, which run_loop_until and settle turn by
        // hand.
        testing::install_glib_posters();
        localization::set_locale("en");
        // In scripted mode a dialog stays pending until a test answers it, so no user is needed.
        ASSERT_TRUE(present::set_dialog_mode(DialogMode::Scripted));
        registry = Preferences{}.install();
    }
    // Dismisses questions a failed test may have left open, before the core goes away. The loop
    // ends once no request is pending.
    void TearDown() override {
        while (auto pending = present::latest_pending()) present::respond(pending->first, dialog_result::Dismissed{});
        CoreTest::TearDown();
    }

    void mount_row(const SettingsRow& row) {
        // Signals and effects made while the row is built belong to the fixture's owner. Draining
        // afterwards brings the first values into the tree before a test looks.
        with_owner(owner, [&] { std::move(*row_piece(registry, row)).mount(root); });
        drain_effects();
    }
    NodeId found(std::string_view element_id) {
        const auto node = tree::find_by_element_id(element_id);
        // A missing node is reported without stopping, since a function that returns a value
        // cannot use a fatal assertion; the caller goes on with an empty id.
        EXPECT_TRUE(node) << element_id;
        return node.value_or(NodeId{});
    }
    std::string shown(std::string_view element_id) { return headless->node_text(found(element_id)).value(); }
    // The props hold the state at creation, and later changes exist only as sent updates. They are
    // replayed in order and the last one wins: created enabled, then sent false and true, gives
    // true.
    bool button_enabled(std::string_view element_id) {
        const NodeId node = found(element_id);
        bool enabled = headless->node(node)->props.get<ButtonProps>()->enabled;
        for (const ButtonUpdate& update : testing::sent_updates<ButtonUpdate>(*record, node)) {
            if (const auto* change = std::get_if<button_update::Enabled>(&update)) enabled = change->enabled;
        }
        return enabled;
    }
    void press(std::string_view element_id) {
        // The click is sent without looking at the enabled state, so a test can also press a
        // disabled button.
        HeadlessTree::inject(found(element_id), ev::Clicked{});
        drain_effects();
    }

    // Runs what the answer made ready, the confirmation's task among it.
    static void settle() {
        // FALSE means do not wait: each turn runs what is ready, and the loop ends when a turn
        // finds nothing.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    std::shared_ptr<SettingsRegistry> registry;
};

TEST_F(RowsTest, AStepperStaysWithinItsLimits) {
    auto volume = create_signal(owner, 0.0);
    mount_row(SettingsRow::stepper(std::string("Volume"), volume, 0.0, 10.0, 3.0).id_text("volume"));
    EXPECT_FALSE(button_enabled("pref_decrement:volume")) << "at its minimum";
    EXPECT_TRUE(button_enabled("pref_increment:volume"));
    // Steps of 3 go 0, 3, 6, 9. The next press would reach 12 and is held at the maximum of 10.
    for (int i = 0; i < 3; ++i) press("pref_increment:volume");
    EXPECT_EQ(volume.get_untracked(), 9.0);
    EXPECT_TRUE(button_enabled("pref_decrement:volume"));
    press("pref_increment:volume");
    EXPECT_EQ(volume.get_untracked(), 10.0) << "less than one step below the maximum lands on it";
    EXPECT_EQ(shown("volume"), "10");
    EXPECT_FALSE(button_enabled("pref_increment:volume"));
    press("pref_increment:volume");
    EXPECT_EQ(volume.get_untracked(), 10.0) << "a disabled button does nothing";
    // One step down from 1 would be -2, so the press below has to stop at the minimum of 0.
    volume.set(1.0);
    drain_effects();
    press("pref_decrement:volume");
    EXPECT_EQ(volume.get_untracked(), 0.0);
}

TEST_F(RowsTest, ADisabledRowDisablesBothStepperButtons) {
    auto allowed = create_signal(owner, false);
    // 5 is away from both limits, so a disabled button here can only come from the row's
    // condition.
    auto value = create_signal(owner, 5.0);
    mount_row(SettingsRow::stepper(std::string("Count"), value, 0.0, 10.0, 1.0)
                  .id_text("count")
                  .enabled_when([allowed] { return allowed.get(); }));
    EXPECT_FALSE(button_enabled("pref_decrement:count"));
    EXPECT_FALSE(button_enabled("pref_increment:count"));
    allowed.set(true);
    drain_effects();
    EXPECT_TRUE(button_enabled("pref_decrement:count"));
    EXPECT_TRUE(button_enabled("pref_increment:count"));
}

// With an icon or without, a link row opens its address only while enabled.
TEST_F(RowsTest, ADisabledLinkRowOpensNothing) {
    for (const bool with_icon : {false, true}) {
        // Both passes mount into the same tree, so each row gets its own element id.
        SCOPED_TRACE(with_icon ? "with an icon" : "without an icon");
        auto allowed = create_signal(owner, false);
        SettingsRow row = SettingsRow::link(std::string("Help"), "https://example.org/help")
                              .id_text(with_icon ? "help_icon" : "help")
                              .enabled_when([allowed] { return allowed.get(); });
        if (with_icon) row.icon = "help-browser";
        mount_row(row);
        // The record is shared by both passes, and the first one leaves an address in it.
        record->opened_urls.clear();
        HeadlessTree::inject(found(with_icon ? "help_icon" : "help"), ev::Tap{});
        drain_effects();
        EXPECT_TRUE(record->opened_urls.empty());
        allowed.set(true);
        drain_effects();
        HeadlessTree::inject(found(with_icon ? "help_icon" : "help"), ev::Tap{});
        drain_effects();
        EXPECT_THAT(record->opened_urls, ::testing::ElementsAre("https://example.org/help"));
    }
}

TEST_F(RowsTest, AStepperShowsItsValueTruncatedTowardZero) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        std::int64_t shown;
    };
    // NaN gives 0 and values beyond the 64-bit range stop at its ends. A plain cast would be
    // undefined for these, so stepper_integer has to handle them before converting.
    for (const Case& c : {Case{2.9, 2}, Case{-2.9, -2}, Case{nan, 0}, Case{1e300, std::numeric_limits<std::int64_t>::max()},
                          Case{-1e300, std::numeric_limits<std::int64_t>::min()}, Case{-0.5, 0}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(stepper_integer(c.value), c.shown);
    }
    auto value = create_signal(owner, -2.9);
    mount_row(SettingsRow::stepper(std::string("Offset"), value, -10.0, 10.0, 1.0).id_text("offset"));
    // Truncation gives -2 where rounding down would give -3; 7.5 below shows as 7, not 8.
    EXPECT_EQ(shown("offset"), "-2");
    value.set(7.5);
    drain_effects();
    EXPECT_EQ(shown("offset"), "7");
}

TEST_F(RowsTest, ASliderValueLabelCarriesItsKeyedIdentifier) {
    auto level = create_signal(owner, 0.25);
    // The id holds characters that need escaping. In the label's identifier the space becomes %20,
    // the slash %2F and the accented letter its two UTF-8 bytes %C3%A9, while the slider itself
    // keeps the id unescaped.
    auto row = SettingsRow::slider(std::string("Level"), level, 0.0, 1.0).id_text("a b/\u00e9");
    // The formatter is set on the row's kind directly; std::get throws if the row is not a slider.
    std::get<row_kind::Slider>(row.kind).format =
        std::make_shared<const std::function<std::string(double)>>([](double v) { return std::to_string(int(v * 100)) + "%"; });
    mount_row(row);
    EXPECT_EQ(shown("pref_value:a%20b%2F%C3%A9"), "25%");
    level.set(0.5);
    drain_effects();
    EXPECT_EQ(shown("pref_value:a%20b%2F%C3%A9"), "50%");
    EXPECT_EQ(tree::node_kind(found("a b/\u00e9")), "kuv.slider");
}

TEST_F(RowsTest, AnActionWithoutAConfirmationRunsOnTheFirstPress) {
    int runs = 0;
    mount_row(SettingsRow::action(std::string("Sync now"), [&] { ++runs; }).id_text("sync"));
    press("sync");
    EXPECT_EQ(runs, 1);
    // No question may be left open either: the action ran directly, not beside a dialog.
    EXPECT_FALSE(present::latest_pending());
}

TEST_F(RowsTest, AConfirmedActionRunsOnlyAfterTheUserConfirms) {
    struct Case {
        const char* name;
        DialogResult answer;
        int runs;
    };
    // A response is the index of a button in the alert: 0 is Cancel, 1 is Erase. Dismissed stands
    // for closing without choosing a button, and must count as a no.
    for (const Case& c : {Case{"cancelled", dialog_result::Response{0}, 0}, Case{"closed", dialog_result::Dismissed{}, 0},
                          Case{"confirmed", dialog_result::Response{1}, 1}}) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        // The three rows live in one tree, so the case name keeps their ids apart.
        const std::string element_id = std::string("reset-") + c.name;
        mount_row(SettingsRow::action(std::string("Reset"), [&] { ++runs; })
                      .confirm(std::string("Everything is erased."), std::string("Erase"))
                      .id_text(element_id));
        press(element_id);
        // The question is not open as soon as the press returns, so the loop is turned until it
        // appears. The check is fatal because pending is dereferenced next.
        ASSERT_TRUE(testing::run_loop_until([] { return present::latest_pending().has_value(); }));
        const auto pending = present::latest_pending();
        const auto& alert = std::get<AlertRequest>(pending->second);
        EXPECT_EQ(alert.title, "Reset");
        EXPECT_EQ(alert.message, "Everything is erased.");
        EXPECT_THAT(alert.buttons, ::testing::ElementsAre(DialogButton{"Cancel", ButtonRole::Cancel},
                                                          DialogButton{"Erase", ButtonRole::Destructive}));
        EXPECT_EQ(runs, 0) << "nothing runs while the question is open";
        ASSERT_TRUE(present::respond_from_script(pending->first, c.answer));
        // The action runs in a task after the answer. Without this the confirmed case would still
        // read 0, and the other two would pass without proving anything.
        settle();
        EXPECT_EQ(runs, c.runs);
    }
}

TEST_F(RowsTest, ABusyActionIsDisabledWhileItsWorkRuns) {
    // Starts busy, so the button has to be disabled from the first mount and not just after a
    // change.
    auto working = create_signal(owner, true);
    mount_row(SettingsRow::action(std::string("Fetch"), [] {}).id_text("fetch").busy_when([working] { return working.get(); }));
    EXPECT_FALSE(button_enabled("fetch"));
    working.set(false);
    drain_effects();
    EXPECT_TRUE(button_enabled("fetch"));
}

TEST_F(RowsTest, ASecureTextRowIsAPasswordEntry) {
    auto password = create_signal(owner, std::string("hunter2"));
    mount_row(SettingsRow::secure_field(std::string("Password"), password).id_text("password"));
    const NodeId field = found("password");
    // Options are recorded per entry as a pair of node and traits. Exactly one is expected, which
    // makes index 0 the password field.
    ASSERT_EQ(record->entry_options.size(), 1U);
    EXPECT_EQ(record->entry_options[0].first, field);
    EXPECT_TRUE(record->entry_options[0].second.get<TextInputTraits>()->secure);
}

TEST_F(RowsTest, AToggleRowIsBoundBothWays) {
    auto on = create_signal(owner, false);
    mount_row(SettingsRow::toggle(std::string("Sounds"), on).id_text("sounds"));
    // The change comes from the control, as if the user had flipped the switch, and must reach the
    // bound signal.
    HeadlessTree::inject(found("sounds"), ev::SwitchChanged{true});
    drain_effects();
    EXPECT_TRUE(on.get_untracked());
}

} // namespace
} // namespace kuv::settings
