// The held documents as the item list searches and sorts them: each shared
// version with what the list compares it by, worked out once per version
// (a typed letter compares folded texts only). A new version replaces the
// entry as a whole; rows that hold the old one keep it until derived again.
// The listing also counts the live documents carrying each tag, and keeps
// the lists and groups apart and the steps by the item they belong to, so
// the sidebar, the pickers and the editor's steps follow a change without a
// walk over every document.
#pragma once

#include "navigation/byte_set.hpp"

#include <ostrel/model/compact_text.hpp>
#include <ostrel/scene/scene.hpp>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::detail {

// A case-folded text: held folded, or ASCII held as written, whose letters
// are lowered as it is read (folding changes nothing else in ASCII). Orders
// and compares as the folded text would.
struct FoldedView {
    std::string_view text;
    bool lower_as_read = false;

    // Whether it holds the folded needle.
    [[nodiscard]] bool mentions(std::string_view needle) const;

    friend std::strong_ordering operator<=>(const FoldedView& a, const FoldedView& b);
    friend bool operator==(const FoldedView& a, const FoldedView& b) { return (a <=> b) == 0; }
};

// What few items have: a title or notes that are not ASCII, folded, and
// tags.
struct ListedExtras {
    // The title unless it is ASCII, then the notes unless they are,
    // case-folded as the search needle is.
    CompactText folded;
    std::uint32_t folded_title_size = 0;
    // Tag names, stored lower case already.
    std::vector<std::string> tags;
};

// Titles and notes of ASCII alone are not copied folded: folding only
// lowers their letters, which the search and the sort do as they read them,
// and nearly every item's texts are ASCII. What other items have more sits
// behind one pointer. What the document answers as quickly (its due date)
// is read from it. There is one entry per item.
struct ListedDocument {
    DocumentRef document;
    // None for an item with ASCII texts and no tags.
    std::unique_ptr<const ListedExtras> extras;
    // The bytes of the folded texts and the tag names, for the search.
    ByteSet bytes;
    // A blank title shows (and sorts as) the kind's placeholder instead.
    bool blank_title : 1 = false;
    bool trashed : 1 = false;
    bool starred : 1 = false;
    // The title and the notes are ASCII, read as stored with their letters lowered.
    bool ascii_title : 1 = false;
    bool ascii_body : 1 = false;

    [[nodiscard]] FoldedView folded_title() const;
    [[nodiscard]] FoldedView folded_body() const;
    [[nodiscard]] std::span<const std::string> tags() const;
};
static_assert(sizeof(ListedDocument) == 40);

using ListedRef = std::shared_ptr<const ListedDocument>;

// The text case-folded as kuv::persistence::fold_case folds it, then in
// Unicode's composed normal form (NFC), so canonically equivalent texts
// ("é" as one character or as "e" and an accent) fold alike; without the
// round through ICU for plain ASCII (which only A to Z change).
[[nodiscard]] std::string fold_text(std::string_view text);

// The last change: the version it made and either one put (the document's
// entries before, none for a new document, and after) or the entries of
// documents added together (`added`, with neither before nor after).
struct ListingChange {
    std::uint64_t version = 0;
    ListedRef before;
    ListedRef after;
    std::vector<ListedRef> added;
};

class Listing {
public:
    explicit Listing(const SharedDocuments& documents);

    void put(DocumentRef document);

    // The entry of a document, worked out apart from the listing (as stored
    // documents are read) so that `add` only files it.
    [[nodiscard]] static ListedRef entry_of(DocumentRef document);

    // Lists the entries of documents it does not hold yet (stored ones read
    // in parts) as one change; a held one is the later version, so it stays.
    void add(const std::vector<ListedRef>& entries);

    // In byte order of the ids of the documents the entries hold.
    [[nodiscard]] const std::vector<ListedRef>& entries() const { return m_entries; }
    // The entry of the document with the id; none when it is not listed.
    [[nodiscard]] const ListedDocument* find(std::string_view id) const;

    // Grows with every put, so a derivation can tell that nothing changed
    // since it ran, or that one document did.
    [[nodiscard]] std::uint64_t version() const { return m_version; }
    [[nodiscard]] const ListingChange& last_change() const { return m_last_change; }

    // Whether what was derived at `version` needs only the last change
    // applied: it is the one put since, and not to a list (whose change
    // moves its items in and out of the inbox).
    [[nodiscard]] bool only_item_changed_since(std::uint64_t version) const;
    // Whether what was derived at `version` needs only the added entries of
    // the last change merged in: they are the change since, and no list is
    // among them (an item under it would leave the inbox).
    [[nodiscard]] bool only_items_added_since(std::uint64_t version) const;

    // The names of the tags set on documents not in the trash, in byte order.
    [[nodiscard]] std::vector<std::string> tag_names() const;

    // Every held list and group, trashed ones included.
    [[nodiscard]] const SharedDocuments& containers() const { return m_containers; }
    // The held steps whose parent is the item, trashed ones included.
    [[nodiscard]] const SharedDocuments& steps_under(std::string_view item_id) const;

private:
    std::vector<ListedRef> m_entries;
    std::uint64_t m_version = 0;
    ListingChange m_last_change;
    // How many live documents carry each tag; no entry for none.
    std::map<std::string, std::size_t, std::less<>> m_tag_uses;

    // Lists and groups by id; steps by their parent, then by id.
    SharedDocuments m_containers;
    std::map<std::string, SharedDocuments, std::less<>> m_steps;

    void count_tags(const ListedDocument& listed, bool add);
    void index(const DocumentRef& document, bool add);
};

} // namespace ostrel::detail
