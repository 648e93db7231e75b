// Settings rows as libadwaita action rows, through the renderer the
// toolkit's table holds, with real widgets on the virtual display.
#include <kuv/piece-settings-gtk/row_renderer.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>

#include <adwaita.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gtk_fixture.hpp"

namespace kuv::settings::gtk {
namespace {

using kuv::gtk::testing::find_widget;

RowProps titled(const char* title, bool activatable = false, bool caption_only = false) {
    RowProps props;
    props.title = title;
    props.activatable = activatable;
    props.caption_only = caption_only;
    return props;
}

class RowRendererTest : public kuv::gtk::testing::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        entry = registry.find(row_node_kind);
        ASSERT_NE(entry, nullptr) << "the row renderer is in the toolkit's table";
        // Flattens custom events to "key name", for example "2 kuv-piece-settings:activate", and
        // drops other kinds. The lambda captures the fixture, so the sink must be removed before
        // the fixture is destroyed.
        kuv::gtk::set_event_sink([this](std::uint64_t node_key, Event event) {
            if (const auto* custom = event.get<ev::Custom>()) delivered.push_back(std::to_string(node_key) + " " + custom->name);
        });
    }
    void TearDown() override {
        // The renderer's teardown runs while the widget is still referenced; dropping the
        // reference first could free it too early. If the lookup in SetUp failed, created is empty
        // and the null entry is not touched.
        for (GtkWidget* widget : created) {
            entry->teardown(widget);
            g_object_unref(widget);
        }
        kuv::gtk::set_event_sink(nullptr);
    }
    GtkWidget* create(RowProps props, std::uint64_t node_key = 7) {
        // A new widget carries a floating reference; sinking it gives the fixture an owned one,
        // which TearDown releases.
        GtkWidget* widget = g_object_ref_sink(entry->create(AnyValue::make<RowProps>(std::move(props)), node_key));
        created.push_back(widget);
        return widget;
    }
    // The widget from create() is a container around the row, so the action row has to be searched
    // for inside it.
    static AdwActionRow* action_row(GtkWidget* widget) {
        return ADW_ACTION_ROW(find_widget(widget, [](GtkWidget* each) { return ADW_IS_ACTION_ROW(each); }));
    }
    static std::string subtitle(GtkWidget* widget) {
        const char* text = adw_action_row_get_subtitle(action_row(widget));
        // A std::string must not be built from a null pointer, so an unset subtitle is read as
        // empty.
        return text ? text : "";
    }

    // entry points into this table, so the table has to live as long as the fixture uses entry.
    kuv::gtk::RendererRegistry registry = kuv::gtk::build_renderer_registry();
    const kuv::gtk::RendererEntry* entry = nullptr;
    std::vector<GtkWidget*> created;
    std::vector<std::string> delivered;
};

TEST_F(RowRendererTest, ACaptionOnlyRowHasTwoTitleLinesAndBothStyleClasses) {
    struct Case {
        bool caption_only;
        int title_lines;
    };
    for (const Case c : {Case{true, 2}, Case{false, 1}}) {
        SCOPED_TRACE(c.caption_only);
        GtkWidget* widget = create(titled("Sync", false, c.caption_only));
        AdwActionRow* row = action_row(widget);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(adw_action_row_get_title_lines(row), c.title_lines);
        EXPECT_TRUE(gtk_widget_has_css_class(GTK_WIDGET(row), "kuv-settings-row"));
        // The comparison with FALSE turns GTK's integer boolean into a bool that can be compared
        // with the case.
        EXPECT_EQ(gtk_widget_has_css_class(GTK_WIDGET(row), "kuv-settings-caption-only") != FALSE, c.caption_only);
        EXPECT_STREQ(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row)), "Sync");
    }
}

TEST_F(RowRendererTest, OnlyAnActivatableRowTellsItsNodeWhenActivated) {
    GtkWidget* quiet = create(titled("Quiet"), 1);
    GtkWidget* active = create(titled("Active", true), 2);
    for (GtkWidget* widget : {quiet, active}) {
        // row-activated is a signal of the list box with the row as its argument, so it is emitted
        // on the list around the row.
        auto* list = GTK_LIST_BOX(find_widget(widget, [](GtkWidget* each) { return GTK_IS_LIST_BOX(each); }));
        g_signal_emit_by_name(list, "row-activated", GTK_LIST_BOX_ROW(action_row(widget)));
    }
    // Both rows were activated, but the one with key 1 must leave no trace; comparing the whole
    // vector covers that.
    EXPECT_EQ(delivered, std::vector<std::string>{"2 kuv-piece-settings:activate"});
}

TEST_F(RowRendererTest, SubtitlesTitlesAndSensitivityFollowTheirUpdates) {
    GtkWidget* widget = create(titled("Server"));
    EXPECT_EQ(subtitle(widget), "") << "an empty subtitle shows none";
    entry->update(widget, AnyValue::make<RowUpdate>(RowUpdate{RowUpdateKind::Subtitle, false, "Connected"}));
    EXPECT_EQ(subtitle(widget), "Connected");
    entry->update(widget, AnyValue::make<RowUpdate>(RowUpdate{RowUpdateKind::Subtitle, false, ""}));
    EXPECT_EQ(subtitle(widget), "") << "an empty update clears it";
    entry->update(widget, AnyValue::make<RowUpdate>(RowUpdate{RowUpdateKind::Title, false, "Account"}));
    EXPECT_STREQ(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(action_row(widget))), "Account");
    // For this kind the boolean carries the new state and the text is unused; for Subtitle and
    // Title it is the other way round.
    entry->update(widget, AnyValue::make<RowUpdate>(RowUpdate{RowUpdateKind::Sensitive, false, ""}));
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(action_row(widget))));
    // Sent while the row is insensitive, so a wrong-typed value that was taken for a default
    // update could show up as a changed state.
    entry->update(widget, AnyValue::make<std::string>("not an update"));
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(action_row(widget)))) << "another type is ignored";
}

TEST_F(RowRendererTest, MeasureLeavesOutTheControlsRoomAndNeverReportsLessThan48High) {
    // A bare widget the renderer did not create. It is not added to created, because it must not
    // go through the renderer's teardown, and is released by hand instead.
    GtkWidget* unknown = gtk_fixed_new();
    g_object_ref_sink(unknown);
    // Without a row to measure, the width is the proposed one, or 0 when none is proposed, and the
    // height falls back to the minimum of 48.
    EXPECT_EQ(entry->measure(unknown, Proposal{250.0, std::nullopt}), (Size{250, 48}));
    EXPECT_EQ(entry->measure(unknown, Proposal{}), (Size{0, 48}));
    g_object_unref(unknown);

    RowProps volume = titled("Volume");
    // The id ties the props to reserve_suffix(41, ...) below, which finds the row by this number
    // and not by its widget or node key.
    volume.row_id = 41;
    GtkWidget* widget = create(volume);
    const Size plain = entry->measure(widget, Proposal{});
    EXPECT_GE(plain.height, 48);
    reserve_suffix(41, 112.4);
    // Room of 112.4 is now set aside in the row, yet the same open proposal must give the same
    // width as before, so the measurement takes the reserve out again.
    const Size reserved = entry->measure(widget, Proposal{});
    EXPECT_EQ(reserved.width, plain.width) << "the reserved room is not the row's own";
    reserve_suffix(999, 50);  // no such row: nothing happens
}

TEST_F(RowRendererTest, PropsOfAnotherTypeAreFatal) {
    // Creation is stricter than update, which ignores a value of the wrong type: without props
    // there is no row to show. The call throws, so no widget is left to release.
    EXPECT_THROW((void)entry->create(AnyValue::make<std::string>("row"), 1), Panic);
}

} // namespace
} // namespace kuv::settings::gtk
