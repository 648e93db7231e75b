// Pointer, key and gesture steps: the events each posts to its element.
#include "steps_fixture.hpp"

#include <kuv/spec/key.hpp>
#include <kuv/spec/render_queries.hpp>

namespace kuv::script::testing {
namespace {

using Events = std::vector<Event>;

class PointerSteps : public StepsTest {};

// Each tap posts Clicked and then Tap. The point is in the element's own coordinates: for a frame
// at (10, 10) of 200 by 40 the centre is (100, 20), not (110, 30) as in the window.
TEST_F(PointerSteps, TapPostsActivateAndTapPairsAtThePoint) {
    const auto node = mount("corvane_mission", {10, 10, 200, 40});
    struct Case {
        std::string_view step;
        Events events;
    };
    // A repeat of 0 still taps once, and a repeat of 3 posts three whole pairs, not three clicks
    // followed by three taps. Modifiers leave the events themselves unchanged; handlers read them
    // separately.
    const Case cases[] = {
        {R"({"op":"tap","id":"corvane_mission"})", {ev::Clicked{}, ev::Tap{{100, 20}}}},
        {R"({"op":"tap","id":"corvane_mission","repeat":0})", {ev::Clicked{}, ev::Tap{{100, 20}}}},
        {R"({"op":"tap","id":"corvane_mission","repeat":3,"at":[5,6]})",
         {ev::Clicked{}, ev::Tap{{5, 6}}, ev::Clicked{}, ev::Tap{{5, 6}}, ev::Clicked{}, ev::Tap{{5, 6}}}},
        {R"({"op":"tap","id":"corvane_mission","if_present":true,"modifiers":["Cmd","SHIFT"]})",
         {ev::Clicked{}, ev::Tap{{100, 20}}}},
    };
    for (const auto& [step, events] : cases) {
        SCOPED_TRACE(std::string(step));
        // posted_to reads what has gathered since the last clear, so without this each case would
        // also see the events of those before it.
        posted.clear();
        const Response answer = run(step);
        ASSERT_TRUE(answer.ok) << answer.error_text.value_or("");
        EXPECT_EQ(posted_to(node), events);
        // One entry per step, however often it repeats. The assertion stops the test here, so that
        // index 0 is not read from an empty list.
        ASSERT_EQ(answer.id_evidence.size(), 1u);
        EXPECT_EQ(answer.id_evidence[0].family, "corvane_mission");
        EXPECT_EQ(answer.id_evidence[0].use_class, IdEvidenceClass::interaction);
    }
}

// The handlers of a tap's events read the modifiers it names; once it has
// answered, none are held.
TEST_F(PointerSteps, TapHoldsItsModifiersForItsEventsOnly) {
    const auto node = mount("corvane_mission", {10, 10, 200, 40});
    std::vector<std::uint8_t> held;
    with_tree([&](Tree& tree) {
        // The handler keeps a reference to `held`, a local of this test, so it must not run once
        // the test body has returned.
        tree.set_event_handler(node, std::make_shared<const EventHandler>([&](const Event& event) {
            // Clicked reaches the handler as well, but only Tap is recorded, so a repeat of 2
            // gives two entries and not four.
            if (event.get<ev::Tap>()) held.push_back(held_modifiers());
        }));
    });
    using K = KeyEvent;
    // "Cmd" sets both control and primary, and names are matched without regard to case. In the
    // table below "option" gives alt, while the unknown "hyper" is passed over without failing the
    // step.
    const std::uint8_t cmd_shift = K::control | K::primary | K::shift;
    const struct {
        std::string_view step;
        std::vector<std::uint8_t> held;
    } cases[] = {
        {R"({"op":"tap","id":"corvane_mission","modifiers":["Cmd","SHIFT"],"repeat":2})", {cmd_shift, cmd_shift}},
        {R"({"op":"tap","id":"corvane_mission","modifiers":["option","hyper"]})", {K::alt}},
        {R"({"op":"tap","id":"corvane_mission"})", {0}},
    };
    for (const auto& [step, expected] : cases) {
        SCOPED_TRACE(std::string(step));
        held.clear();
        ASSERT_TRUE(run(step).ok);
        EXPECT_EQ(held, expected);
        // Modifiers left held would leak into later steps, such as the last case, which expects 0.
        EXPECT_EQ(held_modifiers(), 0);
    }
}

// Each stage removes the cause of the one before, so each message can have only one reason: no
// element, then no height, then disabled. All three are retryable, since the interface may still
// be on its way there.
TEST_F(PointerSteps, TapWaitsForAVisibleEnabledElementAndPostsNothingMeanwhile) {
    expect_failure(run(R"({"op":"tap","id":"corvane_mission"})"), "no element \"corvane_mission\"", true);

    // A height of 0 is enough to count as not visible, even with a width of 200.
    const auto node = mount("corvane_mission", {0, 0, 200, 0});
    expect_failure(run(R"({"op":"tap","id":"corvane_mission"})"), "\"corvane_mission\" has no visible frame", true);

    headless->set_frame(node, {0, 0, 200, 40});
    // Disabling the root is enough: the element takes on the disabled state of its ancestor.
    tree::set_enabled(root, false);
    expect_failure(run(R"({"op":"tap","id":"corvane_mission"})"), "\"corvane_mission\" is disabled", true);
    EXPECT_TRUE(posted_to(node).empty());

    tree::set_enabled(root, true);
    EXPECT_TRUE(run(R"({"op":"tap","id":"corvane_mission"})").ok);
}

// The element may be missing, and then the step is a success that leaves no trace: no event, and
// no evidence that the id was used in an interaction.
TEST_F(PointerSteps, TapIfPresentOnAnAbsentElementSucceedsWithoutActingOrEvidence) {
    const Response answer = run(R"({"op":"tap","id":"corvane_mission","if_present":true})");
    EXPECT_TRUE(answer.ok);
    EXPECT_TRUE(answer.id_evidence.empty());
    EXPECT_TRUE(posted.empty());
}

// Supplies a focused text field, the target of key steps that name no id.
class KeySteps : public StepsTest {
protected:
    void SetUp() override {
        StepsTest::SetUp();
        field = mount("title", {0, 0, 200, 40}, "kuv.text_field");
        spec_mark_key_input(field.packed());
        // This mark is what lets typed text reach the field. An element without it gets the key
        // but no text, as the "save" button shows further down.
        spec_mark_text_input(field.packed());
        // Without the focus, a key step that names no id has nowhere to go and is refused.
        note_focus_state(field, true);
    }
    NodeId field;
};

ev::KeyInput key_input(std::optional<std::string> text, Key key, ev::KeyPhase phase = ev::KeyPhase::Down,
                       std::uint8_t modifiers = 0) {
    // The kind fills the upper 32 bits and the value the lower 32. The kind is widened before the
    // shift, so that its bits are not lost.
    return {std::move(text), (std::uint64_t(key.kind()) << 32) | key.value(), phase, modifiers};
}

TEST_F(KeySteps, TypedTextNamedKeysAndShortcuts) {
    struct Case {
        std::string_view step;
        ev::KeyInput event;
    };
    // One character becomes a character key; several become an unidentified key built from the
    // first, with the whole string as text. Named keys and function keys carry no text. Control
    // drops the text, making the key a shortcut, while shift keeps it. "ctrl" sets primary and
    // control, but "Control" sets control alone. A repeat types its text again; a release has
    // none.
    const Case cases[] = {
        {R"({"op":"key","key":"a"})", key_input("a", Key::character(U'a'))},
        {R"({"op":"key","key":"a","id":"title"})", key_input("a", Key::character(U'a'))},
        {R"({"op":"key","key":"ab"})", key_input("ab", Key::unidentified(U'a'))},
        {R"({"op":"key","key":"hello","modifiers":["ctrl"]})",
         key_input(std::nullopt, Key::unidentified(U'h'), ev::KeyPhase::Down, KeyEvent::primary | KeyEvent::control)},
        {R"({"op":"key","key":"Enter"})", key_input(std::nullopt, Key::named(Key::Kind::Enter))},
        {R"({"op":"key","key":"F5"})", key_input(std::nullopt, Key::function(5))},
        {R"({"op":"key","key":"a","modifiers":["ctrl"]})",
         key_input(std::nullopt, Key::character(U'a'), ev::KeyPhase::Down, KeyEvent::primary | KeyEvent::control)},
        {R"({"op":"key","key":"a","modifiers":["Control"]})",
         key_input(std::nullopt, Key::character(U'a'), ev::KeyPhase::Down, KeyEvent::control)},
        {R"({"op":"key","key":"A","modifiers":["shift"]})",
         key_input("A", Key::character(U'A'), ev::KeyPhase::Down, KeyEvent::shift)},
        {R"({"op":"key","key":"a","phase":"up"})", key_input(std::nullopt, Key::character(U'a'), ev::KeyPhase::Up)},
        {R"({"op":"key","key":"a","phase":"repeat"})", key_input("a", Key::character(U'a'), ev::KeyPhase::Repeat)},
    };
    for (const auto& [step, event] : cases) {
        SCOPED_TRACE(std::string(step));
        // The comparison is with a list of one, so a second event, such as an automatic release
        // after the press, would fail it.
        EXPECT_EQ(events_of(step, field), Events{event});
    }
}

TEST_F(KeySteps, ANodeWithoutTypedTextGetsTheKeyByName) {
    const auto button = mount("save", {0, 0, 80, 30});
    ASSERT_TRUE(run(R"({"op":"key","key":"a","id":"save"})").ok);
    // The id wins over the focus, which is still on the title field. The key is the same as for
    // the field, but its text is empty.
    EXPECT_EQ(posted_to(button), Events{key_input(std::nullopt, Key::character(U'a'))});
}

TEST_F(KeySteps, RefusalsPostNothing) {
    expect_failure(run(R"({"op":"key","key":"a","phase":"sideways"})"),
                   "unknown key phase \"sideways\" (down, repeat or up)", false);
    expect_failure(run(R"({"op":"key","key":"a","id":"missing"})"), "no element \"missing\"", true);
    // With the focus gone, a valid key has no target. That can be retried, because something may
    // take the focus later; an unknown phase cannot.
    note_focus_state(field, false);
    expect_failure(run(R"({"op":"key","key":"a"})"),
                   "nothing has focus — name an `id`, or `focus:` a piece first", true);
    EXPECT_TRUE(posted.empty());
}

TEST_F(PointerSteps, SinglePointerEventsAtTheCentreOrTheGivenPoint) {
    const auto node = mount("board", {0, 0, 200, 40});
    struct Case {
        std::string_view step;
        Event event;
    };
    // A step without `at` acts at the centre, and without `release` or `leave` it means pressed or
    // entered. Touches number their points from 0 in the order given and share one phase. An empty
    // list of points still posts a Pointer event, with no touches in it.
    const Case cases[] = {
        {R"({"op":"press","id":"board"})", ev::Press{{100, 20}, ev::PressState::Pressed}},
        {R"({"op":"press","id":"board","at":[1,2],"release":true})", ev::Press{{1, 2}, ev::PressState::Released}},
        {R"({"op":"long_press","id":"board"})", ev::LongPress{{100, 20}}},
        {R"({"op":"double_tap","id":"board","at":[3,4]})", ev::DoubleTap{{3, 4}}},
        {R"({"op":"hover","id":"board"})", ev::Hover{{100, 20}, ev::HoverPhase::Entered}},
        {R"({"op":"hover","id":"board","leave":true})", ev::Hover{{100, 20}, ev::HoverPhase::Left}},
        {R"({"op":"touches","id":"board","points":[[1,1],[2,2],[3,3]],"phase":"moved"})",
         ev::Pointer{{{0, {1, 1}, 1.0, ev::TouchPhase::Moved, PointerDevice::Touch},
                      {1, {2, 2}, 1.0, ev::TouchPhase::Moved, PointerDevice::Touch},
                      {2, {3, 3}, 1.0, ev::TouchPhase::Moved, PointerDevice::Touch}}}},
        {R"({"op":"touches","id":"board","points":[]})", ev::Pointer{}},
    };
    for (const auto& [step, event] : cases) {
        SCOPED_TRACE(std::string(step));
        EXPECT_EQ(events_of(step, node), Events{event});
    }
}

TEST_F(PointerSteps, UnknownTextsFailWithoutRetryOrEvents) {
    mount("board");
    struct Case {
        std::string_view step, message;
    };
    // Each message lists the accepted words. These failures are final, since the same text would
    // be refused on each retry.
    const Case cases[] = {
        {R"({"op":"touches","id":"board","points":[[1,1]],"phase":"lifted"})",
         "unknown touch phase \"lifted\" (began, moved, ended or cancelled)"},
        {R"({"op":"pointer","kind":"trackpad"})", "unknown pointer kind \"trackpad\" (touch, mouse or stylus)"},
    };
    for (const auto& [step, message] : cases) {
        SCOPED_TRACE(std::string(step));
        expect_failure(run(step), message, false);
    }
    EXPECT_TRUE(posted.empty());
}

TEST_F(PointerSteps, PointerKindGoesToTheMainWindow) {
    ASSERT_TRUE(run(R"({"op":"pointer","kind":"stylus"})").ok);
    ASSERT_EQ(posted.size(), 1u);
    // The event is addressed to no element, hence the empty node, and "stylus" arrives as the Pen
    // device.
    EXPECT_EQ(posted[0], (Posted{std::nullopt, ev::PointerKind{PointerDevice::Pen}}));
}

// A gesture opens with Began, posts one Changed per step and closes with Ended. A drag's velocity
// adds a Swipe just before Ended, while the gesture is still open.
TEST_F(PointerSteps, GesturesPostBeganChangedAndEnded) {
    const auto node = mount("canvas", {0, 0, 200, 40});
    using ev::Phase;
    struct Case {
        std::string_view step;
        Events events;
    };
    // A drag moves its point and counts the translation from the start: without `steps` it takes
    // four, 25 points each from 0 to 100. A `steps` of 0 is taken as one, so the second drag goes
    // straight to (20, 30) with translation (20 − 10, 30 − 10) = (10, 20). Its Ended repeats the
    // full translation.
    const Case cases[] = {
        {R"({"op":"drag","id":"canvas","from":[0,0],"to":[100,0]})",
         {ev::Pan{{0, 0}, {0, 0}, Phase::Began}, ev::Pan{{25, 0}, {25, 0}, Phase::Changed},
          ev::Pan{{50, 0}, {50, 0}, Phase::Changed}, ev::Pan{{75, 0}, {75, 0}, Phase::Changed},
          ev::Pan{{100, 0}, {100, 0}, Phase::Changed}, ev::Pan{{100, 0}, {100, 0}, Phase::Ended}}},
        {R"({"op":"drag","id":"canvas","from":[10,10],"to":[20,30],"steps":0,"velocity":[5,6]})",
         {ev::Pan{{10, 10}, {0, 0}, Phase::Began}, ev::Pan{{20, 30}, {10, 20}, Phase::Changed},
          ev::Swipe{{5, 6}, GestureKind::Pan}, ev::Pan{{20, 30}, {10, 20}, Phase::Ended}}},
        {R"({"op":"pan","id":"canvas","by":[100,40],"steps":4})",
         {ev::Pan{{100, 20}, {0, 0}, Phase::Began}, ev::Pan{{100, 20}, {25, 10}, Phase::Changed},
          ev::Pan{{100, 20}, {25, 10}, Phase::Changed}, ev::Pan{{100, 20}, {25, 10}, Phase::Changed},
          ev::Pan{{100, 20}, {25, 10}, Phase::Changed}, ev::Pan{{100, 20}, {0, 0}, Phase::Ended}}},
        {R"({"op":"pinch","id":"canvas","scale":2,"steps":2})",
         {ev::Pinch{1.0, {100, 20}, Phase::Began}, ev::Pinch{1.5, {100, 20}, Phase::Changed},
          ev::Pinch{2.0, {100, 20}, Phase::Changed}, ev::Pinch{2.0, {100, 20}, Phase::Ended}}},
        {R"({"op":"rotate","id":"canvas","rotation":90,"steps":1})",
         {ev::Rotate{0, {100, 20}, Phase::Began}, ev::Rotate{90, {100, 20}, Phase::Changed},
          ev::Rotate{90, {100, 20}, Phase::Ended}}},
    };
    // Unlike a drag, a pan stays at the element's centre and reports the movement of each step
    // alone: [100, 40] over four steps is (25, 10) each time, and Ended carries (0, 0). Pinch and
    // rotate report running values, so a scale of 2 in two steps passes 1.5 and Ended repeats 2.
    for (const auto& [step, events] : cases) {
        SCOPED_TRACE(std::string(step));
        EXPECT_EQ(events_of(step, node), events);
    }
}

TEST_F(PointerSteps, ScrollToAsksTheTreeForTheTargetOrAReveal) {
    mount("list");
    // The headless tree has no scroll views: every request is refused, and
    // the step keeps waiting for one that takes it.
    struct Case {
        std::string_view step, message;
        bool retryable;
    };
    // An edge or a y asks the tree for a scroll target; with neither, the step asks it to reveal
    // the element. An unknown edge is refused for good even though a usable y stands beside it.
    const Case cases[] = {
        {R"({"op":"scroll_to","id":"list","edge":"bottom"})",
         R"(scroll_to: "list" does not support this scroll target)", true},
        {R"({"op":"scroll_to","id":"list","y":300})", R"(scroll_to: "list" does not support this scroll target)",
         true},
        {R"({"op":"scroll_to","id":"list"})", R"(scroll_to: "list" has no enclosing scroll)", true},
        {R"({"op":"scroll_to","id":"list","edge":"middle","y":3})",
         R"(scroll_to: unknown edge "middle" (top|bottom|leading|trailing))", false},
        {R"({"op":"scroll_to","id":"gone"})", R"(no element "gone")", true},
    };
    for (const auto& [step, message, retryable] : cases) {
        SCOPED_TRACE(std::string(step));
        expect_failure(run(step), message, retryable);
    }
    const auto& operations = record->operations;
    // Only the first two cases count here: the unknown edge and the missing element were refused
    // before the tree was asked to scroll.
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "scroll_to"), 2);
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "scroll_reveal"), 1);
}

TEST_F(PointerSteps, EveryElementStepWaitsForItsElement) {
    // Each step carries the arguments its op needs, so the missing element is the only reason left
    // for it to fail.
    for (std::string_view step : {
             R"({"op":"press","id":"gone"})",
             R"({"op":"long_press","id":"gone"})",
             R"({"op":"double_tap","id":"gone"})",
             R"({"op":"hover","id":"gone"})",
             R"({"op":"touches","id":"gone","points":[]})",
             R"({"op":"drag","id":"gone","from":[0,0],"to":[1,1]})",
             R"({"op":"pan","id":"gone","by":[1,1]})",
             R"({"op":"pinch","id":"gone","scale":2})",
             R"({"op":"rotate","id":"gone","rotation":2})",
         }) {
        SCOPED_TRACE(std::string(step));
        expect_failure(run(step), "no element \"gone\"", true);
    }
    // Checked once after the loop, as nothing clears the list in between: an event from one of the
    // nine steps would still be there.
    EXPECT_TRUE(posted.empty());
}

}  // namespace
}  // namespace kuv::script::testing
