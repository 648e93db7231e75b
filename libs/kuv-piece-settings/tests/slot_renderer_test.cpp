// The slot and panel renderers through the toolkit's table: their props
// checks, and what a slot's widget is made like.
#include <kuv/base/panic.hpp>
#include <kuv/piece-settings/panel.hpp>
#include <kuv/piece-settings/slots.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>

#include <gtest/gtest.h>

#include <string>

#include "gtk_fixture.hpp"

namespace kuv::settings {
namespace {

// Drives the renderers through the entries of a freshly built registry, calling create, update and
// teardown as plain functions with no node tree or window around them. Props travel as a
// type-erased value, so the tests can hand over a wrong type: create panics on it, while update
// leaves the widget as it was. Created widgets are referenced by the test, torn down through their
// entry, and only then released.
class SettingsRenderersTest : public kuv::gtk::testing::GtkTest {
protected:
    const kuv::gtk::RendererEntry& entry(std::string_view kind) {
        const kuv::gtk::RendererEntry* found = registry.find(kind);
        EXPECT_NE(found, nullptr) << kind;
        return *found;
    }
    kuv::gtk::RendererRegistry registry = kuv::gtk::build_renderer_registry();
};

TEST_F(SettingsRenderersTest, PropsOfAnotherTypeAreFatalWithTheKindsMessage) {
    struct Case {
        std::string_view kind;
        const char* message;
    };
    for (const Case c : {Case{slot_node_kind, "kuv renderer: props are not SlotProps"},
                         Case{panel_node_kind, "kuv renderer: props are not ShellProps"}}) {
        SCOPED_TRACE(c.kind);
        // The failure line is reached only if create returns; the expected path is a Panic whose
        // text names the props type of that kind.
        try {
            (void)entry(c.kind).create(AnyValue::make<std::string>("props"), 1);
            ADD_FAILURE() << "created";
        } catch (const Panic& panic) {
            EXPECT_STREQ(panic.what(), c.message);
        }
    }
}

TEST_F(SettingsRenderersTest, OnlyAHiddenSlotIsInvisibleAndInert) {
    struct Case {
        SlotMode mode;
        bool shown;
    };
    const kuv::gtk::RendererEntry& slots = entry(slot_node_kind);
    for (const Case c : {Case{SlotMode::Control, true}, Case{SlotMode::Fill, true}, Case{SlotMode::Hidden, false}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        GtkWidget* widget = g_object_ref_sink(slots.create(AnyValue::make<SlotProps>(SlotProps{next_native_id(), c.mode}), 1));
        EXPECT_TRUE(GTK_IS_FIXED(widget));
        // These getters read the widget's own flags, so the checks hold without mapping it. A
        // hidden slot has all three off: not shown, no pointer target, no focus.
        EXPECT_EQ(gtk_widget_get_visible(widget), c.shown);
        EXPECT_EQ(gtk_widget_get_can_target(widget), c.shown);
        EXPECT_EQ(gtk_widget_get_can_focus(widget), c.shown);
        slots.teardown(widget);
        g_object_unref(widget);
    }
}

TEST_F(SettingsRenderersTest, AnUpdateOfAnotherTypeChangesNothing) {
    const kuv::gtk::RendererEntry& panels = entry(panel_node_kind);
    ShellProps props;
    props.pages.push_back(ShellPage{std::nullopt, "general", "General", {}, std::nullopt});
    GtkWidget* panel = g_object_ref_sink(panels.create(AnyValue::make<ShellProps>(std::move(props)), 1));
    // A string where ShellProps belongs is ignored without a panic, unlike in create, so the
    // single page "general" is still the visible one.
    panels.update(panel, AnyValue::make<std::string>("General"));
    AdwViewStack* stack = ADW_VIEW_STACK(
        kuv::gtk::testing::find_widget(panel, [](GtkWidget* each) { return ADW_IS_VIEW_STACK(each); }));
    ASSERT_NE(stack, nullptr);
    EXPECT_STREQ(adw_view_stack_get_visible_child_name(stack), "general");
    panels.teardown(panel);
    g_object_unref(panel);
}

} // namespace
} // namespace kuv::settings
