// Keys typed into text fields through the X server, as a person types
// them: a read-only field keeps its text and its binding hears nothing; a
// secure field hands its binding what is typed, pasted and erased, and
// holds masks only.
#include "controls_fixture.hpp"

#include <kuv/pieces/container.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/reactive/signal.hpp>

#include <string>
#include <vector>

#include "x11_clicks.hpp"

namespace kuv::gtk::testing {
namespace {

class TypedFields : public Controls {
protected:
    // Gives the field the keyboard and presses the keys into it (held
    // together, as "Control_L", "v"); returns once the field has had them.
    void type_into(GtkWidget* entry, const std::vector<std::string>& keysyms) {
        const X11Input input;
        input.focus(surface_point(entry).window);
        gtk_widget_grab_focus(entry);
        ASSERT_TRUE(run_until([&] { return gtk_widget_has_focus(first_of_type(entry, GTK_TYPE_TEXT)); }));
        // Focus selects the whole text; the key goes after it instead.
        gtk_editable_set_position(GTK_EDITABLE(entry), -1);
        int released = 0;
        GtkEventController* keys = gtk_event_controller_key_new();
        gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
        g_signal_connect_swapped(keys, "key-released", G_CALLBACK(+[](int* count) { ++*count; }), &released);
        gtk_widget_add_controller(entry, keys);
        input.press_keys(keysyms);
        const bool had_key = run_until([&] { return released > 0; });
        gtk_widget_remove_controller(entry, keys);
        ASSERT_TRUE(had_key);
    }
};

TEST_F(TypedFields, KeysTypedIntoAReadOnlyFieldNeverReachItsBinding) {
    auto folder = kuv::create_signal(owner, std::string("Inbox"));
    auto note = kuv::create_signal(owner, std::string());
    mount(column(group(TextField::of(folder).read_only(), TextField::of(note)), 8));
    show();
    kuv::with_tree([](kuv::Tree& tree) { tree.layout_if_needed(); });
    std::vector<GtkWidget*> entries;
    collect_of_type(host, GTK_TYPE_ENTRY, entries);
    ASSERT_EQ(entries.size(), 2u);
    GtkWidget* fixed_field = entries[0];
    GtkWidget* open_field = entries[1];
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(open_field) > 0; }));
    const auto note_reads = [&](const std::string& expected) {
        return run_until([&] {
            kuv::drain_effects();
            return note.get_untracked() == expected;
        });
    };

    type_into(open_field, {"a"});
    ASSERT_TRUE(note_reads("a")) << "typing reaches an editable field";
    type_into(fixed_field, {"b"});
    type_into(open_field, {"c"});
    ASSERT_TRUE(note_reads("ac"));
    EXPECT_EQ(folder.get_untracked(), "Inbox");
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(fixed_field)), "Inbox");
}

TEST_F(TypedFields, ASecureFieldHandsOnWhatIsTypedPastedAndErasedAndHoldsOnlyMasks) {
    auto password = kuv::create_signal(owner, std::string());
    mount(TextField::of(password).secure());
    show();
    kuv::with_tree([](kuv::Tree& tree) { tree.layout_if_needed(); });
    GtkWidget* field = first_of_type(host, GTK_TYPE_PASSWORD_ENTRY);
    ASSERT_NE(field, nullptr) << "a secure field is a password entry, announced as one";
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(field) > 0; }));
    const auto password_reads = [&](const std::string& expected) {
        return run_until([&] {
            kuv::drain_effects();
            return password.get_untracked() == expected;
        });
    };
    const auto masks = [](std::size_t count) {
        std::string shown;
        for (std::size_t index = 0; index < count; ++index) shown += "\u25CF";
        return shown;
    };

    for (const char* key : {"h", "u", "n"}) type_into(field, {key});
    ASSERT_TRUE(password_reads("hun"));
    gdk_clipboard_set_text(gtk_widget_get_clipboard(field), "ter2x");
    type_into(field, {"Control_L", "v"});
    ASSERT_TRUE(password_reads("hunter2x")) << "a paste goes in whole";
    type_into(field, {"BackSpace"});
    ASSERT_TRUE(password_reads("hunter2")) << "an erased character leaves the text";
    EXPECT_EQ(gtk_editable_get_text(GTK_EDITABLE(field)), masks(7));
}

} // namespace
} // namespace kuv::gtk::testing
