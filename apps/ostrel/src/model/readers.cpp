#include <ostrel/model/document.hpp>
#include <ostrel/model/fields.hpp>
#include <ostrel/navigation/destination.hpp>

#include <charconv>

namespace ostrel {

namespace {

// The document with that id among the held ones, or null.
const Document* find_held(const Documents& documents, std::string_view id) {
    const auto found = documents.find(id);
    return found == documents.end() ? nullptr : &found->second;
}
const Document* find_held(const SharedDocuments& documents, std::string_view id) {
    const auto found = documents.find(id);
    return found == documents.end() ? nullptr : found->second.get();
}

template <class Held>
bool in_inbox(const Document& item, const Held& documents) {
    const Document* parent = find_held(documents, parent_id(item));
    if (!parent || parent->kind != DocumentKind::List) return true;
    // Items of a trashed list fall back to the inbox.
    return is_trashed(*parent);
}

bool in_today(const Document& item, std::string_view today) {
    if (day(item) == today) return true;
    const std::string_view due_date = due(item);
    return !due_date.empty() && due_date <= today;
}

// "created" as a number; anything unreadable counts as 0.
std::uint64_t created_order(const Document& step) {
    std::string_view digits = field_value(step, field::created);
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
bool in_smart_list(const Document& item, SmartList list, const Held& documents, std::string_view today) {
    switch (list) {
    case SmartList::Planned: return !due(item).empty();
    case SmartList::Starred: return is_starred(item);
    case SmartList::Inbox: return in_inbox(item, documents);
    case SmartList::Today: return in_today(item, today);
    case SmartList::Notes: return item.kind == DocumentKind::Note;
    case SmartList::All: return true;
    case SmartList::Completed:
    case SmartList::Trash: return false; // decided before
    }
    return false;
}

template <class Held>
bool in_destination_of(const Document& item, const Destination& destination, const Held& documents,
                       std::string_view today) {
    if (item.kind != DocumentKind::Task && item.kind != DocumentKind::Note) return false;
    const bool trashed = is_trashed(item);
    if (destination.is(SmartList::Trash)) return trashed;
    if (trashed) return false;
    const bool done = is_done(item);
    if (destination.is(SmartList::Completed)) return done;
    if (done) return false;
    switch (destination.kind()) {
    case Destination::Kind::Smart: return in_smart_list(item, *destination.smart_list(), documents, today);
    case Destination::Kind::Tag: return is_set(item, destination.tag_field());
    case Destination::Kind::Container: return parent_id(item) == destination.container_id();
    // None reads as the empty text: the items under no parent.
    case Destination::Kind::None: return parent_id(item).empty();
    case Destination::Kind::Page: return false;
    }
    return false;
}

} // namespace

std::string_view field_value(const Document& document, std::string_view field_name) {
    const auto field = document.fields.find(field_name);
    if (field == document.fields.end()) return {};
    const auto tip = field->second.pick_tip(field_name);
    return tip ? tip->second : std::string_view();
}

bool is_set(const Document& document, std::string_view field_name) { return field_value(document, field_name) == "1"; }

std::optional<std::string> restoring_value(const Document& document, std::string_view field_name) {
    if (document.fields.contains(field_name)) return std::string(field_value(document, field_name));
    const bool flag = field_name == field::done || field_name == field::trash || field_name == field::star ||
                      field_name.starts_with(field::tag_prefix);
    if (flag) return "0";
    const bool text = field_name == field::title || field_name == field::body || field_name == field::due ||
                      field_name == field::day || field_name == field::parent;
    if (text) return std::string();
    return std::nullopt;
}

bool in_destination(const Document& item, const Destination& destination, const Documents& documents,
                    std::string_view today) {
    return in_destination_of(item, destination, documents, today);
}

bool in_destination(const Document& item, const Destination& destination, const SharedDocuments& documents,
                    std::string_view today) {
    return in_destination_of(item, destination, documents, today);
}

bool Document::in_destination(std::string_view destination, const Documents& documents, std::string_view today) const {
    return ostrel::in_destination(*this, Destination::parse(destination), documents, today);
}

bool Document::in_destination(std::string_view destination, const SharedDocuments& documents,
                              std::string_view today) const {
    return ostrel::in_destination(*this, Destination::parse(destination), documents, today);
}

std::vector<std::string> Document::tags() const {
    std::vector<std::string> names;
    // The tag fields sit together in the name order.
    for (auto field = fields.lower_bound(field::tag_prefix);
         field != fields.end() && field->first.text().starts_with(field::tag_prefix); ++field) {
        if (is_set(*this, field->first)) names.push_back(field->first.text().substr(field::tag_prefix.size()));
    }
    return names;
}

bool compare_steps(const Document& a, const Document& b) {
    const std::uint64_t left = created_order(a), right = created_order(b);
    if (left != right) return left < right;
    return a.id < b.id;
}

} // namespace ostrel
