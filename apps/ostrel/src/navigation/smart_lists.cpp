/*
 * One table gives the smart lists their order, icon and tint, and everything here reads from it:
 * the lookups by position or destination name, the style, and the counts. The counts come out in
 * table order, so a position means the same list in both. Deriving them either adjusts the kept
 * counts by the listing's last change or recounts every document, then records the date and
 * listing version they stand for.
 */
#include <ostrel/navigation/destination.hpp>
#include <ostrel/navigation/destinations.hpp>

#include "navigation/smart_list_counts.hpp"

#include <kuv/localization/lookup.hpp>

#include <array>

namespace ostrel {

namespace {

struct SmartListLook {
    SmartList list;
    std::string_view icon;
    kuv::Rgba tint;

    [[nodiscard]] std::string_view destination() const { return destination_name(list); }
};

// In sidebar order; the label of each is the message named like its destination.
constexpr std::array<SmartListLook, smart_list_count> smart_lists = {{
    {SmartList::Inbox, "inbox", kuv::Rgba::from_bytes(121, 101, 190)},
    {SmartList::Today, "sun", kuv::Rgba::from_bytes(189, 112, 27)},
    {SmartList::Planned, "calendar", kuv::Rgba::from_bytes(196, 89, 114)},
    {SmartList::Starred, "star", kuv::Rgba::from_bytes(189, 112, 27)},
    {SmartList::All, "stack", kuv::Rgba::from_bytes(57, 121, 184)},
    {SmartList::Notes, "kind_note", kuv::Rgba::from_bytes(36, 135, 114)},
    {SmartList::Completed, "kind_todo", kuv::Rgba::from_bytes(36, 135, 114)},
    {SmartList::Trash, "trash_bin", kuv::Rgba::from_bytes(115, 131, 150)},
}};

const SmartListLook& smart_list_of(std::string_view destination) {
    for (const SmartListLook& look : smart_lists) {
        if (look.destination() == destination) return look;
    }
    // An unknown name gets the first row, the inbox, so callers always have a look to show.
    return smart_lists.front();
}

// Adds (or with -1 takes away) the document's place in each smart list.
void count_document(std::vector<std::size_t>& counts, const Document& document, const SharedDocuments& documents,
                    std::string_view today, int sign) {
    // No early exit: one document may count in several lists.
    for (std::size_t position = 0; position < smart_lists.size(); ++position) {
        // A sign of -1 converts to the largest size_t, and unsigned addition wraps, so 5 becomes
        // 4.
        if (in_destination(document, Destination::smart(smart_lists[position].list), documents, today))
            counts[position] += static_cast<std::size_t>(sign);
    }
}

} // namespace

std::string_view smart_list_destination(std::size_t position) {
    return position < smart_lists.size() ? smart_lists[position].destination() : smart_lists.front().destination();
}

SmartListStyle smart_list_style(std::string_view destination) {
    const SmartListLook& look = smart_list_of(destination);
    return {kuv::localization::localize(look.destination()), look.icon, look.tint};
}

namespace detail {

SmartListCounts::SmartListCounts(kuv::Signal<SharedDocuments> documents, kuv::Signal<std::string> today,
                                 std::shared_ptr<const Listing> listing)
    : m_documents(std::move(documents)), m_today(std::move(today)), m_listing(std::move(listing)) {}

std::vector<std::size_t> SmartListCounts::derive() {
    std::string date = m_today.get();
    m_documents.with([&](const SharedDocuments& all) {
        // The old version is judged against the present documents too. That takes away what it
        // once added only because a changed list, which could move other items, is excluded here.
        if (m_date == date && m_listing->only_item_changed_since(m_version)) {
            const ListingChange& change = m_listing->last_change();
            if (change.before) count_document(m_counts, *change.before->document, all, date, -1);
            count_document(m_counts, *change.after->document, all, date, 1);
            return;
        }
        if (m_date == date && m_listing->only_items_added_since(m_version)) {
            for (const ListedRef& added : m_listing->last_change().added) count_document(m_counts, *added->document, all, date, 1);
            return;
        }
        // The first call lands here, since an unset date equals no string; this sizes the counts
        // before they are indexed.
        m_counts.assign(smart_lists.size(), 0);
        for (const auto& [id, document] : all) count_document(m_counts, *document, all, date, 1);
    });
    // The returns above leave only the lambda, so this runs on every path.
    m_date = std::move(date);
    m_version = m_listing->version();
    return m_counts;
}

} // namespace detail

} // namespace ostrel
