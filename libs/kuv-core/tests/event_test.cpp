/*
 * Pins the numbers that identify events and the packed form of node keys. An event's kind byte is
 * the index of its payload in the EventPayload union, so the first two tests compare real events
 * with literal numbers and then with the EventKind names. Later tests follow values through an
 * Event and back out: the three fields of a custom event, and a toolbar value whose own union
 * index serves as a sub-kind. The last two cover how a NodeId turns into 64 bits and back.
 */
#include <kuv/core/event.hpp>

#include <gtest/gtest.h>

#include <iterator>
#include <variant>

namespace kuv {
namespace {

// Writes the kinds as plain numbers instead of EventKind names, so a shift made in both the union
// and the enum still fails. The rows are a sample with gaps (1 is followed by 10), but a payload
// inserted early moves every later index and breaks the rows after it.
TEST(Event, KindIsThePositionOfTheVariant) {
    const struct {
        Event event;
        std::uint8_t kind;
    } cases[] = {
        {ev::Clicked{}, 0},
        {ev::TextChanged{"a"}, 1},
        {ev::SelectedMany{}, 10},
        {ev::FocusChanged{true}, 11},
        {ev::Tap{}, 12},
        {ev::Press{}, 17},
        {ev::Swipe{}, 19},
        {ev::PointerKind{}, 20},
        {ev::Scroll{}, 25},
        {ev::Hover{}, 26},
        {ev::ScrollValue{}, 29},
        {ev::Resized{}, 32},
        {ev::DismissRequested{}, 33},
        {ev::SidebarVisibilityChanged{}, 34},
        {ev::KeyInput{}, 35},
        {ev::ContentResized{}, 36},
        {ev::Navigate{}, 37},
        {ev::DialogAnswered{}, 38},
        {ev::ImageDecoded{}, 39},
        {ev::PdfExported{}, 42},
        {Event::custom("kuv:x", "t"), 43},
        {ev::Action{7}, 44},
        {ev::ToolbarItem{}, 45},
        {ev::SearchSubmitted{}, 49},
        {ev::Lifecycle{}, 50},
        {ev::WindowStateChanged{}, 53},
        {ev::RowMoved{}, 54},
        {ev::SwipeAction{}, 58},
        {ev::CoverDismissed{}, 60},
        {ev::ReservedByte61{}, 61},
        {ev::TreeRowExpanded{}, 62},
        {ev::SelectionChanged{}, 64},
    };
    for (const auto& [event, kind] : cases) {
        // The cast makes a failing row print its number; a std::uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(event.code(), kind);
    }
}

// The kind names are written apart from the union's order; a kind added,
// moved or misnumbered in one place but not the other shows here.
TEST(Event, EveryKindNameMatchesItsPayload) {
    const struct {
        Event event;
        EventKind kind;
    } cases[] = {
        {ev::Clicked{}, EventKind::Clicked},
        {ev::TextChanged{}, EventKind::TextChanged},
        {ev::Submitted{}, EventKind::Submitted},
        {ev::SwitchChanged{}, EventKind::SwitchChanged},
        {ev::ValueChanged{}, EventKind::ValueChanged},
        {ev::ValueCommitted{}, EventKind::ValueCommitted},
        {ev::Selected{}, EventKind::Selected},
        {ev::RowActivated{}, EventKind::RowActivated},
        {ev::PresentationChanged{}, EventKind::PresentationChanged},
        {ev::ReservedByte9{}, EventKind::ReservedByte9},
        {ev::SelectedMany{}, EventKind::SelectedMany},
        {ev::FocusChanged{}, EventKind::FocusChanged},
        {ev::Tap{}, EventKind::Tap},
        {ev::LinkActivated{}, EventKind::LinkActivated},
        {ev::TextSelectionChanged{}, EventKind::TextSelectionChanged},
        {ev::LongPress{}, EventKind::LongPress},
        {ev::DoubleTap{}, EventKind::DoubleTap},
        {ev::Press{}, EventKind::Press},
        {ev::Pointer{}, EventKind::Pointer},
        {ev::Swipe{}, EventKind::Swipe},
        {ev::PointerKind{}, EventKind::PointerKind},
        {ev::ContextMenuRequested{}, EventKind::ContextMenuRequested},
        {ev::Pan{}, EventKind::Pan},
        {ev::Pinch{}, EventKind::Pinch},
        {ev::Rotate{}, EventKind::Rotate},
        {ev::Scroll{}, EventKind::Scroll},
        {ev::Hover{}, EventKind::Hover},
        {ev::ScrollOffsetChanged{}, EventKind::ScrollOffsetChanged},
        {ev::ScrollingChanged{}, EventKind::ScrollingChanged},
        {ev::ScrollValue{}, EventKind::ScrollValue},
        {ev::VisibleRangeChanged{}, EventKind::VisibleRangeChanged},
        {ev::ListReloaded{}, EventKind::ListReloaded},
        {ev::Resized{}, EventKind::Resized},
        {ev::DismissRequested{}, EventKind::DismissRequested},
        {ev::SidebarVisibilityChanged{}, EventKind::SidebarVisibilityChanged},
        {ev::KeyInput{}, EventKind::KeyInput},
        {ev::ContentResized{}, EventKind::ContentResized},
        {ev::Navigate{}, EventKind::Navigate},
        {ev::DialogAnswered{}, EventKind::DialogAnswered},
        {ev::ImageDecoded{}, EventKind::ImageDecoded},
        {ev::ImageEncoded{}, EventKind::ImageEncoded},
        {ev::ImageRendered{}, EventKind::ImageRendered},
        {ev::PdfExported{}, EventKind::PdfExported},
        {ev::Custom{}, EventKind::Custom},
        {ev::Action{}, EventKind::Action},
        {ev::ToolbarItem{}, EventKind::ToolbarItem},
        {ev::SearchChanged{}, EventKind::SearchChanged},
        {ev::SearchCode{}, EventKind::SearchCode},
        {ev::ReservedWord48{}, EventKind::ReservedWord48},
        {ev::SearchSubmitted{}, EventKind::SearchSubmitted},
        {ev::Lifecycle{}, EventKind::Lifecycle},
        {ev::WindowCloseRequested{}, EventKind::WindowCloseRequested},
        {ev::WindowActiveChanged{}, EventKind::WindowActiveChanged},
        {ev::WindowStateChanged{}, EventKind::WindowStateChanged},
        {ev::RowMoved{}, EventKind::RowMoved},
        {ev::RowRegrouped{}, EventKind::RowRegrouped},
        {ev::RowDeleteRequested{}, EventKind::RowDeleteRequested},
        {ev::ToggleRequested{}, EventKind::ToggleRequested},
        {ev::SwipeAction{}, EventKind::SwipeAction},
        {ev::PopoverClosed{}, EventKind::PopoverClosed},
        {ev::CoverDismissed{}, EventKind::CoverDismissed},
        {ev::ReservedByte61{}, EventKind::ReservedByte61},
        {ev::TreeRowExpanded{}, EventKind::TreeRowExpanded},
        {ev::TreeRowMoved{}, EventKind::TreeRowMoved},
        {ev::SelectionChanged{}, EventKind::SelectionChanged},
    };
    // Ties the row count to the number of union alternatives, so a payload added without a row
    // here stops the build instead of going untested.
    static_assert(std::size(cases) == std::variant_size_v<EventPayload>);
    for (const auto& [event, kind] : cases) {
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(event.kind(), kind);
        EXPECT_TRUE(event.is(kind));
        // With the name checked by kind() and is(), this line adds that the byte from code() is
        // the enum's own value, so either form can stand for the other.
        EXPECT_EQ(event.code(), static_cast<std::uint8_t>(kind));
    }
    // kind_of takes the kind from the payload type alone, with no Event value built.
    EXPECT_EQ(kind_of<ev::KeyInput>, EventKind::KeyInput);
}

TEST(Event, CustomEventsCarryNameTextAndNumber) {
    const Event tab = Event::custom("kuv:tab-close", "notes");
    // An ASSERT, because the next line dereferences what get returns, which needs the Custom
    // payload to be there.
    ASSERT_TRUE(tab.is(EventKind::Custom));
    // The whole payload is compared: leaving out the number gives 0, while the call below passes
    // 2.5 and must get it back unchanged.
    EXPECT_EQ(*tab.get<ev::Custom>(), (ev::Custom{"kuv:tab-close", "notes", 0}));
    EXPECT_EQ(*Event::custom("stepper:value", {}, 2.5).get<ev::Custom>(), (ev::Custom{"stepper:value", "", 2.5}));
}

// The index of a ToolbarValue is its sub-kind, so the alternatives must keep this order. Each
// value is put into a ToolbarItem and read back from the Event, which shows that the wrapping
// keeps the chosen alternative: Selection{3} still has index 3.
TEST(Event, ToolbarValuesStandInTheOrderOfTheirSubKinds) {
    const struct {
        ToolbarValue value;
        std::size_t sub_kind;
    } cases[] = {
        {toolbar_value::Text{"a"}, 0},
        {toolbar_value::Submit{"a"}, 1},
        {toolbar_value::Flag{true}, 2},
        {toolbar_value::Selection{3}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sub_kind);
        EXPECT_EQ(Event(ev::ToolbarItem{7, c.value}).get<ev::ToolbarItem>()->value.index(), c.sub_kind);
    }
}

TEST(NodeId, PacksVersionHighAndIndexLow) {
    // Index 7 with version 3 packs to 3 * 4294967296 + 7 = 12884901895, the decimal number that
    // debug() prints. Unpacking returns the same key because version 3 is already odd.
    const NodeId id{7, 3};
    EXPECT_EQ(id.packed(), (std::uint64_t{3} << 32) | 7);
    EXPECT_EQ(NodeId::unpack(id.packed()), id);
    EXPECT_EQ(id.debug(), "NodeId(12884901895)");
}

TEST(NodeId, UnpackingForcesAnOddVersion) {
    // Unpacking sets the lowest bit of the version: 4 in the high half comes back as 5, while
    // index 9 is untouched. For the same reason a packed 0 unpacks to version 1, so it is not the
    // none key that a default NodeId is.
    EXPECT_EQ(NodeId::unpack((std::uint64_t{4} << 32) | 9), (NodeId{9, 5}));
    EXPECT_TRUE(NodeId{}.is_none());
    EXPECT_FALSE(NodeId::unpack(0).is_none());
}

} // namespace
} // namespace kuv
