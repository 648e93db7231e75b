// A decimal number with a visible digit range, the form in which numbers are
// handed to the locale's decimal formatter. Positions are powers of ten: 0 is
// the units digit, -1 the first fraction digit. Rounding works on the
// shortest decimal that reads back as the same double, so 2.675 rounds as the
// tie it looks like, not as the slightly smaller real it is.
//
//   auto d = *kuv::localization::Decimal::from_double(1234.5);
//   d.round_half_even(0);   // 1234
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kuv::localization {

class Decimal final {
public:
    // None for NaN and the infinities.
    static std::optional<Decimal> from_double(double value);

    void multiply_pow10(int k);
    void trim_start();
    void trim_end();
    void round_half_even(int position);
    void pad_end(int position);
    void pad_start(int integer_digits);

    [[nodiscard]] bool is_negative() const { return m_negative; }
    [[nodiscard]] bool is_zero() const { return m_digits.empty(); }
    // Position of the most significant non-zero digit; 0 for zero.
    [[nodiscard]] int magnitude() const { return m_magnitude; }
    [[nodiscard]] int upper() const { return m_upper; }
    [[nodiscard]] int lower() const { return m_lower; }
    // Significant digits as ASCII, without leading or trailing zeros.
    [[nodiscard]] const std::string& digits() const { return m_digits; }

    // Every shown position from upper to lower, "." before position -1, a
    // leading "-" when negative: "-0012.50".
    [[nodiscard]] std::string to_plain_string() const;

private:
    Decimal() = default;
    [[nodiscard]] int last_digit_position() const;
    [[nodiscard]] int digit_at(int position) const;
    void normalize();

    bool m_negative = false;
    std::string m_digits;
    int m_magnitude = 0;
    int m_upper = 0;
    int m_lower = 0;
};

} // namespace kuv::localization
