// Settings rows as the toolkit's own rows, in a real window: the row piece
// draws an action row with the control laid out over its end, follows its
// texts and enabled state in place, and answers activation.
#include "clipboard_reader.hpp"
#include "settings_window_fixture.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/piece-settings/native_rows.hpp>
#include <kuv/piece-settings/rows.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>

#include <string>

namespace kuv::settings {
namespace {

using kuv::gtk::testing::find_widget;
using testing::titled;

class NativeRowsWindowTest : public testing::SettingsWindowTest {
protected:
    // The rows, stacked, as the in-app settings screen shows them.
    void show_rows(std::vector<SettingsRow> rows) {
        // Kept in the fixture rather than in a local, so the registry is still there after this
        // call while the rows are on screen.
        registry = Preferences{}.install();
        PieceGroup pieces;
        for (const SettingsRow& each : rows) pieces.push_back(row_piece(registry, each));
        show_piece(erase(column(std::move(pieces), 10.0)));
    }
    // The control's widget: a sibling of the row's list, in the row node's own container.
    template <class Test>
    GtkWidget* control_of(GtkWidget* row_widget, Test test) {
        // The control is laid over the row and is not a child of it, so a search below the row
        // would miss it. The way goes up to the list box, then to the container around it, and
        // down again from there. The row given must therefore sit in a list box.
        GtkWidget* list = gtk_widget_get_ancestor(row_widget, GTK_TYPE_LIST_BOX);
        return inside(gtk_widget_get_parent(list), test);
    }
};

TEST_F(NativeRowsWindowTest, ASwitchRowIsAnActionRowWithTheSwitchOverItsEnd) {
    auto sync = create_signal(owner, false);
    show_rows({SettingsRow::toggle("Sync", sync)});
    GtkWidget* sync_row = row("Sync");
    ASSERT_TRUE(ADW_IS_ACTION_ROW(sync_row));
    GtkWidget* native_switch = control_of(sync_row, [](GtkWidget* each) { return GTK_IS_SWITCH(each); });
    ASSERT_NE(native_switch, nullptr);

    // Three directions are tried in turn: the widget changes the signal, the signal changes the
    // widget, and activating the row changes the signal again. The signal is put back to false
    // before the last step, so that the flip to true can be seen.
    gtk_switch_set_active(GTK_SWITCH(native_switch), TRUE);
    settle();
    EXPECT_TRUE(sync.get_untracked());
    sync.set(false);
    settle();
    EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(native_switch)));
    // The signal belongs to the list box and carries the row as its argument, so it is emitted on
    // the list and not on the row.
    g_signal_emit_by_name(gtk_widget_get_ancestor(sync_row, GTK_TYPE_LIST_BOX), "row-activated", sync_row);
    settle();
    EXPECT_TRUE(sync.get_untracked()) << "activating the row flips the switch";

    // The switch sits at the row's end, and the row keeps that room free.
    graphene_rect_t row_bounds, switch_bounds;
    // Both rectangles are measured against the window, since positions relative to different
    // parents could not be compared.
    ASSERT_TRUE(gtk_widget_compute_bounds(sync_row, window, &row_bounds));
    ASSERT_TRUE(gtk_widget_compute_bounds(native_switch, window, &switch_bounds));
    // For a row from 0 to 400 the switch has to start beyond 200 and end at 400 or before.
    EXPECT_GT(switch_bounds.origin.x, row_bounds.origin.x + row_bounds.size.width / 2);
    EXPECT_LE(switch_bounds.origin.x + switch_bounds.size.width, row_bounds.origin.x + row_bounds.size.width);
}

TEST_F(NativeRowsWindowTest, TitleAndEnabledStateChangeInPlace) {
    auto name = create_signal(owner, std::string("Sync"));
    auto allowed = create_signal(owner, true);
    auto sync = create_signal(owner, false);
    // Title and enabled state are functions that read signals, so a later change reaches the row
    // without building it anew.
    show_rows({SettingsRow::toggle([name] { return name.get(); }, sync).enabled_when([allowed] { return allowed.get(); })});
    GtkWidget* sync_row = row("Sync");
    name.set("Backup");
    allowed.set(false);
    settle();
    // Comparing the pointers is the point: a rebuilt row with the right title would fail, as it
    // would be another widget.
    EXPECT_EQ(row("Backup"), sync_row);
    EXPECT_FALSE(gtk_widget_get_sensitive(sync_row));
}

TEST_F(NativeRowsWindowTest, ASecureRowNeverShowsItsText) {
    // The word searched for is only part of the value, so a partly shown password is caught as
    // well.
    auto password = create_signal(owner, std::string("hunter2-secret"));
    show_rows({SettingsRow::secure_field("Password", password)});
    GtkWidget* entry = control_of(row("Password"), [](GtkWidget* each) { return GTK_IS_PASSWORD_ENTRY(each); });
    ASSERT_NE(entry, nullptr) << "a secure row's field is a password entry";
    EXPECT_EQ(std::string(gtk_editable_get_text(GTK_EDITABLE(entry))).find("secret"), std::string::npos)
        << "it holds masks only";
    // The entry is not the only place where the text could appear, so the labels in the whole
    // window are searched too.
    for (const std::string& text : label_texts(window)) EXPECT_EQ(text.find("secret"), std::string::npos) << text;
}

TEST_F(NativeRowsWindowTest, RowsChangeShapeByKind) {
    auto on = create_signal(owner, false);
    SettingsRow erase_all = SettingsRow::action("Erase everything", [] {});
    // The flag is set on the row's kind directly. std::get throws if the row were not an action.
    std::get<row_kind::Action>(erase_all.kind).destructive = true;
    show_rows({std::move(erase_all), SettingsRow::link("Website", "https://corvane.org"),
               SettingsRow::link("Donate", "https://corvane.org/donate").subtitle_text("Opens your browser"),
               SettingsRow::caption("Made by people"), SettingsRow::toggle("Sync", on)});
    // A link without a subtitle is opened by the row itself, so the row is activatable and carries
    // the icon.
    GtkWidget* website = row("Website");
    EXPECT_TRUE(gtk_list_box_row_get_activatable(GTK_LIST_BOX_ROW(website)));
    EXPECT_NE(find_widget(website, [](GtkWidget* each) { return GTK_IS_IMAGE(each); }), nullptr) << "the link icon";

    // Looked up by its subtitle, because here the row shows just that as its title. The link is a
    // label of its own, so the row must not react to activation as well.
    GtkWidget* donate = row("Opens your browser");
    EXPECT_FALSE(gtk_list_box_row_get_activatable(GTK_LIST_BOX_ROW(donate))) << "the link is the label";
    EXPECT_TRUE(gtk_widget_has_css_class(donate, "kuv-settings-caption-only"));

    // The search is for a row with this title, not for the text, so the caption's plain label does
    // not count.
    EXPECT_EQ(find_widget(window, [](GtkWidget* each) { return titled(each, "Made by people"); }), nullptr)
        << "a caption stays a label";

    GtkWidget* erase_button = control_of(row("Erase everything"), [](GtkWidget* each) { return GTK_IS_BUTTON(each); });
    ASSERT_NE(erase_button, nullptr);
    // GTK's own style class for buttons whose action destroys something.
    EXPECT_TRUE(gtk_widget_has_css_class(erase_button, "destructive-action"));
}

class CopyableRowsTest : public NativeRowsWindowTest {
protected:
    void TearDown() override {
        // Taking the clipboard over ends the xclip process that served it.
        gdk_clipboard_set_text(gdk_display_get_clipboard(gdk_display_get_default()), "");
        // Gives the main loop time to hand the clipboard over while the display is still in use.
        kuv::gtk::testing::run_for(std::chrono::milliseconds(100));
        NativeRowsWindowTest::TearDown();
    }
    // Set when the fixture is constructed, which is before SetUp runs, so programs started by the
    // test find no Wayland display and use the X11 one.
    const kuv::testing::ScopedEnv x11_only{{"WAYLAND_DISPLAY", std::nullopt}};
};

TEST_F(CopyableRowsTest, TheCopyButtonOfAPieceBuiltRowPutsItsValueOnTheClipboard) {
    auto address = create_signal(owner, std::string("https://dav.example/Übersicht"));
    // A row with an icon is built from pieces, with a copy button beside its value.
    show_rows({SettingsRow::info("Server", [address] { return address.get(); }, true).icon_name("network-server")});
    // Changed after the row was built, so a button that kept the first value would copy the wrong
    // text. The umlaut, the sharp s and the line break must come through unchanged.
    address.set("https://dav.example/Grüße\nplanner");
    settle();
    // Only a mapped button counts, so one that exists but is not on screen is passed over.
    GtkWidget* copy = find_widget(host, [](GtkWidget* each) { return GTK_IS_BUTTON(each) && gtk_widget_get_mapped(each); });
    ASSERT_NE(copy, nullptr);
    const auto press = [&] {
        g_signal_emit_by_name(copy, "clicked");
        settle();
    };
    // The press is handed over as a function, so that the helper decides when it happens in
    // relation to reading the clipboard.
    EXPECT_EQ(kuv::gtk::testing::copy_and_read(press, "https://dav.example/Grüße\nplanner"), "https://dav.example/Grüße\nplanner")
        << "the text as it reads at the press";
}

TEST_F(CopyableRowsTest, OnlyACopyableRowOffersACopy) {
    // The icon makes this a row built from pieces, as in the test above, but without the copyable
    // flag. The search does not ask for a mapped button, so even a hidden one would fail the
    // check.
    show_rows({SettingsRow::info("Version", "1.0.2").icon_name("dialog-information")});
    EXPECT_EQ(find_widget(host, [](GtkWidget* each) { return GTK_IS_BUTTON(each); }), nullptr);
}

TEST_F(CopyableRowsTest, TappingTheValueOfANativeCopyableRowCopiesIt) {
    // Without an icon the row stays the toolkit's own, and no separate button is looked for: the
    // value itself takes the tap.
    show_rows({SettingsRow::info("Account", "anna@dav.example", true).id_text("account")});
    const auto node = tree::find_by_element_id("account");
    ASSERT_TRUE(node);
    GtkWidget* value = find_widget(window, [](GtkWidget* each) {
        // Comparing with a std::string compares the characters; two C strings would compare their
        // addresses.
        return GTK_IS_LABEL(each) && gtk_label_get_text(GTK_LABEL(each)) == std::string("anna@dav.example");
    });
    ASSERT_NE(value, nullptr);
    // The value reacts to a press, so a screen reader has to announce it as a button and not as
    // plain text.
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(value)), GTK_ACCESSIBLE_ROLE_BUTTON);
    // The tap arrives as the toolkit reports a click on the value's node.
    const auto tap = [&] { kuv::gtk::deliver_event(node->packed(), kuv::Event{kuv::ev::Tap{}}); };
    EXPECT_EQ(kuv::gtk::testing::copy_and_read(tap, "anna@dav.example"), "anna@dav.example");
}

} // namespace
} // namespace kuv::settings
