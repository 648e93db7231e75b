/*
 * Decides whether a document, or one value for one of its fields, may be accepted.
 * Document::validate checks the version, the id and the counts, then walks the fields and sends
 * each tip through validate_field, so a single write and a whole document meet the same field
 * rules. Those rules depend on the document's kind and, for a parent, on its id. The first broken
 * rule ends the check and names the error.
 */
#include <ostrel/model/document.hpp>

#include <ostrel/model/fields.hpp>
#include <ostrel/model/title_text.hpp>
#include "model/json_size.hpp"

#include <kuv/base/utf8.hpp>
#include <kuv/persistence/fold.hpp>

#include <algorithm>
#include <array>
#include <charconv>

namespace ostrel {

namespace {

constexpr std::size_t max_fields = 1024;
constexpr std::size_t max_actors = 1024;
constexpr std::array<std::string_view, 6> colors = {"iris", "mint", "rose", "blue", "amber", "slate"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Centuries need the second half: 1900 is no leap year, 2000 is.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// YYYY-MM-DD naming a real day of the proleptic Gregorian calendar.
bool is_calendar_date(std::string_view text) {
    // The length is checked first, so the fixed positions read below all exist.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!is_digit(text[i])) return false;
    }
    auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (month < 1 || month > 12) return false;
    constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February gets 29 days in a leap year: "2024-02-29" passes, while "2023-02-29" is held
    // against 28 and fails.
    const int length = month == 2 && is_leap_year(year) ? 29 : days[month - 1];
    return day >= 1 && day <= length;
}

bool is_flag(std::string_view value) { return value == "0" || value == "1"; }

bool is_date_or_empty(std::string_view value) { return value.empty() || is_calendar_date(value); }

// One spelling for each number: "0" and "70" pass, "007" and "+7" do not.
bool is_canonical_u64(std::string_view value) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits.
    if (value.empty() || value.size() > 20) return false;
    if (value.size() > 1 && value[0] == '0') return false;
    for (char c : value) {
        if (!is_digit(c)) return false;
    }
    std::uint64_t parsed = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    // Twenty digits can still overflow: 99999999999999999999 passes the checks above and is
    // refused here by the range error.
    return error == std::errc() && end == value.data() + value.size();
}

// Bytes that do not decode as UTF-8 count as a control character, so a tag holding them is refused
// too.
bool has_control_character(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        auto decoded = kuv::utf8::decode(text, offset);
        if (!decoded) return true;
        if (is_control_character(decoded->code_point)) return true;
        offset += decoded->length;
    }
    return false;
}

bool is_valid_tag_field(std::string_view field_name) {
    if (field_name.size() <= field::tag_prefix.size()) return false;
    std::string_view tag = field_name.substr(field::tag_prefix.size());
    // The name must already be in its normal form. Otherwise two spellings of one tag could stand
    // as two fields.
    return !tag_refusal(tag) && normalize_tag(tag) == tag;
}

using Kinds = std::array<bool, 5>; // task, note, list, group, step

// The kind's enum value is the index, so the enumerators must keep the order task, note, list,
// group, step.
bool allowed(const Kinds& kinds, DocumentKind kind) { return kinds[static_cast<std::size_t>(kind)]; }

// The field rules.
bool accepts(const Document& document, std::string_view name, std::string_view value) {
    const DocumentKind kind = document.kind;
    constexpr Kinds every = {true, true, true, true, true};
    constexpr Kinds items = {true, true, false, false, false};
    if (name == "title") return value.size() <= max_title_bytes;
    if (name == "body") return allowed(items, kind) && value.size() <= max_body_bytes;
    if (name == "due" || name == "day") return allowed(items, kind) && is_date_or_empty(value);
    if (name == "star") return allowed(items, kind) && is_flag(value);
    if (name == "done") return allowed({true, false, false, false, true}, kind) && is_flag(value);
    if (name == "trash") return allowed(every, kind) && is_flag(value);
    // Empty text is no colour, so an unset colour is an absent field and not an empty one.
    if (name == "color") return std::ranges::find(colors, value) != colors.end();
    if (name == "parent") {
        // A group takes no parent. Empty text means no parent, and a document cannot be its own;
        // whether the parent exists is not asked, as only this document is at hand.
        return allowed({true, true, true, false, true}, kind) &&
               (value.empty() || (is_well_formed_id(value) && value != document.id));
    }
    if (name == "created") return kind == DocumentKind::Step && is_canonical_u64(value);
    if (name.starts_with(field::tag_prefix)) return allowed(items, kind) && is_flag(value) && is_valid_tag_field(name);
    // An unknown name is refused, which also makes validate refuse a whole document that carries
    // one.
    return false;
}

} // namespace

bool is_well_formed_id(std::string_view text) {
    if (text.size() != 32) return false;
    // Without an early exit the compiler checks the bytes as vectors.
    unsigned char bad = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The subtraction wraps in a byte, so one comparison checks both ends: '/' is 47, and 47 -
        // 48 becomes 255, which is not below 10.
        const bool digit = static_cast<unsigned char>(byte - '0') < 10;
        const bool letter = static_cast<unsigned char>(byte - 'a') < 6;
        bad |= static_cast<unsigned char>(!digit & !letter);
    }
    return bad == 0;
}

std::string normalize_tag(std::string_view name) {
    std::string_view text = kuv::utf8::trim(name);
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // The second trim takes the space a removed '#' leaves in front: " # home" becomes "# home",
    // then " home", then "home". The result may be empty.
    text = kuv::utf8::trim(text);
    return kuv::persistence::fold_case(text);
}

// An empty tag is not refused here; is_valid_tag_field rules it out by length.
std::optional<TagRefusal> tag_refusal(std::string_view tag) {
    if (tag.size() > max_tag_bytes) return TagRefusal::TooLong;
    if (tag.find(',') != std::string_view::npos || has_control_character(tag)) return TagRefusal::Character;
    return std::nullopt;
}

// The document gives only its kind and id to the rules, so a value can be checked before it is
// written.
DocumentResult validate_field(const Document& document, std::string_view name, std::string_view value) {
    if (!accepts(document, name, value)) return std::unexpected(DocumentError::FieldRefused);
    return {};
}

DocumentResult Document::validate(std::string_view expected_id) const {
    if (version != 1) return std::unexpected(DocumentError::UnsupportedVersion);
    if (id != expected_id || !is_well_formed_id(expected_id)) return std::unexpected(DocumentError::WrongId);
    // The field must be there, but its value may be empty.
    if (!fields.contains("title")) return std::unexpected(DocumentError::NoTitle);
    if (fields.size() > max_fields) return std::unexpected(DocumentError::TooManyFields);
    for (const auto& [name, reg] : fields) {
        if (reg.tips.empty()) return std::unexpected(DocumentError::InconsistentField);
        if (reg.seen.size() > max_actors) return std::unexpected(DocumentError::TooManyActors);
        for (const auto& [actor, counter] : reg.seen) {
            if (!is_well_formed_id(actor)) return std::unexpected(DocumentError::BadActor);
            // Counters start at 1, so 0 is refused as well as anything past the maximum.
            if (counter == 0 || counter > max_write_counter) return std::unexpected(DocumentError::CounterOutOfRange);
        }
        for (const auto& [actor, value] : reg.tips) {
            // A tip's writer must be among the actors the field has seen.
            if (!reg.seen.contains(actor)) return std::unexpected(DocumentError::InconsistentField);
            // Every tip is checked, not just the one a reader would pick now, since a document can
            // hold several at once.
            if (auto accepted = validate_field(*this, name, value); !accepted) return accepted;
        }
    }
    if (detail::json_text_too_large(*this)) return std::unexpected(DocumentError::TooLarge);
    return {};
}

} // namespace ostrel
