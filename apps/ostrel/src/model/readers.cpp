#include <ostrel/model/document.hpp>

#include "model/field_names.hpp"

#include <charconv>

namespace ostrel {

namespace {

bool is_set(const Document& document, std::string_view field_name) { return document.get(field_name) == "1"; }

// The document with that id among the held ones, or null.
const Document* find_held(const Documents& documents, const std::string& id) {
    const auto found = documents.find(id);
    return found == documents.end() ? nullptr : &found->second;
}
const Document* find_held(const SharedDocuments& documents, const std::string& id) {
    const auto found = documents.find(id);
    return found == documents.end() ? nullptr : found->second.get();
}

template <class Held>
bool in_inbox(const Document& item, const Held& documents) {
    const Document* parent = find_held(documents, item.get("parent"));
    if (!parent || parent->kind != DocumentKind::List) return true;
    // Items of a trashed list fall back to the inbox.
    return is_set(*parent, "trash");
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

template <class Held>
bool in_destination_of(const Document& item, std::string_view destination, const Held& documents, std::string_view today) {
    if (item.kind != DocumentKind::Task && item.kind != DocumentKind::Note) return false;
    const bool trashed = is_set(item, "trash");
    if (destination == "trash") return trashed;
    if (trashed) return false;
    const bool done = is_set(item, "done");
    if (destination == "completed") return done;
    if (done) return false;
    if (destination == "planned") return !item.get("due").empty();
    if (destination == "starred") return is_set(item, "star");
    if (destination == "inbox") return in_inbox(item, documents);
    if (destination == "today") return in_today(item, today);
    if (destination == "notes") return item.kind == DocumentKind::Note;
    if (destination == "all") return true;
    if (destination.starts_with(tag_prefix)) return is_set(item, destination);
    return item.get("parent") == destination;
}

} // namespace

bool Document::in_destination(std::string_view destination, const Documents& documents, std::string_view today) const {
    return in_destination_of(*this, destination, documents, today);
}

bool Document::in_destination(std::string_view destination, const SharedDocuments& documents,
                              std::string_view today) const {
    return in_destination_of(*this, destination, documents, today);
}

std::vector<std::string> Document::tags() const {
    std::vector<std::string> names;
    // The tag fields sit together in the name order.
    for (auto field = fields.lower_bound(tag_prefix); field != fields.end() && field->first.starts_with(tag_prefix);
         ++field) {
        if (is_set(*this, field->first)) names.push_back(field->first.substr(tag_prefix.size()));
    }
    return names;
}

bool compare_steps(const Document& a, const Document& b) {
    const std::uint64_t left = created_order(a), right = created_order(b);
    if (left != right) return left < right;
    return a.id < b.id;
}

} // namespace ostrel
