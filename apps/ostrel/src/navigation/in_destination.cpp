// Whether an item is shown in a destination: the smart lists' rules, a
// tag's items, a list's or group's children.
#include <ostrel/model/fields.hpp>
#include <ostrel/navigation/destination.hpp>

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
    // An item stays in the inbox when it has no parent, when its parent is not held, or when the
    // parent is not a list, such as a group.
    const Document* parent = find_held(documents, parent_id(item));
    if (!parent || parent->kind != DocumentKind::List) return true;
    // Items of a trashed list fall back to the inbox.
    return is_trashed(*parent);
}

// An item is in today when its day is exactly today or its due date is today or earlier. The
// caller must give a real date: with an empty one, an item without a day would match.
bool in_today(const Document& item, std::string_view today) {
    if (day(item) == today) return true;
    const std::string_view due_date = due(item);
    // Dates written YYYY-MM-DD sort as text in calendar order, so "2024-03-09" <= "2024-03-10"
    // holds without parsing. The empty test is needed because empty text sorts before every date.
    return !due_date.empty() && due_date <= today;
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
    // Only tasks and notes are shown as items; lists, groups and steps are in no destination.
    if (item.kind != DocumentKind::Task && item.kind != DocumentKind::Note) return false;
    const bool trashed = is_trashed(item);
    // Trash is decided before done, so an item that is both shows in the trash and not under
    // completed.
    if (destination.is(SmartList::Trash)) return trashed;
    if (trashed) return false;
    const bool done = is_done(item);
    if (destination.is(SmartList::Completed)) return done;
    // From here on the item is neither trashed nor done, so the smart lists, tags and containers
    // below need not ask again.
    if (done) return false;
    switch (destination.kind()) {
    // The optional is filled, since the kind is Smart in this branch.
    case Destination::Kind::Smart: return in_smart_list(item, *destination.smart_list(), documents, today);
    case Destination::Kind::Tag: return is_set(item, destination.tag_field());
    // This compares ids only, so the container itself need not be held.
    case Destination::Kind::Container: return parent_id(item) == destination.container_id();
    // None reads as the empty text: the items under no parent.
    case Destination::Kind::None: return parent_id(item).empty();
    case Destination::Kind::Page: return false;
    }
    return false;
}

} // namespace

bool in_destination(const Document& item, const Destination& destination, const Documents& documents,
                    std::string_view today) {
    return in_destination_of(item, destination, documents, today);
}

// The same rules over shared documents; only the find_held overload differs.
bool in_destination(const Document& item, const Destination& destination, const SharedDocuments& documents,
                    std::string_view today) {
    return in_destination_of(item, destination, documents, today);
}

} // namespace ostrel
