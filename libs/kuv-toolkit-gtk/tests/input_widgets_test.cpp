// The switch, the scale and the entry the input nodes are built as, read
// back from GTK: each starts as its props say, and every text input trait
// reaches the entry.
#include "controls_fixture.hpp"

#include <kuv/base/log.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/reactive/signal.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using kuv::NodeId;
using kuv::gtk::testing::Controls;

// The value and the sensitivity are independent: a switch mounted on but disabled still shows as
// on, it merely cannot be operated.
TEST_F(Controls, ASwitchStartsInTheStateAndSensitivityItWasMountedWith) {
    struct SwitchCase {
        kuv::ToggleProps props;
        bool active;
        bool sensitive;
    };
    for (const SwitchCase& expected : std::vector<SwitchCase>{
             {{.value = true, .enabled = true}, true, true},
             {{.value = true, .enabled = false}, true, false},
             {{.value = false, .enabled = false}, false, false},
         }) {
        SCOPED_TRACE(testing::Message() << "on " << expected.props.value << ", enabled " << expected.props.enabled);
        GtkWidget* toggle = widget_of(node("kuv.toggle", expected.props));
        ASSERT_TRUE(GTK_IS_SWITCH(toggle));
        // A gboolean is an int, so it is compared with FALSE to get a real bool for the comparison
        // with the expected one.
        EXPECT_EQ(gtk_switch_get_active(GTK_SWITCH(toggle)) != FALSE, expected.active);
        EXPECT_EQ(gtk_widget_get_sensitive(toggle) != FALSE, expected.sensitive);
    }
}

// Each scale is built from its props and its GtkAdjustment read back, which holds the range, the
// value and the step together. A range that cannot be used becomes an insensitive 0 to 1 scale at
// 0, whatever value the props asked for.
TEST_F(Controls, AScaleSpansItsPiecesRangeWithItsStep) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct ScaleCase {
        const char* name;
        kuv::SliderProps props;
        double lower, upper, value, step;
        bool sensitive;
    };
    // Without a step, or with a step of 0, the step is the range divided by 1000: -10 to 10 spans
    // 20 and gives 0.02, 0 to 10 gives 0.01. A single point spans 0, yet its step is 1e-9 and not
    // 0, and the scale stays sensitive. The disabled case leaves out its bounds and so also shows
    // the default range, 0 to 1.
    const std::vector<ScaleCase> cases{
        {"a stepped percentage", {.step = 5, .value = 40, .min = 0, .max = 100}, 0, 100, 40, 5, true},
        {"no step: a thousandth of the range", {.step = std::nullopt, .value = -2, .min = -10, .max = 10}, -10, 10, -2, 0.02, true},
        {"a step of 0 is no step", {.step = 0, .value = 3, .min = 0, .max = 10}, 0, 10, 3, 0.01, true},
        {"a single point", {.step = std::nullopt, .value = 4, .min = 4, .max = 4}, 4, 4, 4, 1e-9, true},
        {"disabled", {.step = std::nullopt, .value = 0.5, .enabled = false}, 0, 1, 0.5, 0.001, false},
        {"a NaN bound", {.step = std::nullopt, .value = 5, .min = nan, .max = 10}, 0, 1, 0, 0.001, false},
        {"an infinite bound", {.step = std::nullopt, .value = 5, .min = 0, .max = std::numeric_limits<double>::infinity()}, 0, 1, 0, 0.001,
         false},
        {"bounds out of order", {.step = std::nullopt, .value = 5, .min = 10, .max = 0}, 0, 1, 0, 0.001, false},
    };
    for (const ScaleCase& expected : cases) {
        SCOPED_TRACE(expected.name);
        GtkWidget* slider = widget_of(node("kuv.slider", expected.props));
        ASSERT_TRUE(GTK_IS_SCALE(slider));
        GtkAdjustment* range = gtk_range_get_adjustment(GTK_RANGE(slider));
        EXPECT_EQ(gtk_adjustment_get_lower(range), expected.lower);
        EXPECT_EQ(gtk_adjustment_get_upper(range), expected.upper);
        EXPECT_EQ(gtk_adjustment_get_value(range), expected.value);
        // The step may come from a division, so it is compared within rounding error; the bounds
        // and the value must match exactly.
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_step_increment(range), expected.step);
        EXPECT_EQ(gtk_widget_get_sensitive(slider) != FALSE, expected.sensitive);
        EXPECT_FALSE(gtk_scale_get_draw_value(GTK_SCALE(slider)));
    }
}

TEST_F(Controls, AScaleOverNoRangeIsReportedAndTheProgramCannotEnableIt) {
    // The capture has to exist before the node is made, because the warning is raised while the
    // slider is being built.
    const kuv::log::Capture warnings;
    const NodeId slider = node("kuv.slider", kuv::SliderProps{.step = std::nullopt, .value = 5, .min = 10, .max = 0});
    // Comparing the whole list also proves that the warning appears once. The text quotes the
    // bounds in the order given, 10 before 0.
    EXPECT_EQ(warnings.messages("kuv_core::tree"),
              std::vector<std::string>{"a slider's range [10, 0] is not a range; it shows 0 to 1 and cannot be moved"});
    // Neither update may take effect. The position 0.5 lies inside the 0 to 1 the scale displays,
    // so its being ignored shows that the scale refuses updates, not that the value was out of
    // range.
    send(slider, kuv::SliderUpdate{kuv::slider_update::Enabled{true}});
    send(slider, kuv::SliderUpdate{kuv::slider_update::Position{0.5}});
    EXPECT_FALSE(gtk_widget_get_sensitive(widget_of(slider)));
    EXPECT_EQ(gtk_range_get_value(GTK_RANGE(widget_of(slider))), 0);
}

// The user moves a scale with its own key binding (End), as GTK does for
// the key: the end of a 0..100 range is 100 in the binding, not 1.
TEST_F(Controls, AScaleMovedToItsEndWritesTheEndOfItsPiecesRange) {
    auto volume = kuv::create_signal(owner, 40.0);
    const NodeId slider = mount(kuv::slider(kuv::Binding<double>::of(volume), 0, 100, 5));
    // "move-slider" is the signal GTK's key bindings emit, so this takes the path of a real key
    // press through the range's own handling and needs no window or keyboard focus.
    g_signal_emit_by_name(widget_of(slider), "move-slider", GTK_SCROLL_END);
    // Pending effects are run before the signal is read, so that the check sees the state after
    // the move has been fully worked through.
    kuv::drain_effects();
    EXPECT_EQ(volume.get_untracked(), 100);
    // This step starts from the 100 the first move left behind: 100 - 5 = 95. It would not come
    // out so if the first move had reached only the signal and not the scale.
    g_signal_emit_by_name(widget_of(slider), "move-slider", GTK_SCROLL_STEP_LEFT);
    kuv::drain_effects();
    EXPECT_EQ(volume.get_untracked(), 95) << "one step is the piece's step";
}

// How an entry is set up, read back from GTK: a secure field is a password
// entry, the class assistive technology announces as one.
struct EntrySetup {
    // The defaults describe an ordinary entry with no traits. Each case therefore names only what
    // differs, and a bare EntrySetup{} is what a field must return to once its traits are taken
    // away.
    bool password_entry = false;
    bool visible = true;
    bool editable = true;
    // In GTK a maximum length of 0 means no limit.
    int max_length = 0;
    GtkInputPurpose purpose = GTK_INPUT_PURPOSE_FREE_FORM;
    GtkInputHints hints = GTK_INPUT_HINT_NONE;
    // Comparing all the fields at once means that a trait which disturbs an unrelated setting
    // fails the test too.
    friend bool operator==(const EntrySetup&, const EntrySetup&) = default;
};

// GoogleTest prints both sides of a failed comparison with this operator. It has to stay in the
// namespace of EntrySetup to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const EntrySetup& setup) {
    return out << "{password entry " << setup.password_entry << ", visible " << setup.visible << ", editable " << setup.editable << ", max " << setup.max_length
               << ", purpose " << setup.purpose << ", hints " << setup.hints << "}";
}

EntrySetup setup_of(GtkWidget* entry) {
    // GtkEntry and GtkPasswordEntry are separate classes, but both hand their editing to an inner
    // GtkText. Reading visibility, length, purpose and hints from that delegate works for either,
    // where the gtk_entry functions would reject a password entry.
    GtkText* text = GTK_TEXT(gtk_editable_get_delegate(GTK_EDITABLE(entry)));
    return {GTK_IS_PASSWORD_ENTRY(entry) != FALSE, gtk_text_get_visibility(text) != FALSE,
            gtk_editable_get_editable(GTK_EDITABLE(entry)) != FALSE, gtk_text_get_max_length(text),
            gtk_text_get_input_purpose(text), gtk_text_get_input_hints(text)};
}

// Combining enumerators with | yields an integer, which C++ does not turn back into the enum by
// itself.
constexpr GtkInputHints hints(unsigned bits) { return static_cast<GtkInputHints>(bits); }

TEST_F(Controls, EachTextInputTraitReachesTheEntry) {
    constexpr unsigned plain = GTK_INPUT_HINT_NO_SPELLCHECK | GTK_INPUT_HINT_NO_EMOJI;
    // Hidden text gets the two plain hints and also the private one, which tells input methods
    // that the text should not be stored.
    constexpr unsigned hidden = GTK_INPUT_HINT_PRIVATE | plain;
    using kuv::ContentKind;
    struct TraitCase {
        const char* name;
        kuv::TextInputTraits traits;
        EntrySetup expected;
    };
    // The content kind picks the purpose and the hints; only the secure trait picks the password
    // entry. So ContentKind::Password alone keeps a visible ordinary entry with password hints,
    // while secure with Digits asks for a PIN. A limit of 70000 is cut to 65535, the most GTK
    // accepts. A person's name goes without spell checking but, unlike the other kinds, does not
    // turn emoji off.
    const std::vector<TraitCase> cases{
        {"secure", {.max_length = std::nullopt, .secure = true}, {.password_entry = true, .visible = false, .purpose = GTK_INPUT_PURPOSE_PASSWORD, .hints = hints(hidden)}},
        {"secure digits ask for a PIN",
         {.max_length = std::nullopt, .secure = true, .content_kind = ContentKind::Digits},
         {.password_entry = true, .visible = false, .purpose = GTK_INPUT_PURPOSE_PIN, .hints = hints(hidden)}},
        {"read-only", {.max_length = std::nullopt, .read_only = true}, {.editable = false}},
        {"a limit", {.max_length = 12}, {.max_length = 12}},
        {"a limit past GTK's", {.max_length = 70000}, {.max_length = 65535}},
        {"monospace alone changes nothing", {.max_length = std::nullopt, .monospace = true}, {}},
        {"a name",
         {.max_length = std::nullopt, .content_kind = ContentKind::PersonName},
         {.purpose = GTK_INPUT_PURPOSE_NAME, .hints = hints(GTK_INPUT_HINT_UPPERCASE_WORDS | GTK_INPUT_HINT_NO_SPELLCHECK)}},
        {"an e-mail address",
         {.max_length = std::nullopt, .content_kind = ContentKind::Email},
         {.purpose = GTK_INPUT_PURPOSE_EMAIL, .hints = hints(GTK_INPUT_HINT_LOWERCASE | plain)}},
        {"a URL",
         {.max_length = std::nullopt, .content_kind = ContentKind::Url},
         {.purpose = GTK_INPUT_PURPOSE_URL, .hints = hints(GTK_INPUT_HINT_LOWERCASE | plain)}},
        {"a phone number", {.max_length = std::nullopt, .content_kind = ContentKind::Phone}, {.purpose = GTK_INPUT_PURPOSE_PHONE, .hints = hints(plain)}},
        {"digits", {.max_length = std::nullopt, .content_kind = ContentKind::Digits}, {.purpose = GTK_INPUT_PURPOSE_DIGITS, .hints = hints(plain)}},
        {"a number", {.max_length = std::nullopt, .content_kind = ContentKind::Number}, {.purpose = GTK_INPUT_PURPOSE_NUMBER, .hints = hints(plain)}},
        {"text without checks", {.max_length = std::nullopt, .content_kind = ContentKind::NoChecks}, {.hints = hints(plain)}},
        {"code", {.max_length = std::nullopt, .content_kind = ContentKind::Code}, {.hints = hints(plain)}},
        {"a password shown as typed",
         {.max_length = std::nullopt, .content_kind = ContentKind::Password},
         {.purpose = GTK_INPUT_PURPOSE_PASSWORD, .hints = hints(hidden)}},
        {"a new password",
         {.max_length = std::nullopt, .content_kind = ContentKind::NewPassword},
         {.purpose = GTK_INPUT_PURPOSE_PASSWORD, .hints = hints(hidden)}},
        {"all at once",
         {.max_length = 40, .secure = true, .read_only = true, .content_kind = ContentKind::Password},
         {.password_entry = true, .visible = false, .editable = false, .max_length = 40, .purpose = GTK_INPUT_PURPOSE_PASSWORD,
          .hints = hints(hidden)}},
    };
    for (const TraitCase& expected : cases) {
        SCOPED_TRACE(expected.name);
        // The field is mounted without traits and receives them afterwards, so the secure cases
        // have to swap an entry that already exists for one of another class.
        const NodeId field = node("kuv.text_field", kuv::TextFieldProps{"typed", "", true});
        kuv::with_tree([&](kuv::Tree& tree) { tree.set_secure(field, kuv::AnyValue::make<kuv::TextInputTraits>(expected.traits)); });
        // The widget is looked up again after each change. Turning secure on or off puts a widget
        // of another class in its place, and a pointer kept from before would point at the old
        // one.
        EXPECT_EQ(setup_of(widget_of(field)), expected.expected);
        // Traits sent again replace the earlier ones, each way.
        kuv::with_tree([&](kuv::Tree& tree) { tree.set_secure(field, kuv::AnyValue::make<kuv::TextInputTraits>()); });
        EXPECT_EQ(setup_of(widget_of(field)), EntrySetup{});
    }
}

// Only a widget rebuilt over a tweak is worth a word: traits that reach no
// text field, or are no traits, are dropped as a missing widget is.
TEST_F(Controls, TraitsForSomethingOtherThanATextFieldChangeNothingAndAreNotReported) {
    const kuv::log::Capture warnings;
    const NodeId toggle = node("kuv.toggle", kuv::ToggleProps{});
    const NodeId field = node("kuv.text_field", kuv::TextFieldProps{"typed", "", true});
    // This node is created without a native view, so there is no widget the traits could reach.
    const NodeId bare = kuv::with_tree([&](kuv::Tree& tree) {
        return tree.create_node("kuv.container", {}, std::make_shared<kuv::IntrinsicDelegate>(), {}, kuv::NativeView::Without,
                                kuv::MeasureBoundary::Passes, owner);
    });
    const auto secure = kuv::AnyValue::make<kuv::TextInputTraits>(kuv::TextInputTraits{.max_length = std::nullopt, .secure = true});
    kuv::with_tree([&](kuv::Tree& tree) {
        // Three ways for traits to miss: a widget that is no text field, a node with no widget,
        // and a text field given a bool where traits belong.
        tree.set_secure(toggle, secure);
        tree.set_secure(bare, secure);
        tree.set_secure(field, kuv::AnyValue::make<bool>(true));
    });
    // An empty list means no message of any kind from the tree, from the making of the nodes
    // through the three calls.
    EXPECT_EQ(warnings.messages("kuv_core::tree"), std::vector<std::string>{});
    EXPECT_TRUE(GTK_IS_SWITCH(widget_of(toggle)));
    // The field that was sent a bool keeps the setup of an ordinary entry; the value is not taken
    // as a request to be secure.
    EXPECT_EQ(setup_of(widget_of(field)), EntrySetup{});
}

} // namespace
