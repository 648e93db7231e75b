// The native preference panel in a real window on the virtual display: the
// installed settings mounted through the native tree with the renderers the
// toolkit's table holds, user input on the real widgets, and changes made
// by the program shown in place.
#include "settings_window_fixture.hpp"

#include <kuv/piece-settings/appearance.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <kuv/piece-settings-gtk/slot_host.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>

#include <algorithm>

namespace kuv::settings {
namespace {

using kuv::gtk::testing::find_widget;
using testing::titled;

// Drives the panel through real widgets. Several tests keep a widget pointer across a change and
// compare it afterwards, which shows that the widget was updated and not replaced by an equal one.
class PanelWindowTest : public testing::SettingsWindowTest {};

TEST_F(PanelWindowTest, ASwitchRowWritesItsSignalAndShowsLaterValuesInPlace) {
    auto sync = create_signal(owner, false);
    show(Preferences{}.group(SettingsGroup("general", "General").row(SettingsRow::toggle("Sync", sync).id_text("sync"))));
    GtkWidget* sync_row = row("Sync");
    GtkWidget* native_switch = inside(sync_row, [](GtkWidget* each) { return GTK_IS_SWITCH(each); });
    ASSERT_NE(native_switch, nullptr) << "the switch is the row's suffix";

    // This is the way from the widget to the signal; the set(false) below goes from the signal to
    // the widget.
    gtk_switch_set_active(GTK_SWITCH(native_switch), TRUE);
    settle();
    EXPECT_TRUE(sync.get_untracked());

    sync.set(false);
    settle();
    EXPECT_EQ(row("Sync"), sync_row) << "the row is not built again";
    EXPECT_EQ(inside(sync_row, [](GtkWidget* each) { return GTK_IS_SWITCH(each); }), native_switch);
    EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(native_switch)));

    // The signal is false again at this point, so one activation has to bring it to true. The
    // signal is emitted on the row itself and does not touch the switch directly.
    g_signal_emit_by_name(sync_row, "activated");
    settle();
    EXPECT_TRUE(sync.get_untracked()) << "activating the row flips the switch";
}

TEST_F(PanelWindowTest, ASwitchRowThatIsNotEnabledIgnoresActivationAndFollowsItsCondition) {
    auto sync = create_signal(owner, false);
    auto allowed = create_signal(owner, false);
    show(Preferences{}.group(SettingsGroup("general", "General")
                                 .row(SettingsRow::toggle("Sync", sync).enabled_when([allowed] { return allowed.get(); }))));
    GtkWidget* sync_row = row("Sync");
    EXPECT_FALSE(gtk_widget_get_sensitive(sync_row));
    // Emitting the signal by name runs its handlers even on an insensitive widget, so GTK does not
    // filter this activation: the panel itself has to refuse it.
    g_signal_emit_by_name(sync_row, "activated");
    settle();
    EXPECT_FALSE(sync.get_untracked());

    // The condition reads this signal, so the same row becomes sensitive without being built
    // again.
    allowed.set(true);
    settle();
    EXPECT_TRUE(gtk_widget_get_sensitive(sync_row));
}

TEST_F(PanelWindowTest, AStepperRowStepsItsValueAndShowsLaterValuesInPlace) {
    auto volume = create_signal(owner, 2.0);
    // The range is 0 to 4 in steps of 1. One press takes the starting value from 2 to 3.
    show(Preferences{}.group(
        SettingsGroup("general", "General").row(SettingsRow::stepper("Volume", volume, 0.0, 4.0, 1.0).id_text("volume"))));
    GtkWidget* volume_row = row("Volume");
    GtkWidget* plus = button_labelled(volume_row, "+");
    ASSERT_NE(plus, nullptr);
    g_signal_emit_by_name(plus, "clicked");
    settle();
    EXPECT_EQ(volume.get_untracked(), 3.0);

    volume.set(4.0);
    settle();
    const std::vector<std::string> shown = label_texts(volume_row);
    // The value 4.0 is shown as "4", without decimals.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "4"), shown.end());
    // The button was looked up before the value changed, so this also shows that the existing
    // button follows the limit.
    EXPECT_FALSE(gtk_widget_get_sensitive(plus)) << "at its maximum";
    EXPECT_EQ(row("Volume"), volume_row);
}

TEST_F(PanelWindowTest, AChoiceRowSelectsItsIndexAndFollowsTheSignal) {
    auto size = create_signal<std::uint64_t>(owner, 0);
    // The signal holds the index into the choices and not their text: 0 is Small, 1 is Medium and
    // 2 is Large.
    SettingsRow choice("Size", row_kind::Picker{{Text("Small"), Text("Medium"), Text("Large")}, size, false});
    show(Preferences{}.group(SettingsGroup("general", "General").row(std::move(choice))));
    GtkWidget* size_row = row("Size");
    GtkWidget* drop_down = inside(size_row, [](GtkWidget* each) { return GTK_IS_DROP_DOWN(each); });
    ASSERT_NE(drop_down, nullptr);

    gtk_drop_down_set_selected(GTK_DROP_DOWN(drop_down), 2);
    settle();
    EXPECT_EQ(size.get_untracked(), 2U);

    size.set(1);
    settle();
    EXPECT_EQ(gtk_drop_down_get_selected(GTK_DROP_DOWN(drop_down)), 1U);
    // The drop-down from before both changes is still the one in the row, so a new selection does
    // not rebuild the control.
    EXPECT_EQ(inside(row("Size"), [](GtkWidget* each) { return GTK_IS_DROP_DOWN(each); }), drop_down);
}

TEST_F(PanelWindowTest, ChoosingDarkInTheThemeRowChangesTheStoredAppearance) {
    // The variables lead the preferences to a directory of this test's own and leave KUV_THEME
    // without a value. They are set before the window is shown, and the directory outlives them
    // because it is declared first.
    kuv::testing::TempDir dir;
    kuv::testing::ScopedEnv env{{"KUV_PREFS_DIR", dir.path().string()}, {"KUV_APP_ID", "test.panel"},
                                {"KUV_THEME", std::nullopt}};
    show(Preferences{}.group(SettingsGroup("general", "General").row(theme_picker())));
    GtkWidget* dark = button_labelled(row("Appearance"), "Dark");
    ASSERT_NE(dark, nullptr) << "the choices side by side";
    g_signal_emit_by_name(dark, "clicked");
    settle();
    EXPECT_EQ(APPEARANCE_PREFERENCE.signal().get_untracked(), ColorScheme::Dark);
}

TEST_F(PanelWindowTest, ASecureRowNeverShowsItsText) {
    auto password = create_signal(owner, std::string("hunter2-secret"));
    show(Preferences{}.group(
        SettingsGroup("account", "Account").row(SettingsRow::secure_field("Password", password).id_text("password"))));
    GtkWidget* password_row = row("Password");
    GtkWidget* entry = inside(password_row, [](GtkWidget* each) { return GTK_IS_PASSWORD_ENTRY(each); });
    ASSERT_NE(entry, nullptr) << "a secure row's field is a password entry";
    // The entry's text is checked, not just what it draws: the password already in the signal must
    // not be readable from the widget.
    EXPECT_EQ(std::string(gtk_editable_get_text(GTK_EDITABLE(entry))).find("secret"), std::string::npos)
        << "it holds masks only";

    // Typed text still has to reach the signal unchanged, although the entry does not give back a
    // stored one.
    gtk_editable_set_text(GTK_EDITABLE(entry), "typed-secret");
    settle();
    EXPECT_EQ(password.get_untracked(), "typed-secret");
    // The search covers every label of the window, so the text may not turn up in another row or a
    // header either. The row's subtitle is checked separately below.
    for (const std::string& text : label_texts(window)) {
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    }
    const char* subtitle = adw_action_row_get_subtitle(ADW_ACTION_ROW(password_row));
    EXPECT_TRUE(subtitle == nullptr || *subtitle == '\0');
}

TEST_F(PanelWindowTest, TitlesFollowTheirTextsInPlace) {
    auto name = create_signal(owner, std::string("Sync"));
    auto sync = create_signal(owner, false);
    show(Preferences{}.group(SettingsGroup("general", "General")
                                 .section(SettingsSection{}
                                              .header_text([name] { return name.get() + " options"; })
                                              .row(SettingsRow::toggle([name] { return name.get(); }, sync)))));
    GtkWidget* sync_row = row("Sync");
    name.set("Backup");
    settle();
    // The row is looked up by its new title and must be the widget that was found under the old
    // one.
    EXPECT_EQ(row("Backup"), sync_row);
    GtkWidget* group = inside(window, [](GtkWidget* each) { return ADW_IS_PREFERENCES_GROUP(each); });
    EXPECT_STREQ(adw_preferences_group_get_title(ADW_PREFERENCES_GROUP(group)), "Backup options");
}

TEST_F(PanelWindowTest, PagesSwitchFromTheSignalAndFromTheUser) {
    show(Preferences{}
             .group(SettingsGroup("general", "General").row(SettingsRow::info("Version", "1.0")))
             .group(SettingsGroup("sync", "Sync").row(SettingsRow::info("Server", "none"))));
    EXPECT_NE(find_widget(window, [](GtkWidget* each) { return ADW_IS_VIEW_SWITCHER(each); }), nullptr)
        << "two pages have a switcher";
    EXPECT_STREQ(adw_view_stack_get_visible_child_name(ADW_VIEW_STACK(stack())), "general");

    std::vector<std::string> selections;
    with_owner(owner, [&] {
        // The effect records "general" when it is created, then "sync" from the program and
        // "general" from the user. An echo of either switch would add a further entry.
        create_effect([&, selected = registry->selected_group] { selections.push_back(selected.get()); });
    });
    registry->selected_group.set("sync");
    settle();
    EXPECT_STREQ(adw_view_stack_get_visible_child_name(ADW_VIEW_STACK(stack())), "sync");

    adw_view_stack_set_visible_child_name(ADW_VIEW_STACK(stack()), "general");
    settle();
    EXPECT_EQ(registry->selected_group.get_untracked(), "general");
    EXPECT_EQ(selections, (std::vector<std::string>{"general", "sync", "general"}))
        << "the program's switch is not echoed back";
}

TEST_F(PanelWindowTest, OnePageHasNoSwitcher) {
    show(Preferences{}.group(SettingsGroup("general", "General").row(SettingsRow::info("Version", "1.0"))));
    // A single page leaves nothing to switch between, so the switcher is absent from the widget
    // tree altogether.
    EXPECT_EQ(find_widget(window, [](GtkWidget* each) { return ADW_IS_VIEW_SWITCHER(each); }), nullptr);
    GtkWidget* version = row("Version");
    const std::vector<std::string> shown = label_texts(version);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "1.0"), shown.end()) << "the info text is the row's suffix";
}

TEST_F(PanelWindowTest, DynamicSectionsAreReplacedAndTheStaticOnesStay) {
    auto servers = create_signal(owner, std::vector<std::string>{"alpha"});
    auto enabled = create_signal(owner, false);
    show(Preferences{}.group(SettingsGroup("sync", "Sync")
                                 .row(SettingsRow::toggle("Enabled", enabled))
                                 .dynamic([servers] {
                                     SettingsSection section;
                                     for (const std::string& server : servers.get())
                                         section = std::move(section).row(SettingsRow::info(Text(server), "connected"));
                                     return std::vector<SettingsSection>{std::move(section)};
                                 })));
    // This row is from the static part of the group; its pointer is compared at the end to show
    // that replacing the dynamic rows left it alone.
    GtkWidget* enabled_row = row("Enabled");
    ASSERT_NE(row("alpha"), nullptr);

    servers.set({"beta", "gamma"});
    settle();
    EXPECT_EQ(find_widget(window, [](GtkWidget* each) { return titled(each, "alpha"); }), nullptr);
    GtkWidget* gamma = row("gamma");
    ASSERT_NE(gamma, nullptr);
    const std::vector<std::string> shown = label_texts(gamma);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "connected"), shown.end()) << "the new rows carry their controls";
    EXPECT_EQ(row("Enabled"), enabled_row);
}

TEST_F(PanelWindowTest, ASubpageOpensOverThePanelAndGoesWhenLeft) {
    auto shown_count = create_signal(owner, 0);
    int content_runs = 0;
    show(Preferences{}.group(SettingsGroup("general", "General").row(SettingsRow::subpage("More", [&, shown_count] {
        // Created while the content is built, so it belongs to the sub-page and should end with
        // it. The counter is captured by reference and lives in the test.
        create_effect([&, shown_count] {
            shown_count.get();
            ++content_runs;
        });
        return erase(label(std::string("Inside the sub-page")) | id("inside"));
    }))));
    GtkWidget* leaflet = inside(window, [](GtkWidget* each) { return ADW_IS_LEAFLET(each); });
    // The panel's own page is remembered before anything opens, so that the test can tell the
    // sub-page from it and recognise the return to it.
    GtkWidget* pages = adw_leaflet_get_visible_child(ADW_LEAFLET(leaflet));

    g_signal_emit_by_name(row("More"), "activated");
    settle();
    GtkWidget* page = adw_leaflet_get_visible_child(ADW_LEAFLET(leaflet));
    ASSERT_NE(page, pages);
    const std::vector<std::string> texts = label_texts(page);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Inside the sub-page"), texts.end()) << "the content is on the page";
    EXPECT_EQ(content_runs, 1);

    GtkWidget* back = inside(page, [](GtkWidget* each) { return GTK_IS_BUTTON(each); });
    g_signal_emit_by_name(back, "clicked");
    // The content can outlast the click for a while, so the test settles repeatedly until its
    // element has left the tree.
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] {
        settle();
        return !tree::find_by_element_id("inside");
    })) << "the content is unmounted once the page is left";
    EXPECT_EQ(adw_leaflet_get_visible_child(ADW_LEAFLET(leaflet)), pages);
    // If the content's effect were still alive, this change would raise the count to 2.
    shown_count.set(1);
    settle();
    EXPECT_EQ(content_runs, 1) << "the content's effects ended with it";
}

TEST_F(PanelWindowTest, ACustomRowsContentIsLaidOutAtTheWidthItsRowGives) {
    show(Preferences{}.group(SettingsGroup("general", "General")
                                 .row(SettingsRow::custom("Chart", [] { return erase(label(std::string("Wide content"))); }))));
    // The custom row is recognised as a preferences row that is not an action row; the group holds
    // no other row to confuse it with.
    GtkWidget* slot_row =
        inside(window, [](GtkWidget* each) { return ADW_IS_PREFERENCES_ROW(each) && !ADW_IS_ACTION_ROW(each); });
    GtkWidget* host = inside(slot_row, [](GtkWidget* each) { return gtk::is_slot_host(each); });
    ASSERT_NE(host, nullptr);
    GtkWidget* content = inside(host, [](GtkWidget* each) {
        return GTK_IS_LABEL(each) && gtk_label_get_text(GTK_LABEL(each)) == std::string("Wide content");
    });
    ASSERT_NE(content, nullptr) << "the slot's widget was moved into its row";
    // Widths are known once the widgets have been laid out, so this waits for them. The lower
    // bound of 100 matters: before layout both widths can be 0, and two equal zeros would pass the
    // comparison without proving anything.
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] {
        settle();
        return gtk_widget_get_width(host) > 100 && gtk_widget_get_width(content) == gtk_widget_get_width(host);
    })) << "content " << gtk_widget_get_width(content) << " in a host of " << gtk_widget_get_width(host);
}

} // namespace
} // namespace kuv::settings
