// Keys and input-method text reach key-receiving nodes as `KeyInput`, named
// as the framework names them, every release paired with its press.
#include "app_fixture.hpp"

#include <kuv/spec/render_queries.hpp>
#include <kuv/toolkit-gtk/keyboard.hpp>

#include <string>
#include <vector>

namespace {

using kuv::Key;
using kuv::KeyEvent;
using kuv::gtk::testing::EventRecorder;
using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::run_until;
namespace ev = kuv::ev;

constexpr auto none = GdkModifierType{};

struct NameCase {
    const char* what;
    guint keyval;
    GdkModifierType state;
    // Empty when the key is not named at all, so that it is not the receiver's to handle.
    std::optional<KeyEvent> named;
};

// The parsed key is dereferenced unchecked, so the name must be one Key::parse knows. In the cases
// here the modifiers read 1 for Shift, 4 for Alt and 10 for Control.
KeyEvent key(const char* name, std::optional<std::string> text, std::uint8_t modifiers) {
    return KeyEvent{std::move(text), *Key::parse(name), KeyEvent::pressed, modifiers};
}

TEST(KeyNames, KeysForTextReceiversAreNamedWithTheirModifiers) {
    // GDK reports Shift+Tab as a key of its own, and keypad keys have their own values too; both
    // get the name of the ordinary key. Text is present only when the key would type something:
    // "a" carries it, Control+a does not. Chords with Super or Meta, and a modifier pressed alone,
    // get no name. Caps Lock is a lock, not a held modifier, and leaves the modifiers at 0.
    const std::vector<NameCase> cases{
        {"Shift+Tab", GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, key("Tab", std::nullopt, 1)},
        {"keypad Enter", GDK_KEY_KP_Enter, none, key("Enter", std::nullopt, 0)},
        {"Control+a", GDK_KEY_a, GDK_CONTROL_MASK, key("a", std::nullopt, 10)},
        {"Alt+Page Down", GDK_KEY_KP_Page_Down, GDK_ALT_MASK, key("PageDown", std::nullopt, 4)},
        {"a", GDK_KEY_a, none, key("a", "a", 0)},
        {"Shift+e acute", GDK_KEY_Eacute, GDK_SHIFT_MASK, key("É", "É", 1)},
        {"F5", GDK_KEY_F5, none, key("F5", std::nullopt, 0)},
        {"Super+a", GDK_KEY_a, GDK_SUPER_MASK, std::nullopt},
        {"Meta+Left", GDK_KEY_Left, GDK_META_MASK, std::nullopt},
        {"Shift alone", GDK_KEY_Shift_L, GDK_SHIFT_MASK, std::nullopt},
        {"Caps Lock adds nothing", GDK_KEY_Home, GDK_LOCK_MASK, key("Home", std::nullopt, 0)},
    };
    for (const NameCase& named : cases) {
        SCOPED_TRACE(named.what);
        EXPECT_EQ(kuv::gtk::key_name(named.keyval, named.state), named.named);
    }
}

// A receiver that takes keys but no text gets a far smaller set. Arrows are named even with
// Control held, digits only when no modifier is, so Control+5 stays free for a shortcut. Letters
// and Escape get no name.
TEST(KeyNames, KeysOnlyReceiversGetArrowsAndPlainDigits) {
    struct Case {
        guint keyval;
        GdkModifierType state;
        std::optional<std::string> name;
    };
    for (const Case& named : {Case{GDK_KEY_Up, GDK_CONTROL_MASK, "ArrowUp"}, Case{GDK_KEY_KP_Left, none, "ArrowLeft"},
                              Case{GDK_KEY_5, none, "5"}, Case{GDK_KEY_KP_7, none, "7"},
                              Case{GDK_KEY_5, GDK_CONTROL_MASK, std::nullopt}, Case{GDK_KEY_s, none, std::nullopt},
                              Case{GDK_KEY_Escape, none, std::nullopt}}) {
        SCOPED_TRACE(named.keyval);
        EXPECT_EQ(kuv::gtk::key_name_without_text(named.keyval, named.state), named.name);
    }
}

// A focused widget in a window on the display, with the keyboard attached.
class Keyboard : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        window = gtk_window_new();
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        target = gtk_drawing_area_new();
        other = gtk_button_new_with_label("elsewhere");
        // A drawing area does not take the focus by default, and without a size request it would
        // ask for no space at all.
        gtk_widget_set_focusable(target, TRUE);
        gtk_widget_set_size_request(target, 40, 40);
        gtk_box_append(GTK_BOX(box), target);
        // The button gives the focus somewhere else to go within the same window.
        gtk_box_append(GTK_BOX(box), other);
        gtk_window_set_child(GTK_WINDOW(window), box);
        kuv::gtk::attach_text_input(target, node_key);
        gtk_window_present(GTK_WINDOW(window));
        gtk_widget_grab_focus(target);
        // Grabbing the focus only picks the widget inside its window. gtk_widget_has_focus turns
        // true once the window itself is active, which the display reports later, so the main loop
        // has to run until then.
        ASSERT_TRUE(run_until([&] { return gtk_widget_has_focus(target); }));
    }
    void TearDown() override {
        // The receiver marks are kept by node key outside the fixture, and every test here uses
        // the same key. Marks left behind would make the next test's node a receiver from the
        // start.
        kuv::spec_sets_forget(node_key);
        gtk_window_destroy(GTK_WINDOW(window));
    }

    GtkEventController* keys() {
        return kuv::gtk::testing::find_controller(
            target, [](GtkEventController* item) { return GTK_IS_EVENT_CONTROLLER_KEY(item) != FALSE; });
    }
    // The result is what the handler tells GTK: true stops the key there, false lets it travel on
    // to other widgets and shortcuts. The keycode stands for the physical key, the keyval for what
    // it means under the current modifiers.
    bool press(guint keyval, guint keycode, GdkModifierType state = none) {
        gboolean handled = FALSE;
        g_signal_emit_by_name(keys(), "key-pressed", keyval, keycode, state, &handled);
        return handled != FALSE;
    }
    void release(guint keyval, guint keycode, GdkModifierType state = none) {
        g_signal_emit_by_name(keys(), "key-released", keyval, keycode, state);
    }

    // Builds the expected event from a key name, turning it into the code the event carries. As in
    // key(), the name must be one that parses.
    static ev::KeyInput input(const char* name, std::optional<std::string> text, ev::KeyPhase phase,
                              std::uint8_t modifiers) {
        return {std::move(text), kuv::key_code(*Key::parse(name)), phase, modifiers};
    }
    using Inputs = std::vector<std::pair<std::uint64_t, ev::KeyInput>>;

    static constexpr std::uint64_t node_key = 77;
    GtkWidget* window = nullptr;
    GtkWidget* target = nullptr;
    GtkWidget* other = nullptr;
    EventRecorder recorder;
};

// The controller is attached, but the node has not been marked, so the key is neither handled nor
// recorded.
TEST_F(Keyboard, ANodeThatIsNoReceiverLeavesTheKeysToGtk) {
    EXPECT_FALSE(press(GDK_KEY_a, 38));
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(Keyboard, PressRepeatAndReleaseArePairedByTheHardwareKey) {
    // Both marks are needed here: as a receiver of keys alone the node would not be given the
    // letter a.
    kuv::spec_mark_key_input(node_key);
    kuv::spec_mark_text_input(node_key);
    EXPECT_TRUE(press(GDK_KEY_a, 38));
    // The same keycode, 38, comes down again with no release between, which is how a held key
    // shows up; it is reported as Repeat.
    EXPECT_TRUE(press(GDK_KEY_a, 38));
    // Shift pressed meanwhile: the release still names the key pressed.
    release(GDK_KEY_A, 38, GDK_SHIFT_MASK);
    release(GDK_KEY_b, 56);  // never pressed here
    // The release arrives as "A" with Shift, yet keeps the code of "a" from its press. Only its
    // modifiers are those of the moment of release, and it has no text. Keycode 56 was never down,
    // so its release adds no fourth event.
    EXPECT_EQ(recorder.of<ev::KeyInput>(), (Inputs{{node_key, input("a", "a", ev::KeyPhase::Down, 0)},
                                                   {node_key, input("a", "a", ev::KeyPhase::Repeat, 0)},
                                                   {node_key, input("a", std::nullopt, ev::KeyPhase::Up, 1)}}));
}

TEST_F(Keyboard, AKeyHeldWhileTheFocusLeavesIsNeverReleased) {
    // Only the key mark is set, so the smaller set of names applies: Control+Up is taken and
    // Control+S is not.
    kuv::spec_mark_key_input(node_key);
    EXPECT_TRUE(press(GDK_KEY_Up, 111, GDK_CONTROL_MASK));
    EXPECT_FALSE(press(GDK_KEY_s, 39, GDK_CONTROL_MASK)) << "Control+S is left to the shortcuts";
    gtk_widget_grab_focus(other);
    ASSERT_TRUE(run_until([&] { return !gtk_widget_has_focus(target); }));
    // The press of keycode 111 was forgotten when the focus left, so this late release finds
    // nothing to pair with and no Up event follows the Down.
    release(GDK_KEY_Up, 111);
    EXPECT_EQ(recorder.of<ev::KeyInput>(),
              (Inputs{{node_key, input("ArrowUp", std::nullopt, ev::KeyPhase::Down, 10)}}));
    EXPECT_FALSE(press(GDK_KEY_Up, 111)) << "not focused";
}

TEST_F(Keyboard, InputMethodTextReachesTextReceiversOnly) {
    // The widget holds its input-method context under this name. Emitting "commit" on it directly
    // stands in for an input method, so the test does not depend on which one the system runs.
    auto* input_method = GTK_IM_CONTEXT(g_object_get_data(G_OBJECT(target), "kuv-input-method"));
    ASSERT_NE(input_method, nullptr);
    kuv::spec_mark_key_input(node_key);
    g_signal_emit_by_name(input_method, "commit", "ñ");
    kuv::spec_mark_text_input(node_key);
    g_signal_emit_by_name(input_method, "commit", "");
    g_signal_emit_by_name(input_method, "commit", "ñ");
    g_signal_emit_by_name(input_method, "commit", "日本");
    // Two of the four commits arrive: the first came before the text mark and the third emission's
    // predecessor was empty. A single character is reported as that character's key. Text of
    // several characters has no one key, so it travels whole under the code of character 0.
    EXPECT_EQ(recorder.of<ev::KeyInput>(),
              (Inputs{{node_key, input("ñ", "ñ", ev::KeyPhase::Down, 0)},
                      {node_key, {"日本", kuv::key_code(Key::character(0)), ev::KeyPhase::Down, 0}}}));
}

TEST(FieldKeys, EscapeAndArrowsOfAFieldGoToItsReceiverWithoutModifiers) {
    // This test uses no fixture, so it must set the toolkit up itself before it makes a widget.
    kuv::gtk::testing::init_toolkit();
    EventRecorder recorder;
    GtkWidget* field = g_object_ref_sink(gtk_entry_new());
    kuv::gtk::attach_field_navigation_keys(field, 5);
    GtkEventController* keys = nullptr;
    GListModel* controllers = gtk_widget_observe_controllers(field);
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* item = GTK_EVENT_CONTROLLER(g_list_model_get_item(controllers, i));
        // The capture phase tells the attached controller from other key controllers on the entry.
        // Capture runs from the window down, before the inner text widget sees the key, so arrows
        // can be taken before they move the cursor.
        if (GTK_IS_EVENT_CONTROLLER_KEY(item) && gtk_event_controller_get_propagation_phase(item) == GTK_PHASE_CAPTURE)
            keys = item;
        g_object_unref(item);
    }
    g_object_unref(controllers);
    ASSERT_NE(keys, nullptr);
    const auto press = [&](guint keyval, guint keycode, GdkModifierType state) {
        gboolean handled = FALSE;
        g_signal_emit_by_name(keys, "key-pressed", keyval, keycode, state, &handled);
        return handled != FALSE;
    };
    // The mark is looked up at each press and not when the keys are attached: the same Escape is
    // refused here and taken below, once the field is marked.
    EXPECT_FALSE(press(GDK_KEY_Escape, 9, none)) << "no receiver yet";
    kuv::spec_mark_key_input(5);
    EXPECT_TRUE(press(GDK_KEY_KP_Down, 88, none));
    // With Shift held the arrow is left to the field, and so are letters, which the field types
    // itself.
    EXPECT_FALSE(press(GDK_KEY_Up, 111, GDK_SHIFT_MASK));
    EXPECT_FALSE(press(GDK_KEY_a, 38, none));
    EXPECT_TRUE(press(GDK_KEY_Escape, 9, none));
    // Of the five presses only the keypad Down and the second Escape are recorded, and the keypad
    // key comes out as the ordinary ArrowDown.
    EXPECT_EQ(recorder.of<ev::KeyInput>().size(), 2u);
    EXPECT_EQ(recorder.of<ev::KeyInput>().front().second.code, kuv::key_code(Key::named(Key::Kind::ArrowDown)));
    // The mark is stored by key, not by widget, so it would outlive the field.
    kuv::spec_sets_forget(5);
    g_object_unref(field);
}

} // namespace
