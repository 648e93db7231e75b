// The steps through which a conformance test drives the interface: a
// vocabulary of its own, each kind becoming one automation operation (its
// `op`) when the engine runs it, checked by the same rules as a driver's
// request.
//
//   co_await driver->run(test_step::Input{.id = "quick_capture", .text = "Milk"});
#pragma once

#include <kuv/core/present.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kuv {
namespace test_step {

// A point or a vector, in the pixels of the step's element.
struct Point {
    double x = 0;
    double y = 0;
};

// Channels nominally 0 to 1.
struct Colour {
    // Nothing here clamps a channel: a value such as 1.2 is carried as written.
    double red = 0;
    double green = 0;
    double blue = 0;
};

enum class SwipeEdge : std::uint8_t { Trailing, Leading };

// Every kind is an aggregate: a test names the fields it needs, in declared order, and the rest
// take the defaults given here. A step owns its strings and vectors, so steps can be gathered in a
// list and run later without the caller's text staying alive. The op belongs to the type and takes
// no room in the object.
struct Tap {
    static constexpr std::string_view op = "tap";
    std::string id{};
};
struct Input {
    static constexpr std::string_view op = "input";
    std::string id{};
    std::string text{};
};
struct Toggle {
    static constexpr std::string_view op = "toggle";
    std::string id{};
    bool value = false;
};
struct SetValue {
    static constexpr std::string_view op = "set_value";
    std::string id{};
    double value = 0;
};
struct Select {
    static constexpr std::string_view op = "select";
    std::string id{};
    // Unsigned, so a negative literal in braces, as in Select{"tabs", -1}, does not compile. The
    // same holds for the plain index and row fields further down.
    std::uint64_t index = 0;
};
struct Focus {
    static constexpr std::string_view op = "focus";
    std::string id{};
};
struct Submit {
    static constexpr std::string_view op = "submit";
    std::string id{};
};
struct Navigate {
    static constexpr std::string_view op = "navigate";
    std::string route{};
};
struct WaitIdle {
    static constexpr std::string_view op = "wait_idle";
};
// Waited out by the driver; never reaches the interface.
struct Pause {
    static constexpr std::string_view op = "pause";
    double secs = 0;
};
struct Screenshot {
    static constexpr std::string_view op = "screenshot";
    std::string name{};
};
struct AssertText {
    static constexpr std::string_view op = "assert_text";
    std::string id{};
    std::string text{};
};
struct AssertVisible {
    static constexpr std::string_view op = "assert_visible";
    std::string id{};
};
struct AssertMissing {
    static constexpr std::string_view op = "assert_missing";
    std::string id{};
};
struct AssertHidden {
    static constexpr std::string_view op = "assert_hidden";
    std::string id{};
};
struct Hover {
    static constexpr std::string_view op = "hover";
    std::string id{};
    // None is not the same as Point{}, which is the position (0, 0).
    std::optional<Point> at{};
};
// Shares its op with Hover, so only the type tells the two apart; code that went by the op string
// alone would confuse a leave with a hover that has no point. Eight op names serve two kinds each,
// which leaves 51 names for 59 kinds.
struct HoverLeave {
    static constexpr std::string_view op = "hover";
    std::string id{};
};
struct Pan {
    static constexpr std::string_view op = "pan";
    std::string id{};
    Point by{};
};
struct Pinch {
    static constexpr std::string_view op = "pinch";
    std::string id{};
    // The neutral scale is 1 because a scale multiplies; a rotation or a pan has 0 as its neutral
    // value.
    double scale = 1;
};
struct Rotate {
    static constexpr std::string_view op = "rotate";
    std::string id{};
    double rotation = 0;
};
struct Drag {
    static constexpr std::string_view op = "drag";
    std::string id{};
    Point from{};
    Point to{};
};
// Carries a position every time: leaving it out means (0, 0), whereas a plain Tap states no
// position at all.
struct TapAt {
    static constexpr std::string_view op = "tap";
    std::string id{};
    Point at{};
};
struct KeyStroke {
    static constexpr std::string_view op = "key";
    // The optional id comes first, so KeyStroke{"a"} sets the id and leaves the key empty. Name
    // the field instead: KeyStroke{.key = "a"}. KeyPhase has the same order.
    std::optional<std::string> id{};
    std::string key{};
};
struct KeyPhase {
    static constexpr std::string_view op = "key";
    std::optional<std::string> id{};
    std::string key{};
    // Any text compiles here; the type does not limit the phases.
    std::string phase{};
};
struct Press {
    static constexpr std::string_view op = "press";
    std::string id{};
    // Pressing and letting go are two steps on the same id: Press{"ok"}, then Press{"ok", true}.
    bool release = false;
};
struct LongPress {
    static constexpr std::string_view op = "long_press";
    std::string id{};
};
struct DoubleTap {
    static constexpr std::string_view op = "double_tap";
    std::string id{};
};
struct Touches {
    static constexpr std::string_view op = "touches";
    std::string id{};
    // All the points belong to the one phase below, so a gesture of several phases takes one step
    // for each.
    std::vector<Point> points{};
    std::string phase{};
};
struct DragVelocity {
    static constexpr std::string_view op = "drag";
    std::string id{};
    Point from{};
    Point to{};
    // Left out, it is a stated velocity of (0, 0), while a Drag states none.
    Point velocity{};
};
struct Pointer {
    static constexpr std::string_view op = "pointer";
    std::string kind{};
};
struct DropText {
    static constexpr std::string_view op = "drop";
    std::string id{};
    std::string text{};
    std::string phase{};
};
struct DropFiles {
    static constexpr std::string_view op = "drop";
    std::string id{};
    std::vector<std::string> files{};
};
struct AssertAnnounced {
    static constexpr std::string_view op = "assert_announced";
    std::string text{};
};
// Number and flag are separate kinds under one op, so an expected 0 and an expected false stay
// different.
struct AssertNumber {
    static constexpr std::string_view op = "assert_value";
    std::string id{};
    double value = 0;
};
struct AssertFlag {
    static constexpr std::string_view op = "assert_value";
    std::string id{};
    bool value = false;
};
struct AssertFocused {
    static constexpr std::string_view op = "assert_focused";
    std::string id{};
    // AssertFocused{"name"} expects focus; pass false to expect that the element lacks it.
    bool focused = true;
};
struct AssertRoute {
    static constexpr std::string_view op = "assert_route";
    std::string route{};
};
struct A11yAudit {
    static constexpr std::string_view op = "a11y_audit";
    std::optional<std::string> id{};
};
// Each optional keeps "not stated" apart from a real value: checked = false expects an unchecked
// control, while none says nothing about its check state.
struct AssertNative {
    static constexpr std::string_view op = "assert_native";
    std::string id{};
    std::optional<std::string> text{};
    std::optional<double> number{};
    std::optional<bool> checked{};
    std::optional<bool> enabled{};
    std::optional<bool> visible{};
};
struct AssertFrame {
    static constexpr std::string_view op = "assert_frame";
    std::string id{};
    // Size comes before position, so AssertFrame{"box", 100, 40} states a width of 100 and a
    // height of 40, not x and y.
    std::optional<double> width{};
    std::optional<double> height{};
    std::optional<double> x{};
    std::optional<double> y{};
    std::optional<std::string> relative_to{};
    std::optional<double> tolerance{};
};
struct AssertDisplayed {
    static constexpr std::string_view op = "assert_displayed";
    std::string id{};
    std::optional<double> opacity{};
    // One optional for the whole point: a test states both coordinates or neither, and a
    // coordinate left out of a given point is 0.
    std::optional<Point> offset{};
    std::optional<double> width{};
    std::optional<double> height{};
    std::optional<Colour> background{};
    std::optional<double> tolerance{};
};
struct SamplePixel {
    static constexpr std::string_view op = "sample_pixel";
    std::string id{};
    double x = 0;
    double y = 0;
    // The colour is text here, unlike the Colour channels in AssertDisplayed.
    std::string color{};
};
struct AssertOpenedUrl {
    static constexpr std::string_view op = "assert_opened_url";
    std::string url{};
};
struct Activate {
    static constexpr std::string_view op = "activate";
    std::string id{};
    std::uint64_t index = 0;
};
struct Reorder {
    static constexpr std::string_view op = "reorder";
    std::string id{};
    std::uint64_t from = 0;
    std::uint64_t to = 0;
};
struct DeleteRow {
    static constexpr std::string_view op = "delete_row";
    std::string id{};
    std::uint64_t row = 0;
};
struct SwipeRow {
    static constexpr std::string_view op = "swipe_row";
    std::string id{};
    std::uint64_t row = 0;
    std::uint64_t action = 0;
    // A swipe from the other side has to say so: with row 2 and action 0, SwipeRow{"list", 2, 0}
    // uses the trailing edge.
    SwipeEdge edge = SwipeEdge::Trailing;
};
struct ScrollTo {
    static constexpr std::string_view op = "scroll_to";
    std::string id{};
    std::string edge{}; // empty: just into view
};
struct Expand {
    static constexpr std::string_view op = "expand";
    std::string id{};
    std::string row{};
    // Expands unless told otherwise; Expand{"tree", "a", false} asks for the row to be collapsed.
    bool expanded = true;
};
struct NavBack {
    static constexpr std::string_view op = "nav_back";
};
struct TreeMove {
    static constexpr std::string_view op = "tree_move";
    std::string id{};
    std::string row{};
    // An empty string still counts as a given parent, so leave the field out to mean the top
    // level.
    std::optional<std::string> parent{}; // none: top level
    std::optional<std::uint64_t> index{};
};
struct ContextMenu {
    static constexpr std::string_view op = "context_menu";
    std::string id{};
    std::string item{};
};
struct Menu {
    static constexpr std::string_view op = "menu";
    std::string id{};
};
struct Toolbar {
    static constexpr std::string_view op = "toolbar";
    std::string item{};
};
struct ToolbarSet {
    static constexpr std::string_view op = "toolbar";
    std::string item{};
    // Defaults to off, so ToolbarSet{"bold"} asks for the off state; the kind with no state is
    // Toolbar.
    bool on = false;
};
struct SetDialogMode {
    static constexpr std::string_view op = "dialog_mode";
    DialogMode mode = DialogMode::Scripted;
};
struct AssertPresented {
    static constexpr std::string_view op = "assert_presented";
    // None and an empty title are different expectations.
    std::optional<std::string> title{};
};
struct Respond {
    static constexpr std::string_view op = "respond";
    // Respond{0} names button 0, while Respond{} dismisses, so zero cannot stand for "no button".
    std::optional<std::uint64_t> button{}; // none: dismiss
};
struct RespondText {
    static constexpr std::string_view op = "respond";
    std::string text{};
};

} // namespace test_step

// The kinds in their declared order.
using TestStep = std::variant<
    test_step::Tap, test_step::Input, test_step::Toggle, test_step::SetValue, test_step::Select, test_step::Focus,
    test_step::Submit, test_step::Navigate, test_step::WaitIdle, test_step::Pause, test_step::Screenshot,
    test_step::AssertText, test_step::AssertVisible, test_step::AssertMissing, test_step::AssertHidden,
    test_step::Hover, test_step::HoverLeave, test_step::Pan, test_step::Pinch, test_step::Rotate, test_step::Drag,
    test_step::TapAt, test_step::KeyStroke, test_step::KeyPhase, test_step::Press, test_step::LongPress,
    test_step::DoubleTap, test_step::Touches, test_step::DragVelocity, test_step::Pointer, test_step::DropText,
    test_step::DropFiles, test_step::AssertAnnounced, test_step::AssertNumber, test_step::AssertFlag,
    test_step::AssertFocused, test_step::AssertRoute, test_step::A11yAudit, test_step::AssertNative,
    test_step::AssertFrame, test_step::AssertDisplayed, test_step::SamplePixel, test_step::AssertOpenedUrl,
    test_step::Activate, test_step::Reorder, test_step::DeleteRow, test_step::SwipeRow, test_step::ScrollTo,
    test_step::Expand, test_step::NavBack, test_step::TreeMove, test_step::ContextMenu, test_step::Menu,
    test_step::Toolbar, test_step::ToolbarSet, test_step::SetDialogMode, test_step::AssertPresented,
    test_step::Respond, test_step::RespondText>;

// Fails the build when a kind is added to or removed from the list without this count being
// changed too. The order matters as well: index() runs from 0 for Tap to 58 for RespondText, an
// insertion shifts the later ones, and a default-constructed TestStep is a Tap with an empty id.
static_assert(std::variant_size_v<TestStep> == 59);

} // namespace kuv
