/*
 * Turns doubles and prepared decimals into locale text through ICU, and falls back to plain
 * fixed-point text where no formatter can be built. A number is rounded as a decimal first, then a
 * formatter for the tag and grouping is taken from a per-thread cache, and that formatter picks a
 * variant matching the decimal's shown digit counts. Cached entries and the copies handed out
 * share one Impl, so digit variants made for one number serve later ones. The placing of the
 * percent sign is decided here from the tag and the digits in use.
 */
#include <kuv/localization/number_format.hpp>

#include "../lib/icu_locale.hpp"

#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/base/utf8.hpp>

#include <unicode/numberformatter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <vector>

namespace kuv::localization {

// The variant map changes under const methods and has no lock, which is why a formatter must stay
// on one thread.
class DecimalFormatter::Impl {
public:
    explicit Impl(icu::number::LocalizedNumberFormatter formatter) : formatter(std::move(formatter)) {}

    // ICU prepares a formatter on its repeated use only, so the variant for
    // each shown digit range is kept rather than derived anew per number.
    const icu::number::LocalizedNumberFormatter& for_digits(int integer_digits, int fraction_digits) const {
        // References into a std::map survive later insertions, so the returned one stays valid as
        // more variants are added.
        auto key = std::make_pair(integer_digits, fraction_digits);
        auto found = by_digits.find(key);
        if (found == by_digits.end())
            found = by_digits
                        .emplace(key, formatter.integerWidth(icu::number::IntegerWidth::zeroFillTo(integer_digits))
                                          .precision(icu::number::Precision::minMaxFraction(fraction_digits,
                                                                                            fraction_digits)))
                        .first;
        return found->second;
    }

    icu::number::LocalizedNumberFormatter formatter;
    mutable std::map<std::pair<int, int>, icu::number::LocalizedNumberFormatter> by_digits;
};

namespace {

// ICU shows at most 999 integer and fraction digits.
constexpr int max_icu_digits = 999;

std::string to_utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

using FormatterCache = std::map<std::pair<std::string, bool>, std::optional<DecimalFormatter>, std::less<>>;

// One cache per thread, so no lock is needed. Absent formatters are stored as well, so a tag that
// cannot be read is not tried again for each number.
BorrowCell<FormatterCache>& thread_formatter_cache() {
    thread_local BorrowCell<FormatterCache> cache{{}, "kuv-localization: decimal formatter cache already in use"};
    return cache;
}

} // namespace

std::optional<DecimalFormatter> build_decimal_formatter(std::string_view language_id, Grouping grouping) {
    auto locale = read_locale(language_id);
    if (!locale) return std::nullopt;
    auto formatter = icu::number::NumberFormatter::withLocale(*locale).grouping(
        grouping == Grouping::Automatic ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF);
    UErrorCode status = U_ZERO_ERROR;
    // The setters above report no errors; a trial format brings them out here, so that the caller
    // gets none instead of a formatter that fails later.
    formatter.formatInt(0, status);
    if (U_FAILURE(status)) return std::nullopt;
    return DecimalFormatter(std::make_shared<const DecimalFormatter::Impl>(std::move(formatter)));
}

std::string DecimalFormatter::format(const Decimal& decimal) const {
    // Bounds become digit counts: 1234.5 with upper 3 and lower -1 asks for 4 integer digits and 1
    // fraction digit.
    int integer_digits = std::clamp(decimal.upper() + 1, 1, max_icu_digits);
    int fraction_digits = std::clamp(-decimal.lower(), 0, max_icu_digits);
    UErrorCode status = U_ZERO_ERROR;
    std::string digits = decimal.to_plain_string();
    // The digits go in as text, so ICU does not derive its own digits from a double. If ICU fails,
    // the same plain text is the result.
    auto formatted = m_impl->for_digits(integer_digits, fraction_digits)
                         .formatDecimal(icu::StringPiece(digits.data(), static_cast<int32_t>(digits.size())), status);
    auto text = formatted.toString(status);
    if (U_FAILURE(status)) return digits;
    return to_utf8(text);
}

std::string format_number_for_locale(std::string_view tag, std::uint32_t fraction_digits, double value) {
    if (!std::isfinite(value)) return shortest_text(value);
    auto decimal = Decimal::from_double(value);
    if (!decimal) return fixed_point_text(value, std::min<std::uint32_t>(fraction_digits, 20));
    int shown = static_cast<int>(std::min<std::uint32_t>(fraction_digits, 20));
    // Rounding first leaves no digit below -shown, so the padding then sets the lower bound to
    // exactly -shown: 2.5 with two digits becomes "2.50".
    decimal->round_half_even(-shown);
    decimal->trim_end();
    decimal->pad_end(-shown);
    return format_decimal_cached(tag, Grouping::Automatic, *decimal, value, fraction_digits);
}

std::string format_decimal_cached(std::string_view tag, Grouping grouping, const Decimal& decimal, double value,
                                  std::uint64_t fraction_digits) {
    std::optional<DecimalFormatter> formatter;
    {
        // The borrow ends with this block, before formatting starts. The copy taken out shares its
        // Impl with the cached entry.
        auto cache = thread_formatter_cache().borrow();
        auto key = std::make_pair(std::string(tag), grouping == Grouping::Automatic);
        auto found = cache->find(key);
        if (found == cache->end()) found = cache->emplace(key, build_decimal_formatter(tag, grouping)).first;
        formatter = found->second;
    }
    if (formatter) return formatter->format(decimal);
    return fixed_point_text(value, fraction_digits);
}

std::string fixed_point_text(double value, std::uint64_t fraction_digits) {
    // Checked before the special values, so too many digits throw for NaN as well.
    if (fraction_digits > 65535) throw Panic("Formatting argument out of range");
    if (!std::isfinite(value)) return shortest_text(value);
    // The largest double has 309 integer digits; 400 leaves room for these, the sign and the
    // point.
    std::vector<char> buffer(400 + fraction_digits);
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                static_cast<int>(fraction_digits));
    return std::string(buffer.data(), result.ptr);
}

std::string shortest_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The smallest double needs 324 fraction digits in this form, which fits along with "-0.".
    std::vector<char> buffer(400);
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    return std::string(buffer.data(), result.ptr);
}

PercentAffixes percent_affixes(std::string_view tag, std::string_view number_text) {
    for (std::size_t offset = 0; offset < number_text.size();) {
        auto decoded = utf8::decode(number_text, offset);
        // Undecodable text ends the search for Arabic-Indic digits, and the tag decides.
        if (!decoded) break;
        if (decoded->code_point >= 0x0660 && decoded->code_point <= 0x0669) return {"", "\u066A"};
        offset += decoded->length;
    }
    auto first = tag.find_first_of("-_");
    std::string_view language = tag.substr(0, first);
    std::string_view region;
    if (first != std::string_view::npos) {
        std::string_view rest = tag.substr(first + 1);
        region = rest.substr(0, rest.find_first_of("-_"));
    }
    // Just the second subtag is looked at, and it counts as a region when it has two characters:
    // "de-CH" gives "CH", while "de-Latn" gives none.
    if (region.size() != 2) region = {};
    if (language.size() != 2) return {"", "%"};
    static constexpr std::string_view space_before_sign[] = {"es", "ca", "sv", "nb", "nn", "no",
                                                             "da", "fi", "ru", "cs", "sk"};
    if (language == "fr") return {"", region == "CH" ? "%" : "\u202F%"};
    if (language == "de") return {"", region == "CH" || region == "LI" ? "%" : "\u00A0%"};
    if (std::find(std::begin(space_before_sign), std::end(space_before_sign), language) != std::end(space_before_sign))
        return {"", "\u00A0%"};
    if (language == "tr") return {"%", ""};
    if (language == "eu") return {"%\u00A0", ""};
    return {"", "%"};
}

} // namespace kuv::localization
