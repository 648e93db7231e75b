#include <ostrel/model/document.hpp>

#include "model/field_names.hpp"

#include <charconv>

namespace ostrel {

namespace {

bool is_set(const Document& document, std::string_view field_name) { return document.get(field_name) == "1"; }

bool in_inbox(const Document& item, const Documents& documents) {
    auto parent = documents.find(item.get("parent"));
    if (parent == documents.end() || parent->second.kind != DocumentKind::List) return true;
    // Items of a trashed list fall back to the inbox.
    return is_set(parent->second, "trash");
}

bool in_today(const Document& item, std::string_view today) {
    if (item.get("day") == today) return true;
    const std::string due = item.get("due");
    return !due.empty() && due <= today;
}

// "created" as a number; anything unreadable counts as 0.
std::uint64_t created_order(const Document& step) {
    std::string text = step.get("created");
    std::string_view digits = text;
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

bool Document::in_destination(std::string_view destination,
                              const Documents& documents,
                              std::string_view today) const {
    if (kind != DocumentKind::Task && kind != DocumentKind::Note) return false;
    const bool trashed = is_set(*this, "trash");
    if (destination == "trash") return trashed;
    if (trashed) return false;
    const bool done = is_set(*this, "done");
    if (destination == "completed") return done;
    if (done) return false;
    if (destination == "planned") return !get("due").empty();
    if (destination == "starred") return is_set(*this, "star");
    if (destination == "inbox") return in_inbox(*this, documents);
    if (destination == "today") return in_today(*this, today);
    if (destination == "notes") return kind == DocumentKind::Note;
    if (destination == "all") return true;
    if (destination.starts_with(tag_prefix)) return is_set(*this, destination);
    return get("parent") == destination;
}

std::vector<std::string> Document::tags() const {
    std::vector<std::string> names;
    for (const auto& [name, _] : fields) {
        if (name.starts_with(tag_prefix) && is_set(*this, name)) names.push_back(name.substr(tag_prefix.size()));
    }
    return names;
}

bool compare_steps(const Document& a, const Document& b) {
    const std::uint64_t left = created_order(a), right = created_order(b);
    if (left != right) return left < right;
    return a.id < b.id;
}

} // namespace ostrel
