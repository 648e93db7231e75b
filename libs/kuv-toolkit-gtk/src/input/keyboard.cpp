// Key controllers and input methods of key-receiving widgets. Each widget
// remembers which hardware key produced which key while it is down, so its
// release names the same key even when the modifiers changed meanwhile.
#include <kuv/base/utf8.hpp>
#include <kuv/spec/render_queries.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/keyboard.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace kuv::gtk {
namespace {

using PressedKeys = std::vector<std::pair<guint, Key>>;

// The key being filtered by the input method: its code and whether it
// repeats, while the filter runs.
struct ImeFilterSlot {
    guint keycode = 0;
    // Has a value only while the filter runs. on_commit uses that to tell text typed by the
    // current key from text that arrives on its own.
    std::optional<bool> repeat;
};

// GTK sends a held key as further presses without marking them, so a press whose code is already
// listed counts as a repeat.
bool is_pressed(const PressedKeys& pressed, guint keycode) {
    return std::ranges::any_of(pressed, [&](const auto& entry) { return entry.first == keycode; });
}

void deliver_key(std::uint64_t node_key, const KeyEvent& key) {
    // The cast requires the phases of KeyEvent and ev::KeyPhase to have the same numeric values.
    deliver_event(node_key,
                  ev::KeyInput{key.text, key_code(key.key), static_cast<ev::KeyPhase>(key.phase), key.modifiers});
}

void emit_key(PressedKeys& pressed, std::uint64_t node_key, guint keycode, const KeyEvent& key, bool repeat) {
    if (repeat) {
        deliver_key(node_key, key.with_phase(KeyEvent::repeated));
        return;
    }
    // An input method may commit more than once during one key press. The code is then listed
    // once, with the first key, so the release goes out once.
    if (!is_pressed(pressed, keycode)) pressed.emplace_back(keycode, key.key);
    deliver_key(node_key, key);
}

// A code that is not listed is ignored: its press was never delivered, or the list was cleared
// when the focus left. If Shift+A is pressed and Shift is let go first, the release still names
// the key stored at the press. The key is copied out because erasing the entry invalidates it.
void emit_key_release(PressedKeys& pressed, std::uint64_t node_key, guint keycode, GdkModifierType state) {
    const auto found = std::ranges::find_if(pressed, [&](const auto& entry) { return entry.first == keycode; });
    if (found == pressed.end()) return;
    const Key key = found->second;
    pressed.erase(found);
    deliver_key(node_key, KeyEvent{std::nullopt, key, KeyEvent::released, modifier_bits(state)});
}

// The key event of text the input method committed.
KeyEvent committed_key(const std::string& text) {
    const auto first = utf8::decode(text, 0);
    // For "é" as one code point the decoded length 2 equals the text size 2, so the key is that
    // character. For "ab" the length 1 differs from 2, and the key is 0: text without a key.
    const bool one_character = first && first->length == text.size();
    return KeyEvent{text, Key::character(one_character ? first->code_point : 0), KeyEvent::pressed, 0};
}

struct KeyboardState {
    std::uint64_t node_key = 0;
    GtkIMContext* input_method = nullptr;  // owned by the widget's data
    PressedKeys pressed;
    ImeFilterSlot filtering;
};

// A text receiver gets whatever key_name yields. A receiver of keys gets only arrows and
// unmodified digits, always without text.
std::optional<KeyEvent> key_for_receiver(guint keyval, GdkModifierType state, KeyReceiver receiver) {
    if (receiver == KeyReceiver::Text) return key_name(keyval, state);
    const auto name = key_name_without_text(keyval, state);
    if (!name) return std::nullopt;
    return KeyEvent{std::nullopt, *Key::parse(*name), KeyEvent::pressed, modifier_bits(state)};
}

gboolean on_key_pressed(KeyboardState& keyboard, GtkEventControllerKey* controller, guint keyval, guint keycode,
                        GdkModifierType state) {
    GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
    const KeyReceiver receiver = key_receiver(keyboard.node_key);
    // Key events bubble up from a focused descendant too, so the widget must have the focus
    // itself. Returning FALSE lets the event travel on.
    if (!widget || !gtk_widget_has_focus(widget) || receiver == KeyReceiver::None) return FALSE;
    // Read before the filter runs, because a commit during filtering can add this code to the list
    // and make a first press look like a repeat.
    const bool repeat = is_pressed(keyboard.pressed, keycode);
    if (receiver == KeyReceiver::Text) {
        if (GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller))) {
            // The commit signal can fire inside the filter call, so the slot is filled before it
            // and emptied straight after it.
            keyboard.filtering = {keycode, repeat};
            const bool consumed = gtk_im_context_filter_keypress(keyboard.input_method, event);
            keyboard.filtering.repeat.reset();
            // The input method has either committed the text through on_commit or is still
            // composing. Going on would deliver the key a second time.
            if (consumed) return TRUE;
        }
    }
    const auto key = key_for_receiver(keyval, state, receiver);
    if (!key) return FALSE;
    emit_key(keyboard.pressed, keyboard.node_key, keycode, *key, repeat);
    return TRUE;
}

void on_commit(KeyboardState& keyboard, const char* committed) {
    const std::string text = committed ? committed : "";
    if (text.empty() || key_receiver(keyboard.node_key) != KeyReceiver::Text) return;
    const KeyEvent key = committed_key(text);
    // Only a single character committed while a key is being filtered is tied to that key and gets
    // repeats and a release. Longer text, or text from a candidate window, is delivered as a lone
    // press.
    if (keyboard.filtering.repeat && key.key.value() != 0) {
        emit_key(keyboard.pressed, keyboard.node_key, keyboard.filtering.keycode, key, *keyboard.filtering.repeat);
        return;
    }
    deliver_key(keyboard.node_key, key);
}

void on_focus_changed(KeyboardState& keyboard, GtkWidget* widget) {
    if (gtk_widget_has_focus(widget)) {
        if (key_receiver(keyboard.node_key) == KeyReceiver::Text) gtk_im_context_focus_in(keyboard.input_method);
        return;
    }
    // Leaving drops any unfinished composition and forgets the held keys. Their releases are not
    // delivered later, and the next press of the same key counts as new. This runs for each kind
    // of receiver, as the kind may have changed since the focus came in.
    gtk_im_context_reset(keyboard.input_method);
    gtk_im_context_focus_out(keyboard.input_method);
    keyboard.pressed.clear();
}

} // namespace

// Looked up again at each key and commit rather than stored, so a change in the sets counts from
// the next one.
KeyReceiver key_receiver(std::uint64_t node_key) {
    if (spec_sets_contain_both(node_key)) return KeyReceiver::Text;
    return spec_set_contains(node_key) ? KeyReceiver::Keys : KeyReceiver::None;
}

void attach_text_input(GtkWidget* widget, std::uint64_t node_key) {
    // The stored input method doubles as the mark that the widget is wired, so a second call adds
    // nothing.
    if (g_object_get_data(G_OBJECT(widget), "kuv-input-method")) return;
    // Shared by the handlers below. Its pointer to the input method is not counted: the commit
    // handler on the input method holds this state, and a counted reference back would keep both
    // alive for good.
    auto keyboard = std::make_shared<KeyboardState>();
    keyboard->node_key = node_key;
    keyboard->input_method = gtk_im_multicontext_new();
    gtk_im_context_set_client_widget(keyboard->input_method, widget);
    g_object_set_data_full(G_OBJECT(widget), "kuv-input-method", keyboard->input_method, g_object_unref);

    connect<void(GObject*, GParamSpec*)>(widget, "notify::has-focus", [keyboard](GObject* object, GParamSpec*) {
        on_focus_changed(*keyboard, GTK_WIDGET(object));
    });
    connect<void(GtkIMContext*, const char*)>(
        keyboard->input_method, "commit", [keyboard](GtkIMContext*, const char* text) { on_commit(*keyboard, text); });
    GtkEventController* keys = gtk_event_controller_key_new();
    using KeySignal = gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType);
    connect<KeySignal>(keys, "key-pressed", FALSE,
                       [keyboard](GtkEventControllerKey* controller, guint keyval, guint keycode, GdkModifierType state) {
                           return on_key_pressed(*keyboard, controller, keyval, keycode, state);
                       });
    connect<void(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-released", [keyboard](GtkEventControllerKey*, guint, guint keycode, GdkModifierType state) {
            emit_key_release(keyboard->pressed, keyboard->node_key, keycode, state);
        });
    gtk_widget_add_controller(widget, keys);
}

void attach_field_navigation_keys(GtkWidget* field, std::uint64_t node_key) {
    auto pressed = std::make_shared<PressedKeys>();
    GtkEventController* keys = gtk_event_controller_key_new();
    // In the capture phase Escape and the vertical arrows arrive here before the field's own key
    // handling can use them.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    using KeySignal = gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType);
    connect<KeySignal>(keys, "key-pressed", FALSE,
                       [pressed, node_key](GtkEventControllerKey*, guint keyval, guint keycode,
                                           GdkModifierType state) -> gboolean {
                           const char* name = keyval == GDK_KEY_Escape                            ? "Escape"
                                              : keyval == GDK_KEY_Up || keyval == GDK_KEY_KP_Up     ? "ArrowUp"
                                              : keyval == GDK_KEY_Down || keyval == GDK_KEY_KP_Down ? "ArrowDown"
                                                                                                    : nullptr;
                           if (!name) return FALSE;
                           const bool repeat = is_pressed(*pressed, keycode);
                           const auto held = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_ALT_MASK;
                           // A new press with Shift, Control or Alt is left to the field, as is
                           // any when the node takes no keys. Repeats skip this check, so a key
                           // the node already holds stays with it even if Shift is added.
                           if (!repeat && ((state & held) != 0 || key_receiver(node_key) == KeyReceiver::None))
                               return FALSE;
                           emit_key(*pressed, node_key, keycode, KeyEvent{std::nullopt, *Key::parse(name)}, repeat);
                           return TRUE;
                       });
    connect<void(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-released", [pressed, node_key](GtkEventControllerKey*, guint, guint keycode, GdkModifierType state) {
            emit_key_release(*pressed, node_key, keycode, state);
        });
    gtk_widget_add_controller(field, keys);
}

} // namespace kuv::gtk
