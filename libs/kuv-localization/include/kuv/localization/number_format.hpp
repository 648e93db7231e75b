// Numbers as locale text. The digits, separators and grouping come from the
// platform's (ICU's) decimal formatter; this layer decides which decimal it
// is given. When a locale cannot be read or has no formatter the plain forms
// below are used, so formatting never fails for a finite value.
//
//   format_number_for_locale("en", 0, 1234.5)   // "1,234" (half to even)
//
// Significant-digit options are bounded to 1000 digits, so an option from a
// catalog cannot make a formatter allocate without limit.
#pragma once

#include <kuv/localization/decimal.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kuv::localization {

enum class Grouping : bool { Never = false, Automatic = true };

// A locale's decimal formatter; shows exactly the decimal's positions from
// its upper to its lower bound. Used on one thread (copies share state).
class DecimalFormatter final {
public:
    [[nodiscard]] std::string format(const Decimal& decimal) const;

    class Impl;

private:
    friend std::optional<DecimalFormatter> build_decimal_formatter(std::string_view, Grouping);
    explicit DecimalFormatter(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}
    std::shared_ptr<const Impl> m_impl;
};

// None when the tag does not read as a locale or ICU has no formatter for it.
std::optional<DecimalFormatter> build_decimal_formatter(std::string_view language_id, Grouping grouping);

// `value` with exactly min(fraction_digits, 20) fraction digits, rounded half
// to even on its shortest decimal, grouped by the locale's rule.
std::string format_number_for_locale(std::string_view tag, std::uint32_t fraction_digits, double value);

// Formats `decimal` with the thread's cached formatter for (tag, grouping);
// without one, the fixed-point form of `value` with `fraction_digits` digits.
std::string format_decimal_cached(std::string_view tag, Grouping grouping, const Decimal& decimal, double value,
                                  std::uint64_t fraction_digits);

// "-", integer digits without grouping, "." and exactly `fraction_digits`
// digits rounded from the exact real, ties to even. Throws kuv::Panic
// "Formatting argument out of range" above 65535 digits.
std::string fixed_point_text(double value, std::uint64_t fraction_digits);

// Shortest round-trip text, "." as decimal point, never an exponent; "NaN",
// "inf", "-inf" for the special values.
std::string shortest_text(double value);

struct PercentAffixes {
    std::string prefix;
    std::string suffix;
    bool operator==(const PercentAffixes&) const = default;
};

// Where the percent sign goes for a tag, and which sign (Arabic-Indic digits
// take the Arabic percent sign whatever the tag).
PercentAffixes percent_affixes(std::string_view tag, std::string_view number_text);

} // namespace kuv::localization
