/*
 * Implements the NUMBER function and the text form of numbers inside messages. NUMBER reads its
 * input and attaches options but makes no text; format_number_value later rounds, pads and
 * localises the value by those options. equip_bundle connects both to a bundle, together with
 * DATETIME. Counts taken from messages may be huge, so they are capped before being used as digit
 * positions.
 */
#include <kuv/localization/functions.hpp>
#include <kuv/localization/number_format.hpp>

#include <charconv>
#include <cmath>
#include <limits>

namespace kuv::localization {
namespace {

using fluent::Number;
using fluent::NumberOptions;

// Decimal notation with an optional sign and exponent, or inf/infinity/nan
// in any letter case; no surrounding white space.
std::optional<double> read_real(std::string_view text) {
    std::string_view digits = text;
    // from_chars takes a leading minus but no plus, so the plus is removed by hand.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // An opening bracket is refused because from_chars would otherwise accept forms such as
    // nan(abc).
    if (digits.empty() || digits.front() == '+' || digits.find('(') != std::string_view::npos) return std::nullopt;
    double value = 0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
    // The whole text must be used up: 12px stops after two characters and is refused, and 1e999 is
    // refused as out of range.
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Converting a double outside the target's range is undefined in C++, so NaN, negative and very
// large values are settled before the cast. A fraction is cut off: 2.9 becomes 2.
std::uint64_t to_count(double value) {
    if (std::isnan(value) || value <= 0) return 0;
    // The literal is not representable as a double and rounds up to two to the power of 64, the
    // first value that no longer fits.
    if (value >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

const std::string* named_text(const fluent::Args& named, std::string_view name) {
    auto found = named.find(name);
    return found == named.end() ? nullptr : std::get_if<std::string>(&found->second);
}

// Changes only the options that are named with a value of the expected kind; the others keep what
// the number already carried. A text that is not recognised as a style, display or type selects
// the last choice of its chain, for example Decimal.
void apply_options(NumberOptions& options, const fluent::Args& named) {
    if (const auto* style = named_text(named, "style"))
        options.style = *style == "currency" ? NumberOptions::Style::Currency
                        : *style == "percent" ? NumberOptions::Style::Percent
                                              : NumberOptions::Style::Decimal;
    if (const auto* currency = named_text(named, "currency")) options.currency = *currency;
    if (const auto* display = named_text(named, "currencyDisplay"))
        options.currency_display = *display == "code"   ? NumberOptions::CurrencyDisplay::Code
                                   : *display == "name" ? NumberOptions::CurrencyDisplay::Name
                                                        : NumberOptions::CurrencyDisplay::Symbol;
    if (const auto* grouping = named_text(named, "useGrouping")) options.use_grouping = *grouping != "false";
    if (const auto* type = named_text(named, "type"))
        options.type = *type == "ordinal" ? NumberOptions::Type::Ordinal : NumberOptions::Type::Cardinal;
    // Pairs each option name with the member it sets, so one loop serves all the digit counts.
    const std::pair<std::string_view, std::optional<std::uint64_t> NumberOptions::*> counts[] = {
        {"minimumIntegerDigits", &NumberOptions::minimum_integer_digits},
        {"minimumFractionDigits", &NumberOptions::minimum_fraction_digits},
        {"maximumFractionDigits", &NumberOptions::maximum_fraction_digits},
        {"minimumSignificantDigits", &NumberOptions::minimum_significant_digits},
        {"maximumSignificantDigits", &NumberOptions::maximum_significant_digits},
    };
    for (const auto& [name, member] : counts) {
        auto found = named.find(name);
        if (found == named.end()) continue;
        if (const auto* number = std::get_if<Number>(&found->second)) options.*member = to_count(number->value);
    }
}

// The shortest text without exponent, the percent style moved two places
// exactly, padded to the minimum fraction digits.
std::string plain_number_text(const Number& number) {
    auto decimal = Decimal::from_double(number.value);
    if (!decimal) return shortest_text(number.value);
    if (number.options.style == NumberOptions::Style::Percent) {
        decimal->multiply_pow10(2);
        decimal->trim_start();
    }
    std::string text = decimal->to_plain_string();
    if (auto minimum = number.options.minimum_fraction_digits) {
        auto point = text.find('.');
        if (point == std::string::npos) {
            point = text.size();
            text += '.';
        }
        std::uint64_t shown = text.size() - point - 1;
        // For 12.5 with a minimum of 3 the point is at 2 and one digit is shown, so two zeros
        // follow: 12.500. The cap limits the growth when a message asks for an enormous minimum.
        if (shown < *minimum) text.append(std::min<std::uint64_t>(*minimum - shown, 65535), '0');
    }
    return text;
}

// The limit is applied before narrowing, so a count above the int range cannot turn negative;
// limits must themselves fit an int.
int bounded(std::uint64_t count, std::uint64_t limit) { return static_cast<int>(std::min(count, limit)); }

} // namespace

fluent::Value number_function(std::span<const fluent::Value> positional, const fluent::Args& named) {
    if (positional.empty()) return fluent::Error{};
    Number number;
    if (const auto* text = std::get_if<std::string>(&positional[0])) {
        auto value = read_real(*text);
        if (!value) return fluent::Error{};
        number.value = *value;
    } else if (const auto* given = std::get_if<Number>(&positional[0])) {
        // Copies the options along with the value, so named arguments are laid over those set
        // earlier.
        number = *given;
    } else {
        return fluent::Error{};
    }
    apply_options(number.options, named);
    return number;
}

std::optional<std::string> format_number_value(const fluent::Value& value, fluent::FormatterCache& cache) {
    const auto* number = std::get_if<Number>(&value);
    if (!number) return std::nullopt;
    const auto& options = number->options;
    auto decimal = Decimal::from_double(number->value);
    // NaN and the infinities have no decimal digits, so they leave here without rounding, grouping
    // or percent sign.
    if (!decimal) return shortest_text(number->value);
    bool percent = options.style == NumberOptions::Style::Percent;
    if (percent) {
        // Shifting the decimal digits avoids the binary error of multiplying the double by 100:
        // 0.125 becomes exactly 12.5.
        decimal->multiply_pow10(2);
        decimal->trim_start();
    }
    // Significant-digit positions far outside the 16-bit range mean nothing.
    constexpr std::uint64_t max_significant = 1000;
    // If either significant-digit option is set, the fraction-digit options are ignored.
    if (options.minimum_significant_digits || options.maximum_significant_digits) {
        // The magnitude is the power of ten of the leading digit. For 1234.5 it is 3: at most 2
        // digits gives position 3 - 2 + 1 = 2 and the result 1200, at least 6 digits gives
        // position -2 and 1234.50. A count of 0 is treated as 1.
        int m = decimal->magnitude();
        if (auto s = options.maximum_significant_digits)
            decimal->round_half_even(m - bounded(std::max<std::uint64_t>(*s, 1), max_significant) + 1);
        if (auto t = options.minimum_significant_digits)
            decimal->pad_end(m - bounded(std::max<std::uint64_t>(*t, 1), max_significant) + 1);
    } else {
        std::uint64_t minimum = options.minimum_fraction_digits.value_or(0);
        // Without options a plain number shows up to 3 fraction digits and a percentage none:
        // 1.23456 becomes 1.235, and 0.125 as a percentage becomes 12, the tie going to the even
        // digit.
        std::uint64_t maximum = options.maximum_fraction_digits.value_or(percent ? minimum : std::max<std::uint64_t>(minimum, 3));
        // Rounding may leave zeros at the end, so they are trimmed before the wanted minimum is
        // restored. 9.99 at one digit rounds to 10.0, is trimmed to 10 and, with a minimum of 1,
        // padded to 10.0 again.
        decimal->round_half_even(-bounded(maximum, 20));
        decimal->trim_end();
        decimal->pad_end(-bounded(minimum, 20));
    }
    if (auto n = options.minimum_integer_digits; n && *n > 0) decimal->pad_start(bounded(*n, 21));

    Grouping grouping = options.use_grouping ? Grouping::Automatic : Grouping::Never;
    // Grouping is part of the key because the two formatters differ; one shared key would hand
    // back whichever was built first.
    const auto* formatter = cache.find_or_create<DecimalFormatter>(
        options.use_grouping ? "decimal:grouping" : "decimal:no-grouping",
        [&] { return build_decimal_formatter(cache.language_id(), grouping); });
    // The plain form starts from the original number, not the shifted decimal, so it does the
    // percent shift itself. It honours the minimum fraction digits but does no rounding.
    std::string text = formatter ? formatter->format(*decimal) : plain_number_text(*number);
    if (!percent) return text;
    // The formatted text is passed along because the digits in it can affect which percent sign is
    // chosen.
    auto affixes = percent_affixes(cache.language_id(), text);
    return affixes.prefix + text + affixes.suffix;
}

void equip_bundle(fluent::Bundle& bundle) {
    bundle.set_value_formatter(format_number_value);
    bundle.add_function("NUMBER", number_function);
    bundle.add_function("DATETIME", datetime_function);
}

} // namespace kuv::localization
