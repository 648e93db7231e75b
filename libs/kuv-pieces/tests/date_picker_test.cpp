/*
 * Checks how a date picker clamps dates to a range, passes changes of a bound signal on to its
 * node and writes the user's choices back. Two logs cover the two directions: sent() holds the
 * updates made to the node, writes holds the dates written through the binding. A test mounts a
 * picker, then sets due and drains the effects or injects an event, and compares the logs. Two
 * table tests call clamp_date and reported_date directly.
 */
#include "piece_fixture.hpp"

#include <kuv/pieces/date_picker.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <gmock/gmock.h>

#include <limits>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

// The text must parse, since the result is dereferenced unchecked.
CalendarDate date_of(const char* text) { return *CalendarDate::parse(text); }

class DatePickerTest : public PieceTest {
protected:
    void SetUp() override {
        PieceTest::SetUp();
        due = create_signal(owner, date_of("2024-01-10"));
    }
    DatePicker bound_picker(std::optional<CalendarDate> min = std::nullopt, std::optional<CalendarDate> max = std::nullopt,
                            DatePickerStyle style = DatePickerStyle::Button) {
        return date_picker(counted_binding(due, writes), min, max, style);
    }
    const DatePickerProps& props(NodeId node) { return *headless->node(node)->props.get<DatePickerProps>(); }
    std::vector<CalendarDate> sent() { return updates<CalendarDate>(); }

    Signal<CalendarDate> due{date_of("2000-01-01")};
    std::vector<CalendarDate> writes;
};

TEST_F(DatePickerTest, DatesAreKeptWithinTheRange) {
    const auto low = date_of("2024-01-05");
    const auto high = date_of("2024-01-20");
    struct Case {
        const char* given;
        std::optional<CalendarDate> min, max;
        const char* kept;
    };
    // Bounds given the wrong way round end at the max: with min 2024-01-20 and max 2024-01-05, the
    // 10th is raised to the 20th and then cut to the 5th.
    for (const Case& c : {Case{"2024-01-01", low, high, "2024-01-05"}, Case{"2024-02-01", low, high, "2024-01-20"},
                          Case{"2024-01-10", low, high, "2024-01-10"}, Case{"1999-12-31", std::nullopt, high, "1999-12-31"},
                          Case{"2024-01-10", high, low, "2024-01-05"}, Case{"2024-01-30", high, low, "2024-01-05"}}) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(clamp_date(date_of(c.given), c.min, c.max), date_of(c.kept));
    }
}

TEST_F(DatePickerTest, ShowingADateOutsideTheRangeShowsItKeptButNeverWritesIt) {
    due.set(date_of("2023-12-24"));
    const NodeId node = mount(bound_picker(date_of("2024-01-01"), date_of("2024-12-31"), DatePickerStyle::Calendar));
    EXPECT_EQ(headless->node(node)->kind, "kuv.piece.datepicker");
    // The third prop is the shown date: 2023-12-24 lies before the min, so it becomes 2024-01-01.
    EXPECT_EQ(props(node), (DatePickerProps{date_of("2024-01-01"), date_of("2024-12-31"), date_of("2024-01-01"), DatePickerStyle::Calendar}));
    drain_effects();
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(due.get_untracked(), date_of("2023-12-24"));
    EXPECT_TRUE(sent().empty()) << "the node keeps the date within the range";
}

TEST_F(DatePickerTest, LaterBoundDatesAreShownAsTheyAre) {
    mount(bound_picker(date_of("2024-01-01"), date_of("2024-12-31")));
    due.set(date_of("2025-06-01"));
    drain_effects();
    // Setting the same date again must add no second update. The date lies past the max of
    // 2024-12-31 and is still sent unclamped, unlike the one shown at mount.
    due.set(date_of("2025-06-01"));
    drain_effects();
    EXPECT_THAT(sent(), ElementsAre(date_of("2025-06-01")));
    EXPECT_TRUE(writes.empty());
}

TEST_F(DatePickerTest, AUserChoiceIsWrittenWithinTheRange) {
    const NodeId node = mount(bound_picker(date_of("2024-01-01"), date_of("2024-12-31")));
    HeadlessTree::inject(node, Event::custom("datepicker:value", "2025-03-01"));
    HeadlessTree::inject(node, Event::custom("datepicker:value", "2024-05-17"));
    HeadlessTree::inject(node, ev::TextChanged{"2023-02-02"});
    EXPECT_THAT(writes, ElementsAre(date_of("2024-12-31"), date_of("2024-05-17"), date_of("2024-01-01")));
}

TEST_F(DatePickerTest, ReportedDatesComeFromTextsOrDayCounts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::max();
    const auto last = *CalendarDate::make(std::numeric_limits<std::int32_t>::max(), 12, 31);
    const auto first = *CalendarDate::make(std::numeric_limits<std::int32_t>::min(), 1, 1);
    struct Case {
        const char* what;
        Event event;
        std::optional<CalendarDate> reported;
    };
    // Day counts run from 1970-01-01: the 54 years up to 2024 give 54 * 365 = 19710 days plus 13
    // leap days, hence 19723. Fractions are cut toward zero, so -0.5 is still day 0, where
    // rounding down would give 1969-12-31. A ValueChanged is ignored even though its number would
    // be a valid count.
    const std::vector<Case> cases{
        {"day zero", Event::custom("any name", "", 0), date_of("1970-01-01")},
        {"a day count", Event::custom("datepicker:value", "", 19723), date_of("2024-01-01")},
        {"a fraction dropped", Event::custom("datepicker:value", "", 19723.9), date_of("2024-01-01")},
        {"toward zero", Event::custom("datepicker:value", "", -0.5), date_of("1970-01-01")},
        {"before the epoch", Event::custom("datepicker:value", "", -1), date_of("1969-12-31")},
        {"not a number", Event::custom("datepicker:value", "", nan), date_of("1970-01-01")},
        {"beyond the last year", Event::custom("datepicker:value", "", huge), last},
        {"before the first year", Event::custom("datepicker:value", "", -huge), first},
        {"a text wins over the number", Event::custom("datepicker:value", "2024-02-29", 5), date_of("2024-02-29")},
        {"a one-digit month", Event::custom("datepicker:value", "2024-1-05"), std::nullopt},
        {"no such day", Event::custom("datepicker:value", "2023-02-29"), std::nullopt},
        {"a text change", ev::TextChanged{"2030-07-04"}, date_of("2030-07-04")},
        {"an unparsable text change", ev::TextChanged{"tomorrow"}, std::nullopt},
        {"another kind", ev::ValueChanged{19723}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reported_date(c.event), c.reported);
    }
}

TEST_F(DatePickerTest, UnreadableReportsWriteNothing) {
    const NodeId node = mount(bound_picker());
    HeadlessTree::inject(node, Event::custom("datepicker:value", "2024-1-05"));
    HeadlessTree::inject(node, ev::Selected{3});
    EXPECT_TRUE(writes.empty());
    // A readable report on the same node does get written, so the empty log above comes from
    // rejected reports and not from a missing handler.
    HeadlessTree::inject(node, Event::custom("datepicker:value", "", 0));
    EXPECT_THAT(writes, ElementsAre(date_of("1970-01-01")));
}

TEST_F(DatePickerTest, MountingSubscribesNoEnclosingEffectAndADisposedOwnerStopsEverything) {
    const Owner page = create_child_owner(owner);
    // If mounting read due in a tracked way, the effect around it would depend on the signal, and
    // the set below would run it a second time.
    const NodeId node = mount_in_effect(page, [this] { return bound_picker(); });
    due.set(date_of("2024-03-03"));
    drain_effects();
    EXPECT_EQ(enclosing_runs, 1);
    // Takes the update for 2024-03-03 out of the log, so that the check after disposal sees later
    // updates alone.
    sent();

    dispose_owner(page);
    due.set(date_of("2024-04-04"));
    drain_effects();
    HeadlessTree::inject(node, Event::custom("datepicker:value", "2024-05-05"));
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(writes.empty());
}

} // namespace
} // namespace kuv::testing
