// The one value that travels from the toolkit to the nodes of the UI tree.
//
// An `Event` is a closed union of 65 kinds whose position in the declaration
// is part of the contract between the toolkit, the event pump, the pieces and
// the automation engine: `event.code()` is that position and `event.kind()`
// names it. The toolkit's event and the pieces' dynamic event value are the
// same numbered union, so `Value` names the same type; each kind carries
// every field either side asks for. A value of a window's root (a flag, a
// number, a size or a text) travels as `SwitchChanged`, `ValueChanged`,
// `ContentResized` or `Navigate`.
#pragma once

#include <kuv/core/dialog.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/toolbar_value.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kuv {

// Gesture kinds as the tree numbers them; any other byte names no gesture.
enum class GestureKind : std::uint8_t {
    Tap = 0,
    LongPress = 1,
    DoubleTap = 2,
    Press = 3,
    Touches = 4,
    Pan = 5,
    Hover = 6,
    Pinch = 7,
    Rotate = 8,
    Scroll = 9,
};

// The kind's name as messages give it; "Unknown" for a byte that names none.
constexpr std::string_view gesture_kind_name(GestureKind kind) {
    constexpr std::string_view names[] = {"Tap",   "LongPress", "DoubleTap", "Press",  "Touches",
                                          "Pan",   "Hover",     "Pinch",     "Rotate", "Scroll"};
    const auto index = static_cast<std::size_t>(kind);
    return index < std::size(names) ? names[index] : "Unknown";
}

// The pointing device in use.
enum class PointerDevice : std::uint8_t { Touch = 0, Mouse = 1, Pen = 2 };

namespace ev {

// The codes the toolkit sends in the phase, state and reason bytes. A byte
// outside a list still travels unchanged; readers treat it as their list's
// last entry unless they say otherwise.

// Continuous gestures: pan, pinch, rotate and scroll.
enum class Phase : std::uint8_t { Began = 0, Changed = 1, Ended = 2 };
enum class HoverPhase : std::uint8_t { Entered = 0, Moved = 1, Left = 2 };
enum class TouchPhase : std::uint8_t { Began = 0, Moved = 1, Ended = 3, Cancelled = 4 };
enum class KeyPhase : std::uint8_t { Down = 0, Repeat = 1, Up = 2 };
// Kinetic scrolling of a scroll view.
enum class ScrollingPhase : std::uint8_t { Idle = 0, User = 1, Decelerating = 2 };
// Released also when the press was cancelled.
enum class PressState : std::uint8_t { Released = 0, Pressed = 1 };
// A back request, or the native navigation view already removed its top page.
enum class DismissReason : std::uint8_t { BackRequest = 0, AlreadyPopped = 1 };

#define KUV_EVENT_EQ(T) friend bool operator==(const T&, const T&) = default

struct Point {
    double x = 0, y = 0;
    KUV_EVENT_EQ(Point);
};

struct TouchPoint {
    std::uint64_t id = 0;
    Point position;
    double pressure = 1.0;
    TouchPhase phase = TouchPhase::Began;
    PointerDevice pointer_kind = PointerDevice::Touch;
    KUV_EVENT_EQ(TouchPoint);
};

struct ImageDescription {
    std::uint32_t width = 0, height = 0;
    double scale = 1.0;
    bool alpha = false;
    KUV_EVENT_EQ(ImageDescription);
};

// A failure value of the image and export results: a code or a text.
using Failure = std::variant<std::int64_t, std::string>;

struct Clicked { KUV_EVENT_EQ(Clicked); };                                          // 0
struct TextChanged { std::string text; KUV_EVENT_EQ(TextChanged); };                // 1
struct Submitted { KUV_EVENT_EQ(Submitted); };                                      // 2
struct SwitchChanged { bool on = false; KUV_EVENT_EQ(SwitchChanged); };             // 3
struct ValueChanged { double value = 0; KUV_EVENT_EQ(ValueChanged); };              // 4
struct ValueCommitted { double value = 0; KUV_EVENT_EQ(ValueCommitted); };          // 5
struct Selected { std::int64_t index = -1; KUV_EVENT_EQ(Selected); };               // 6: -1 nothing
struct RowActivated { std::uint64_t position = 0; KUV_EVENT_EQ(RowActivated); };    // 7
// A toolkit that shows a sidebar's modes only in part reports the mode it
// now presents.
struct PresentationChanged { std::uint8_t mode = 0; KUV_EVENT_EQ(PresentationChanged); };  // 8
// Kinds whose role is not settled yet are named for their payload.
struct ReservedByte9 { std::uint8_t value = 0; KUV_EVENT_EQ(ReservedByte9); };      // 9
struct SelectedMany { std::vector<std::uint64_t> positions; KUV_EVENT_EQ(SelectedMany); };  // 10
struct FocusChanged { bool focused = false; KUV_EVENT_EQ(FocusChanged); };          // 11
struct Tap { Point at; KUV_EVENT_EQ(Tap); };                                        // 12
struct LinkActivated { std::string target; KUV_EVENT_EQ(LinkActivated); };          // 13
struct TextSelectionChanged { std::uint64_t start = 0, end = 0; KUV_EVENT_EQ(TextSelectionChanged); };  // 14
struct LongPress { Point at; KUV_EVENT_EQ(LongPress); };                            // 15
struct DoubleTap { Point at; KUV_EVENT_EQ(DoubleTap); };                            // 16
struct Press { Point at; PressState down = PressState::Released; KUV_EVENT_EQ(Press); };  // 17
struct Pointer { std::vector<TouchPoint> touches; KUV_EVENT_EQ(Pointer); };         // 18
struct Swipe { Point velocity; GestureKind gesture = GestureKind::Pan; KUV_EVENT_EQ(Swipe); };  // 19
struct PointerKind { PointerDevice kind = PointerDevice::Mouse; KUV_EVENT_EQ(PointerKind); };  // 20
struct ContextMenuRequested { Point at, origin; KUV_EVENT_EQ(ContextMenuRequested); };  // 21
struct Pan { Point at, translation; Phase phase = Phase::Began; KUV_EVENT_EQ(Pan); };  // 22
struct Pinch { double scale = 1.0; Point centre; Phase phase = Phase::Began; KUV_EVENT_EQ(Pinch); };  // 23
struct Rotate { double angle = 0; Point centre; Phase phase = Phase::Began; KUV_EVENT_EQ(Rotate); };  // 24
struct Scroll { Point delta, second; Phase phase = Phase::Began; KUV_EVENT_EQ(Scroll); };            // 25
struct Hover { Point at; HoverPhase phase = HoverPhase::Entered; KUV_EVENT_EQ(Hover); };         // 26
struct ScrollOffsetChanged { Point offset; KUV_EVENT_EQ(ScrollOffsetChanged); };    // 27
struct ScrollingChanged { ScrollingPhase phase = ScrollingPhase::Idle; KUV_EVENT_EQ(ScrollingChanged); };  // 28
struct ScrollValue { double value = 0; KUV_EVENT_EQ(ScrollValue); };                // 29
struct VisibleRangeChanged {                                                         // 30
    std::uint64_t distance_present = 0;
    double distance_to_end = 0;
    std::uint64_t first = 0, end = 0;
    KUV_EVENT_EQ(VisibleRangeChanged);
};
struct ListReloaded { KUV_EVENT_EQ(ListReloaded); };                                // 31
struct Resized { double width = 0, height = 0; KUV_EVENT_EQ(Resized); };            // 32
struct DismissRequested { DismissReason reason = DismissReason::BackRequest; KUV_EVENT_EQ(DismissRequested); };  // 33
struct KeyInput {                                                                    // 35
    std::optional<std::string> text;
    std::uint64_t code = 0;
    KeyPhase phase = KeyPhase::Down;
    std::uint8_t modifiers = 0;  // 1 Shift, 2 Control, 4 Alt, 8 Primary
    KUV_EVENT_EQ(KeyInput);
};
struct SidebarVisibilityChanged { bool shown = false; KUV_EVENT_EQ(SidebarVisibilityChanged); };  // 34
struct ContentResized { double width = 0, height = 0; KUV_EVENT_EQ(ContentResized); };  // 36: window size
struct Navigate { std::string route; KUV_EVENT_EQ(Navigate); };                     // 37
struct DialogAnswered { std::uint64_t request = 0; DialogResult result; KUV_EVENT_EQ(DialogAnswered); };  // 38
struct ImageDecoded {                                                                // 39
    std::uint64_t request = 0;
    std::uint8_t outcome = 0;
    std::optional<ImageDescription> image;
    KUV_EVENT_EQ(ImageDecoded);
};
struct ImageEncoded {                                                                // 40
    std::uint64_t request = 0;
    std::uint8_t outcome = 0;
    std::optional<std::vector<std::uint8_t>> bytes;
    std::optional<Failure> failure;
    KUV_EVENT_EQ(ImageEncoded);
};
struct ImageRendered {                                                               // 41
    std::uint64_t request = 0;
    std::uint8_t outcome = 0;
    std::optional<ImageDescription> image;
    std::optional<Failure> failure;
    KUV_EVENT_EQ(ImageRendered);
};
struct PdfExported {                                                                 // 42
    std::uint64_t request = 0;
    std::optional<std::vector<std::uint8_t>> bytes;
    std::optional<Failure> failure;
    KUV_EVENT_EQ(PdfExported);
};
struct Custom { std::string name; std::string text; double number = 0; KUV_EVENT_EQ(Custom); };  // 43
struct Action { std::uint64_t id = 0; KUV_EVENT_EQ(Action); };                      // 44
struct ToolbarItem { std::uint64_t item = 0; ToolbarValue value; KUV_EVENT_EQ(ToolbarItem); };  // 45
struct SearchChanged { std::string text; KUV_EVENT_EQ(SearchChanged); };            // 46
struct SearchCode { std::uint64_t value = 0; KUV_EVENT_EQ(SearchCode); };          // 47
struct ReservedWord48 { std::uint64_t value = 0; KUV_EVENT_EQ(ReservedWord48); };  // 48
struct SearchSubmitted { std::string text; KUV_EVENT_EQ(SearchSubmitted); };        // 49
struct Lifecycle { std::uint8_t phase = 0; KUV_EVENT_EQ(Lifecycle); };              // 50
struct WindowCloseRequested { KUV_EVENT_EQ(WindowCloseRequested); };                // 51
struct WindowActiveChanged { bool active = false; KUV_EVENT_EQ(WindowActiveChanged); };  // 52
struct WindowStateChanged { std::uint8_t state = 0; KUV_EVENT_EQ(WindowStateChanged); };  // 53
struct RowMoved { std::uint64_t from = 0, to = 0; KUV_EVENT_EQ(RowMoved); };        // 54
struct RowRegrouped { std::uint64_t a = 0, b = 0, c = 0, d = 0; KUV_EVENT_EQ(RowRegrouped); };  // 55
struct RowDeleteRequested { std::uint64_t position = 0; KUV_EVENT_EQ(RowDeleteRequested); };  // 56
struct ToggleRequested { KUV_EVENT_EQ(ToggleRequested); };                          // 57
struct SwipeAction {                                                                 // 58
    std::uint64_t position = 0, action = 0;
    std::uint8_t edge = 0;
    KUV_EVENT_EQ(SwipeAction);
};
struct PopoverClosed { KUV_EVENT_EQ(PopoverClosed); };                              // 59
struct CoverDismissed { KUV_EVENT_EQ(CoverDismissed); };                            // 60
struct ReservedByte61 { std::uint8_t value = 0; KUV_EVENT_EQ(ReservedByte61); };    // 61
struct TreeRowExpanded { std::uint64_t row = 0; bool expanded = false; KUV_EVENT_EQ(TreeRowExpanded); };  // 62
struct TreeRowMoved {                                                                // 63
    std::optional<std::uint64_t> new_parent;
    std::uint64_t position = 0, extra = 0, row = 0;
    KUV_EVENT_EQ(TreeRowMoved);
};
struct SelectionChanged { std::vector<std::uint64_t> keys; KUV_EVENT_EQ(SelectionChanged); };  // 64

#undef KUV_EVENT_EQ

} // namespace ev

using EventPayload = std::variant<
    ev::Clicked, ev::TextChanged, ev::Submitted, ev::SwitchChanged, ev::ValueChanged, ev::ValueCommitted,
    ev::Selected, ev::RowActivated, ev::PresentationChanged, ev::ReservedByte9, ev::SelectedMany, ev::FocusChanged, ev::Tap,
    ev::LinkActivated, ev::TextSelectionChanged, ev::LongPress, ev::DoubleTap, ev::Press, ev::Pointer, ev::Swipe,
    ev::PointerKind, ev::ContextMenuRequested, ev::Pan, ev::Pinch, ev::Rotate, ev::Scroll, ev::Hover,
    ev::ScrollOffsetChanged, ev::ScrollingChanged, ev::ScrollValue, ev::VisibleRangeChanged, ev::ListReloaded,
    ev::Resized, ev::DismissRequested, ev::SidebarVisibilityChanged, ev::KeyInput, ev::ContentResized,
    ev::Navigate, ev::DialogAnswered, ev::ImageDecoded, ev::ImageEncoded, ev::ImageRendered, ev::PdfExported,
    ev::Custom, ev::Action, ev::ToolbarItem, ev::SearchChanged, ev::SearchCode, ev::ReservedWord48, ev::SearchSubmitted,
    ev::Lifecycle, ev::WindowCloseRequested, ev::WindowActiveChanged, ev::WindowStateChanged, ev::RowMoved,
    ev::RowRegrouped, ev::RowDeleteRequested, ev::ToggleRequested, ev::SwipeAction, ev::PopoverClosed,
    ev::CoverDismissed, ev::ReservedByte61, ev::TreeRowExpanded, ev::TreeRowMoved, ev::SelectionChanged>;

static_assert(std::variant_size_v<EventPayload> == 65, "the event union has exactly 65 kinds");

// Every kind by name; the value is its position in `EventPayload`.
enum class EventKind : std::uint8_t {
    Clicked = 0,
    TextChanged = 1,
    Submitted = 2,
    SwitchChanged = 3,
    ValueChanged = 4,
    ValueCommitted = 5,
    Selected = 6,
    RowActivated = 7,
    PresentationChanged = 8,
    ReservedByte9 = 9,
    SelectedMany = 10,
    FocusChanged = 11,
    Tap = 12,
    LinkActivated = 13,
    TextSelectionChanged = 14,
    LongPress = 15,
    DoubleTap = 16,
    Press = 17,
    Pointer = 18,
    Swipe = 19,
    PointerKind = 20,
    ContextMenuRequested = 21,
    Pan = 22,
    Pinch = 23,
    Rotate = 24,
    Scroll = 25,
    Hover = 26,
    ScrollOffsetChanged = 27,
    ScrollingChanged = 28,
    ScrollValue = 29,
    VisibleRangeChanged = 30,
    ListReloaded = 31,
    Resized = 32,
    DismissRequested = 33,
    SidebarVisibilityChanged = 34,
    KeyInput = 35,
    ContentResized = 36,
    Navigate = 37,
    DialogAnswered = 38,
    ImageDecoded = 39,
    ImageEncoded = 40,
    ImageRendered = 41,
    PdfExported = 42,
    Custom = 43,
    Action = 44,
    ToolbarItem = 45,
    SearchChanged = 46,
    SearchCode = 47,
    ReservedWord48 = 48,
    SearchSubmitted = 49,
    Lifecycle = 50,
    WindowCloseRequested = 51,
    WindowActiveChanged = 52,
    WindowStateChanged = 53,
    RowMoved = 54,
    RowRegrouped = 55,
    RowDeleteRequested = 56,
    ToggleRequested = 57,
    SwipeAction = 58,
    PopoverClosed = 59,
    CoverDismissed = 60,
    ReservedByte61 = 61,
    TreeRowExpanded = 62,
    TreeRowMoved = 63,
    SelectionChanged = 64,
};

// The kind of a payload type.
template <class Payload>
constexpr EventKind kind_of = [] {
    return []<std::size_t... Index>(std::index_sequence<Index...>) {
        std::uint8_t found = 0;
        ((std::is_same_v<Payload, std::variant_alternative_t<Index, EventPayload>> ? (found = Index, true) : false) ||
         ...);
        return static_cast<EventKind>(found);
    }(std::make_index_sequence<std::variant_size_v<EventPayload>>{});
}();

class Event final {
public:
    Event() = default;
    template <class T>
        requires std::is_constructible_v<EventPayload, T&&> && (!std::is_same_v<std::decay_t<T>, Event>)
    Event(T&& payload) : m_payload(std::forward<T>(payload)) {}  // NOLINT: events are built from their kinds

    EventKind kind() const noexcept { return static_cast<EventKind>(m_payload.index()); }
    // The kind's code: its position in the declaration.
    std::uint8_t code() const noexcept { return static_cast<std::uint8_t>(m_payload.index()); }
    bool is(EventKind kind) const noexcept { return this->kind() == kind; }

    template <class T>
    const T* get() const noexcept { return std::get_if<T>(&m_payload); }
    const EventPayload& payload() const noexcept { return m_payload; }

    // A named custom event carrying a text payload.
    static Event custom(std::string name, std::string text = {}, double number = 0) {
        return ev::Custom{std::move(name), std::move(text), number};
    }

    friend bool operator==(const Event&, const Event&) = default;

private:
    EventPayload m_payload;
};

using Value = Event;

// A queued UI event: its target node (none: addressed to the application)
// and the event. The target is an optional key rather than a packed word with
// all ones for none; `NodeId::packed` serves where a key travels as one word.
struct UiEvent {
    std::optional<NodeId> target;
    Event event;
};

} // namespace kuv
