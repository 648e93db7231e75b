// Proleptic Gregorian dates counted in days from 1970-01-01, the arithmetic
// the calendar and the date formatting share.
//
//   auto day = kuv::civil_from_days(11'016);  // 2000-02-29
//   kuv::days_from_civil(day) == 11'016;
#pragma once

#include <cstdint>

namespace kuv {

bool is_leap_year(std::int32_t year);
// 0 for a month outside 1 to 12.
std::uint8_t days_in_month(std::int32_t year, std::uint8_t month);

// A date of any year the day count reaches; nothing checks it is real.
struct CivilDay {
    std::int64_t year = 1970;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    friend bool operator==(const CivilDay&, const CivilDay&) = default;
};

CivilDay civil_from_days(std::int64_t days);
std::int64_t days_from_civil(const CivilDay& date);

} // namespace kuv
