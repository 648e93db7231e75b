#include <kuv/core/event.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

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
        {ev::Kind29{}, 29},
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
        {ev::Kind61{}, 61},
        {ev::TreeRowExpanded{}, 62},
        {ev::SelectionChanged{}, 64},
    };
    for (const auto& [event, kind] : cases) {
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(event.kind(), kind);
    }
}

TEST(Event, CopiesAreDeepAndEqual) {
    Event original = ev::KeyInput{std::string("a"), 65, 0, 2};
    Event copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(*copy.get<ev::KeyInput>()->text, "a");
    EXPECT_EQ(copy.get<ev::TextChanged>(), nullptr);
}

TEST(NodeId, PacksVersionHighAndIndexLow) {
    const NodeId id{7, 3};
    EXPECT_EQ(id.packed(), (std::uint64_t{3} << 32) | 7);
    EXPECT_EQ(NodeId::unpack(id.packed()), id);
    EXPECT_EQ(id.debug(), "NodeId(12884901895)");
}

TEST(NodeId, UnpackingForcesAnOddVersion) {
    EXPECT_EQ(NodeId::unpack((std::uint64_t{4} << 32) | 9), (NodeId{9, 5}));
    EXPECT_TRUE(NodeId{}.is_none());
    EXPECT_FALSE(NodeId::unpack(0).is_none());
}

} // namespace
} // namespace kuv
