/*
 * Reads single fields out of a document, where a field may hold several tips, one for each writer
 * that has a say. The flag, tag and step order readers all go through field_value, which lets the
 * field pick one tip, so they agree on the value that counts. An absent field reads as empty text.
 */
#include <ostrel/model/document.hpp>
#include <ostrel/model/fields.hpp>

#include <charconv>

namespace ostrel {

namespace {

// "created" as a number; anything unreadable counts as 0.
std::uint64_t created_order(const Document& step) {
    std::string_view digits = field_value(step, field::created);
    // from_chars takes no leading plus, so one is dropped first: "+12" orders as 12, while "++12"
    // fails the digit check and counts as 0.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

} // namespace

std::string_view field_value(const Document& document, std::string_view field_name) {
    const auto field = document.fields.find(field_name);
    if (field == document.fields.end()) return {};
    const auto tip = field->second.pick_tip(field_name);
    return tip ? tip->second : std::string_view();
}

bool is_set(const Document& document, std::string_view field_name) { return field_value(document, field_name) == "1"; }

// The value to write so that the field reads as it does now. An absent flag gives "0", which
// is_set reads the same as absence; a name outside these groups, such as created, gives nullopt
// when absent.
std::optional<std::string> restoring_value(const Document& document, std::string_view field_name) {
    if (document.fields.contains(field_name)) return std::string(field_value(document, field_name));
    const bool flag = field_name == field::done || field_name == field::trash || field_name == field::star ||
                      field_name.starts_with(field::tag_prefix);
    if (flag) return "0";
    const bool text = field_name == field::title || field_name == field::body || field_name == field::due ||
                      field_name == field::day || field_name == field::parent;
    if (text) return std::string();
    // No colour reads as the first one, the only value a colour can go back to.
    if (field_name == field::color) return "iris";
    return std::nullopt;
}

std::vector<std::string> Document::tags() const {
    std::vector<std::string> names;
    // The tag fields sit together in the name order.
    for (auto field = fields.lower_bound(field::tag_prefix);
         field != fields.end() && field->first.text().starts_with(field::tag_prefix); ++field) {
        // A tag field holding "0" stays in the document but is not listed.
        if (is_set(*this, field->first)) names.push_back(field->first.text().substr(field::tag_prefix.size()));
    }
    return names;
}

bool compare_steps(const Document& a, const Document& b) {
    const std::uint64_t left = created_order(a), right = created_order(b);
    if (left != right) return left < right;
    // Equal numbers fall back to the id, so the order does not depend on how the steps were held.
    return a.id < b.id;
}

} // namespace ostrel
