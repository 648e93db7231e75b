/*
 * Holds a decimal number as a sign, a digit string and the power of ten of its first digit,
 * together with the range of positions to be shown. A double enters through its shortest
 * round-trip digits; the other methods then shift, round, trim or pad, and the plain text is read
 * off from the upper to the lower position. Digits and shown range are separate state: padding
 * moves a bound without touching digits, and positions with no stored digit read as 0. Position 0
 * is the units digit and -1 the first fraction digit.
 */
#include <kuv/localization/decimal.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kuv::localization {
namespace {

// Positions are 16-bit in the formatted form; keep arithmetic within that.
int clamp_position(long position) {
    return static_cast<int>(std::clamp<long>(position, std::numeric_limits<std::int16_t>::min(),
                                             std::numeric_limits<std::int16_t>::max()));
}

} // namespace

// 1234.5 prints as "1.2345e+03" and becomes digits "12345" with magnitude 3, upper 3 and lower -1.
// Negative zero keeps its sign although its digit string ends up empty.
std::optional<Decimal> Decimal::from_double(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    Decimal decimal;
    decimal.m_negative = std::signbit(value);
    if (decimal.m_negative) text.remove_prefix(1);
    auto e = text.find('e');
    int exponent = 0;
    std::string_view exponent_text = text.substr(e + 1);
    // std::from_chars accepts no leading plus sign, so without this the exponent would stay 0.
    if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    for (char c : text.substr(0, e))
        if (c != '.') decimal.m_digits += c;
    decimal.m_magnitude = exponent;
    decimal.normalize();
    decimal.m_upper = std::max(decimal.m_magnitude, 0);
    decimal.m_lower = std::min(decimal.last_digit_position(), 0);
    return decimal;
}

// Drops leading and trailing zeros of the digit string, keeping the magnitude right.
void Decimal::normalize() {
    // Zero is stored as an empty digit string with magnitude 0, which the other methods test for.
    // For "0012" with magnitude 3 the digits become "12" and the magnitude 1.
    auto first = m_digits.find_first_not_of('0');
    if (first == std::string::npos) {
        m_digits.clear();
        m_magnitude = 0;
        return;
    }
    m_digits.erase(0, first);
    m_magnitude -= static_cast<int>(first);
    m_digits.erase(m_digits.find_last_not_of('0') + 1);
}

int Decimal::last_digit_position() const {
    if (m_digits.empty()) return 0;
    return m_magnitude - static_cast<int>(m_digits.size()) + 1;
}

int Decimal::digit_at(int position) const {
    if (m_digits.empty() || position > m_magnitude || position < last_digit_position()) return 0;
    return m_digits[static_cast<std::size_t>(m_magnitude - position)] - '0';
}

// Moves digits and shown range together. 0.256 shown as 0 to -3 and shifted by 2 gets upper bound
// 2, so it reads "025.6" until trim_start brings the bound back to the magnitude.
void Decimal::multiply_pow10(int k) {
    if (!m_digits.empty()) m_magnitude = clamp_position(long{m_magnitude} + k);
    // The units digit always stays in the shown range.
    m_upper = std::max({clamp_position(long{m_upper} + k), m_magnitude, 0});
    m_lower = std::min(clamp_position(long{m_lower} + k), 0);
}

void Decimal::trim_start() { m_upper = std::max(m_magnitude, 0); }

void Decimal::trim_end() { m_lower = std::min(last_digit_position(), 0); }

// Rounding 9.5 at position 0 drops a 5 after the odd 9, so the 9 turns to 0, a 1 is put in front
// and the magnitude rises to 1, giving "10". 1234.5 stays at 1234 because 4 is even.
void Decimal::round_half_even(int position) {
    if (!m_digits.empty() && position > last_digit_position()) {
        // Digits below `position` decide: above half rounds up, exactly half
        // rounds to the even neighbour.
        int first_dropped = digit_at(position - 1);
        bool rest_nonzero = false;
        for (int p = position - 2; p >= last_digit_position() && !rest_nonzero; --p)
            rest_nonzero = digit_at(p) != 0;
        bool round_up = first_dropped > 5 || (first_dropped == 5 && (rest_nonzero || digit_at(position) % 2 == 1));
        std::string kept;
        for (int p = std::max(m_magnitude, position); p >= position; --p) kept += static_cast<char>('0' + digit_at(p));
        // A position above the first digit starts from a zero there: 0.6 rounded at 0 keeps "0",
        // which rounding up turns into "1".
        int top = std::max(m_magnitude, position);
        if (round_up) {
            int i = static_cast<int>(kept.size()) - 1;
            while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0) {
                ++kept[static_cast<std::size_t>(i)];
            } else {
                kept.insert(kept.begin(), '1');
                ++top;
            }
        }
        m_digits = kept;
        m_magnitude = top;
        normalize();
    }
    // Set even when no digit was dropped, so 1.5 rounded at -2 shows "1.50".
    m_lower = std::min(position, 0);
    m_upper = std::max({m_upper, position - 1, m_magnitude});
}

// Takes a position, not a count: -2 asks for two fraction digits. Non-zero digits further down
// stay shown.
void Decimal::pad_end(int position) {
    if (position > 0) return;
    m_lower = std::min(position, last_digit_position());
}

// Takes a count: 3 turns 7 into "007". Digits of a longer number are not cut.
void Decimal::pad_start(int integer_digits) {
    m_upper = std::max(integer_digits - 1, m_magnitude);
}

std::string Decimal::to_plain_string() const {
    std::string text;
    if (m_negative) text += '-';
    for (int p = m_upper; p >= m_lower; --p) {
        if (p == -1) text += '.';
        text += static_cast<char>('0' + digit_at(p));
    }
    return text;
}

} // namespace kuv::localization
