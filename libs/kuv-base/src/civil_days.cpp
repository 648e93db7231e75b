/*
 * Converts between day counts and dates by splitting either into a 400-year era and an offset
 * within it, so that one set of formulas serves all eras. Both directions use years starting in
 * March and move January and February to the neighbouring year.
 */
#include <kuv/base/civil_days.hpp>

namespace kuv {
namespace {

// The calendar restarts every 400 years (146,097 days). Within an era the
// year is taken to start on 1 March, so the leap day is its last day.
constexpr std::int64_t days_per_era = 146'097;
constexpr std::int64_t days_from_era_start_to_epoch = 719'468;  // 0000-03-01 to 1970-01-01

// Rounds towards negative infinity, where plain division rounds towards zero: year -1 falls in era
// -1, and offsets within an era never go negative.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

bool is_leap_year(std::int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::uint8_t days_in_month(std::int32_t year, std::uint8_t month) {
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return is_leap_year(year) ? 29 : 28;
    default: return 0;
    }
}

CivilDay civil_from_days(std::int64_t days) {
    const std::int64_t z = days + days_from_era_start_to_epoch;
    const std::int64_t era = floor_div(z, days_per_era);
    const std::int64_t day_of_era = z - era * days_per_era;
    // Takes out the leap days before dividing by 365. On the era's last day, 146096 - 100 + 4 - 1
    // = 145999 gives year 399, not 400.
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // March is 0 and February 11; five months from March span 153 days. Day 11016 has day_of_year
    // 365, so march_month is 11 and the day 365 - 337 + 1 = 29, in February.
    const std::int64_t march_month = (5 * day_of_year + 2) / 153;
    const auto day = static_cast<std::uint8_t>(day_of_year - (153 * march_month + 2) / 5 + 1);
    const auto month = static_cast<std::uint8_t>(march_month < 10 ? march_month + 3 : march_month - 9);
    return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::int64_t days_from_civil(const CivilDay& date) {
    const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = floor_div(year, 400);
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t march_month = date.month > 2 ? date.month - 3 : date.month + 9;
    const std::int64_t day_of_year = (153 * march_month + 2) / 5 + date.day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * days_per_era + day_of_era - days_from_era_start_to_epoch;
}

} // namespace kuv
