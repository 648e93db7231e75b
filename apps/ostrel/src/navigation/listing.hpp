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

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::detail {

// The names of the tags an item carries, behind one pointer, as most items
// carry none. Walked as a range of texts.
class ListedTags {
public:
    ListedTags() = default;
    explicit ListedTags(std::vector<std::string> names);

    [[nodiscard]] const std::string* begin() const { return m_names ? m_names->data() : nullptr; }
    [[nodiscard]] const std::string* end() const { return m_names ? m_names->data() + m_names->size() : nullptr; }
    [[nodiscard]] bool empty() const { return begin() == end(); }

private:
    std::unique_ptr<const std::vector<std::string>> m_names;
};

// Views (`due`) point into the document, which the entry holds. The folded
// title and notes share one text: one allocation per entry, not two. Notes
// of ASCII alone are not copied: folding only lowers their letters, which
// the search does as it reads them, and notes are most of an item's text.
// The members are ordered so the entry has no padding: there is one per item.
struct ListedDocument {
    DocumentRef document;
    // The title then, unless they are ASCII, the notes, case-folded as the
    // search needle is.
    CompactText folded;
    // Tag names, stored lower case already.
    ListedTags tags;
    // The bytes of the folded texts and the tag names, for the search.
    ByteSet bytes;
    std::string_view due;
    std::uint32_t folded_title_size = 0;
    // A blank title shows (and sorts as) the kind's placeholder instead.
    bool blank_title = false;
    bool trashed = false;
    bool starred = false;
    // The notes are ASCII, searched as stored with their letters lowered.
    bool ascii_body = false;

    [[nodiscard]] std::string_view folded_title() const { return folded.view().substr(0, folded_title_size); }
    // Whether the notes, folded, hold the folded needle.
    [[nodiscard]] bool body_mentions(std::string_view needle) const;
};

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
