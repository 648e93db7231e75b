/*
 * Checks calendar dates, the conversion of Unix seconds to a date and time, clock readings and
 * times of day. Where GLib covers the range it serves as the independent reference; elsewhere the
 * expected values are written out in tables. sample_times supplies the instants, glib_local turns
 * each into the reference value, and the LocalDateTime tests compare that with from_unix or
 * utc_from_unix. from_unix depends on the process's time zone, so a ScopedTimeZone has to be
 * constructed before a test expects a particular local time.
 */
#include <kuv/spec/calendar.hpp>

#include <kuv/testing/scoped_env.hpp>

#include <glib.h>
#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <random>
#include <stdexcept>

namespace {

using kuv::CalendarDate;
using kuv::LocalDateTime;
using kuv::TimeOfDay;

// Months 0 and 13 and days 0 and 32 lie just outside the valid ranges, while 27 to 31 straddle the
// possible month ends, so the leap rule is exercised without trying each day. Year 0 is left out
// because GDate does not have one.
TEST(CalendarDate, MakeAgreesWithGDateOnEveryMonthOfYearsOneTo9999) {
    for (std::int32_t year = 1; year <= 9999; ++year) {
        for (std::uint8_t month = 0; month <= 13; ++month) {
            for (const std::uint8_t day : {0, 1, 27, 28, 29, 30, 31, 32}) {
                const bool valid = g_date_valid_dmy(day, static_cast<GDateMonth>(month), static_cast<GDateYear>(year));
                ASSERT_EQ(CalendarDate::make(year, month, day).has_value(), valid)
                    << year << "-" << int(month) << "-" << int(day);
            }
        }
    }
}

// Years up to 0 are beyond GDate, so the answers are written out. The rule carries on below zero
// by divisibility: -4 is a leap year, -100 is a century not divisible by 400, and -400 is
// divisible by it.
TEST(CalendarDate, TheGregorianRuleHoldsForEveryYear) {
    const std::pair<std::int32_t, bool> leap_years[] = {
        {0, true}, {-4, true}, {-100, false}, {-400, true}, {1900, false}, {2000, true}, {2023, false}, {2024, true},
    };
    for (const auto& [year, leap] : leap_years) {
        SCOPED_TRACE(year);
        EXPECT_EQ(kuv::is_leap_year(year), leap);
        EXPECT_EQ(CalendarDate::make(year, 2, 29).has_value(), leap);
    }
    EXPECT_FALSE(CalendarDate::make(2024, 4, 31));
}

TEST(CalendarDate, TextFormRoundTripsOverYearsZeroTo9999) {
    for (std::int32_t year = 0; year <= 9999; ++year) {
        for (std::uint8_t month = 1; month <= 12; ++month) {
            // The last day comes from days_in_month, so make has to accept exactly what that
            // function reports, 29 February included.
            for (const std::uint8_t day : {std::uint8_t{1}, std::uint8_t{15}, kuv::days_in_month(year, month)}) {
                const auto date = CalendarDate::make(year, month, day);
                ASSERT_TRUE(date);
                const std::string text = date->to_string();
                ASSERT_EQ(text.size(), 10u) << text;
                ASSERT_EQ(CalendarDate::parse(text), date) << text;
            }
        }
    }
    // Years are padded with zeros to four columns and a minus sign takes one of them, so -5
    // becomes "-005". A longer year widens the text instead of being cut: 12345 gives eleven
    // characters, which is why the fixed length of ten is asserted for years 0 to 9999 alone.
    EXPECT_EQ(CalendarDate::make(2024, 3, 7)->to_string(), "2024-03-07");
    EXPECT_EQ(CalendarDate::make(12, 1, 5)->to_string(), "0012-01-05");
    EXPECT_EQ(CalendarDate::make(5, 1, 2)->to_string(), "0005-01-02");
    EXPECT_EQ(CalendarDate::make(12345, 6, 7)->to_string(), "12345-06-07");
    EXPECT_EQ(CalendarDate::make(-5, 1, 2)->to_string(), "-005-01-02");
}

TEST(CalendarDate, ParseRefusesEverythingButTheExactForm) {
    // The rows cover wrong widths and separators, signs, stray whitespace, well-formed text naming
    // impossible dates, and look-alikes outside ASCII: full-width digits and a non-breaking
    // hyphen. That hyphen's literal is split in two because a hex escape would otherwise swallow
    // the digits "03" after it.
    const char* refused[] = {
        "2024-3-07",   "24-03-07",    "2024-03-07 ", " 2024-03-07", "2024-03-07-", "+024-03-07", "2024/03/07",
        "2024-03-7",   "20240307",    "",            "2024-03-0x",  "2024--3-07",  "2024-03--7", "-024-03-07",
        "2023-02-29",  "2024-13-01",  "2024-00-10",  "2024-01-00",  "2024-04-31",  "1900-02-29",
        "２０２４-03-07", "2024\xE2\x80\x91" "03-07", "2024-03-07\n",
    };
    for (const char* text : refused) EXPECT_EQ(CalendarDate::parse(text), std::nullopt) << text;
    EXPECT_EQ(CalendarDate::parse("2000-02-29"), CalendarDate::make(2000, 2, 29));
    EXPECT_EQ(CalendarDate::parse("0000-01-01"), CalendarDate::make(0, 1, 1));
}

// In the first two pairs a smaller field falls while a larger one rises, so the comparison must go
// by year, then month, then day.
TEST(CalendarDate, OrdersChronologically) {
    EXPECT_LT(*CalendarDate::make(2023, 12, 31), *CalendarDate::make(2024, 1, 1));
    EXPECT_LT(*CalendarDate::make(2024, 1, 31), *CalendarDate::make(2024, 2, 1));
    EXPECT_LT(*CalendarDate::make(2024, 2, 1), *CalendarDate::make(2024, 2, 2));
}

// The process's time zone, switched for one scope.
class ScopedTimeZone {
public:
    // m_env is initialised before the constructor body runs, so TZ already holds the new zone when
    // tzset makes the C library read it.
    explicit ScopedTimeZone(const char* zone) : m_env{{"TZ", zone}} { tzset(); }
    ~ScopedTimeZone() { tzset(); }

private:
    kuv::testing::ScopedEnv m_env;
};

constexpr std::int64_t year_one = -62'135'596'800;
constexpr std::int64_t end_of_9999 = 253'402'300'799;
// GLib stops applying daylight-saving rules in the year 2999, where the C
// library goes on, and has no year 0, which local time west of UTC reaches
// on the first day of year 1; local times are compared between those.
constexpr std::int64_t year_one_second_day = year_one + 86'400;
constexpr std::int64_t end_of_2998 = 32'472'143'999;

// Expresses the instant t in the given zone using GLib alone, as the reference for LocalDateTime.
// The caller keeps ownership of the zone; both GDateTime objects made here are released before
// returning. GLib returns null for a time it cannot represent, which has to be caught before the
// getters are called.
LocalDateTime glib_local(std::int64_t t, GTimeZone* zone) {
    GDateTime* utc = g_date_time_new_from_unix_utc(t);
    GDateTime* local = g_date_time_to_timezone(utc, zone);
    if (!local) throw std::runtime_error("GLib cannot convert this time");
    const auto date = CalendarDate::make(g_date_time_get_year(local), static_cast<std::uint8_t>(g_date_time_get_month(local)),
                                         static_cast<std::uint8_t>(g_date_time_get_day_of_month(local)));
    LocalDateTime result{*date, static_cast<std::uint8_t>(g_date_time_get_hour(local)),
                         static_cast<std::uint8_t>(g_date_time_get_minute(local)),
                         static_cast<std::uint8_t>(g_date_time_get_second(local))};
    g_date_time_unref(local);
    g_date_time_unref(utc);
    return result;
}

// The fixed instants are added without being checked against first and last, so the caller's range
// must contain them. The 2024 loop steps by 900 * 97 = 87'300 seconds, a day and a quarter hour:
// each sample falls 15 minutes later in the day than the one before, giving 363 samples over the
// year.
std::vector<std::int64_t> sample_times(std::int64_t first, std::int64_t last) {
    // The epoch, a leap day, the 2024 daylight-saving changes in Europe and
    // North America, the 32-bit ends and the ends of the range.
    std::vector<std::int64_t> times{0,
                                    -1,
                                    1,
                                    951'782'400,
                                    1'711'846'800,
                                    1'711'850'399,
                                    1'711'850'400,
                                    1'729'990'800,
                                    1'730'001'600,
                                    2'147'483'647,
                                    2'147'483'648,
                                    -2'147'483'649,
                                    first,
                                    last};
    // Around every quarter hour of 2024, where the daylight-saving changes are.
    for (std::int64_t t = 1'704'067'200; t < 1'735'689'600; t += 900 * 97) times.push_back(t);
    // A constant seed repeats the same draws on each run with the same standard library, so a
    // reported mismatch can be reproduced.
    std::mt19937_64 random(1970);
    std::uniform_int_distribution<std::int64_t> any_time(first, last);
    for (int i = 0; i < 3000; ++i) times.push_back(any_time(random));
    return times;
}

TEST(LocalDateTime, AgreesWithGDateTimeInEveryTimeZone) {
    const auto times = sample_times(year_one_second_day, end_of_2998);
    // The zones include offsets that are not whole hours, such as Kolkata and Chatham, the
    // half-hour daylight-saving shift of Lord Howe, and Kiritimati at 14 hours ahead of UTC.
    for (const char* zone_name : {"UTC", "America/New_York", "Europe/Berlin", "Asia/Kolkata", "America/St_Johns",
                                  "Pacific/Chatham", "Australia/Lord_Howe", "Pacific/Kiritimati"}) {
        SCOPED_TRACE(zone_name);
        ScopedTimeZone tz(zone_name);
        GTimeZone* zone = g_time_zone_new_identifier(zone_name);
        // An identifier GLib cannot load yields null here, rather than a silent fallback to UTC
        // that would compare the wrong zone.
        ASSERT_NE(zone, nullptr);
        for (const auto t : times) {
            ASSERT_EQ(LocalDateTime::from_unix(t), glib_local(t, zone)) << t;
        }
        g_time_zone_unref(zone);
    }
}

TEST(LocalDateTime, UtcArithmeticAgreesWithGDateTime) {
    GTimeZone* utc = g_time_zone_new_utc();
    // UTC has neither daylight saving nor an offset that could reach year 0, so the full span from
    // year 1 to 9999 can be compared.
    for (const auto t : sample_times(year_one, end_of_9999)) ASSERT_EQ(LocalDateTime::utc_from_unix(t), glib_local(t, utc)) << t;
    g_time_zone_unref(utc);
}

TEST(LocalDateTime, NamedTimesInUtc) {
    ScopedTimeZone tz("UTC");
    EXPECT_EQ(LocalDateTime::from_unix(0), (LocalDateTime{*CalendarDate::make(1970, 1, 1), 0, 0, 0}));
    EXPECT_EQ(LocalDateTime::from_unix(951'782'400), (LocalDateTime{*CalendarDate::make(2000, 2, 29), 0, 0, 0}));
    EXPECT_EQ(LocalDateTime::utc_from_unix(-62'167'219'200), (LocalDateTime{*CalendarDate::make(0, 1, 1), 0, 0, 0}));
}

TEST(LocalDateTime, TimesBeyondTheCalendarsRangeStayRealDates) {
    ScopedTimeZone tz("UTC");
    // These seconds lie roughly 292 billion years from the epoch, far more than a 32-bit year can
    // hold. The year is held at its maximum, and month and day must still form a date that make
    // accepts.
    for (const auto t : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
        SCOPED_TRACE(t);
        const auto local = LocalDateTime::from_unix(t);
        EXPECT_TRUE(CalendarDate::make(local.date.year(), local.date.month(), local.date.day()));
        EXPECT_LE(local.hour, 23);
    }
    EXPECT_EQ(LocalDateTime::from_unix(std::numeric_limits<std::int64_t>::max()).date.year(),
              std::numeric_limits<std::int32_t>::max());
}

TEST(UnixClock, ReadsZeroBeforeTheEpoch) {
    using std::chrono::system_clock;
    // A time before the epoch reads as 0 instead of a negative count, and fractions of a
    // millisecond are dropped, not rounded: 1'999'999 microseconds give 1999.
    EXPECT_EQ(kuv::unix_millis_at(system_clock::time_point{} - std::chrono::hours(24)), 0);
    EXPECT_EQ(kuv::unix_millis_at(system_clock::time_point{} + std::chrono::microseconds(1'999'999)), 1999);
    // The milliseconds are read first, so their whole seconds cannot exceed the later reading
    // unless the clock is set back in between.
    const auto before = kuv::unix_now_millis();
    const auto seconds = kuv::unix_now_seconds();
    EXPECT_LE(before / 1000, seconds);
    EXPECT_GT(seconds, 1'700'000'000);
}

TEST(UnixClock, TodayIsTheLocalDateOfNow) {
    ScopedTimeZone tz("Pacific/Kiritimati");
    // Reading the clock on both sides of today() allows for midnight passing during the test.
    // Kiritimati's date is ahead of the UTC date for 14 hours of each day, which helps to expose a
    // date taken in UTC.
    const auto now = kuv::unix_now_seconds();
    const auto today = CalendarDate::today();
    const auto later = kuv::unix_now_seconds();
    EXPECT_TRUE(today == LocalDateTime::from_unix(now).date || today == LocalDateTime::from_unix(later).date);
}

TEST(TimeOfDay, InUtcAndAsText) {
    // Times before the epoch count back from midnight, so -1 is 23:59:59. For the smallest value
    // the C++ remainder by 86'400 is -55'808; adding a day gives 30'592 seconds, which is
    // 08:29:52.
    const std::pair<std::int64_t, TimeOfDay> times[] = {
        {-1, {23, 59, 59}},  {86'400, {0, 0, 0}},  {45'296, {12, 34, 56}},
        {-86'400, {0, 0, 0}}, {std::numeric_limits<std::int64_t>::min(), {8, 29, 52}},
    };
    for (const auto& [t, time] : times) EXPECT_EQ(kuv::time_of_day_utc(t), time) << t;
    // Seconds appear in the text when they are not zero; hours and minutes keep two digits.
    EXPECT_EQ((TimeOfDay{12, 30, 0}).to_string(), "12:30");
    EXPECT_EQ((TimeOfDay{12, 30, 1}).to_string(), "12:30:01");
    EXPECT_EQ((TimeOfDay{9, 5, 0}).to_string(), "09:05");
    EXPECT_EQ((TimeOfDay{9, 5, 7}).to_string(), "09:05:07");
}

} // namespace
