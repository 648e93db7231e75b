/*
 * Keeps a searchable entry for each document, sorted by id, together with tables derived from
 * them: tag counts, lists and groups, and steps by parent. entry_of prepares the text, flags and
 * byte set once, so a search need not fold a document again. put and add change the entries first,
 * then the tables, and last record the change under a new version. A caller that remembers a
 * version can then ask whether the one change since was small enough to update its own results.
 */
#include "navigation/listing.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/model/sorted_by_id.hpp>

#include <kuv/base/utf8.hpp>
#include <kuv/persistence/fold.hpp>

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace ostrel::detail {

namespace {

bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether ASCII text, its letters lowered, holds the folded needle. A
// needle with other bytes is in none: folded ASCII is ASCII. The places the
// needle may start are found with memchr, for the first letter in either
// case, as fast as a search of a folded copy finds them.
bool lowered_mentions(std::string_view text, std::string_view needle) {
    if (needle.empty()) return true;
    // Without this test the count of starts below would wrap around.
    if (needle.size() > text.size()) return false;
    const char first = needle.front();
    const char upper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
    // The needle must fit behind its start: 8 bytes of text and a needle of 4 leave 5 starts, 0 to
    // 4. "Buy Milk" holds "milk" at 4, the last of them.
    const std::size_t starts = text.size() - needle.size() + 1;
    const auto next_start = [&](std::size_t from) {
        const char* begin = text.data() + from;
        const auto* lower_at = static_cast<const char*>(std::memchr(begin, first, starts - from));
        const auto* upper_at =
            upper == first ? nullptr : static_cast<const char*>(std::memchr(begin, upper, starts - from));
        // The nearer of the two cases comes first, so no start is skipped.
        const char* at = !lower_at ? upper_at : !upper_at ? lower_at : std::min(lower_at, upper_at);
        return at ? static_cast<std::size_t>(at - text.data()) : starts;
    };
    // After a failed match at the last start, next_start searches zero bytes and returns starts,
    // which ends the loop.
    for (std::size_t at = next_start(0); at < starts; at = next_start(at + 1)) {
        std::size_t matched = 1;
        while (matched < needle.size() && ascii_lowered(text[at + matched]) == needle[matched]) ++matched;
        if (matched == needle.size()) return true;
    }
    return false;
}

} // namespace

// The needle must be folded already; only the text is lowered here.
bool FoldedView::mentions(std::string_view needle) const {
    if (lower_as_read) return lowered_mentions(text, needle);
    return text.find(needle) != std::string_view::npos;
}

std::strong_ordering operator<=>(const FoldedView& a, const FoldedView& b) {
    // Two stored folded texts compare directly. If either is lowered as it is read, both go byte
    // by byte, as unsigned values, which is how string_view orders chars too.
    if (!a.lower_as_read && !b.lower_as_read) return a.text <=> b.text;
    const auto byte_of = [](const FoldedView& view, std::size_t at) {
        const char c = view.text[at];
        return static_cast<unsigned char>(view.lower_as_read ? ascii_lowered(c) : c);
    };
    const std::size_t common = std::min(a.text.size(), b.text.size());
    for (std::size_t at = 0; at < common; ++at) {
        if (const auto order = byte_of(a, at) <=> byte_of(b, at); order != 0) return order;
    }
    // With the shared part equal, the shorter text comes first.
    return a.text.size() <=> b.text.size();
}

FoldedView ListedDocument::folded_title() const {
    if (ascii_title) return {.text = title(*document), .lower_as_read = true};
    // A title with other bytes always has extras, as entry_of makes them for it, so the pointer
    // needs no test here.
    return {.text = extras->folded.view().substr(0, extras->folded_title_size), .lower_as_read = false};
}

FoldedView ListedDocument::folded_body() const {
    if (ascii_body) return {.text = body(*document), .lower_as_read = true};
    // The folded body follows the folded title in one string. With an ASCII title that size is 0
    // and the body starts at the front.
    return {.text = extras->folded.view().substr(extras->folded_title_size), .lower_as_read = false};
}

std::span<const std::string> ListedDocument::tags() const {
    if (!extras) return {};
    return extras->tags;
}

ListedRef Listing::entry_of(DocumentRef shared) {
    // The reference outlives the move below, because the entry then holds the same document.
    const Document& document = *shared;
    auto made = std::make_shared<ListedDocument>();
    made->document = std::move(shared);
    const std::string_view shown_title = title(document);
    const std::string_view notes = body(document);
    made->ascii_title = is_ascii(shown_title);
    made->ascii_body = is_ascii(notes);
    std::string folded = made->ascii_title ? std::string() : fold_text(shown_title);
    const std::size_t folded_title_size = folded.size();
    if (!made->ascii_body) folded += fold_text(notes);
    std::vector<std::string> tags = document.tags();
    // Title, body and tags share one set, so a needle with a byte missing from it can be ruled out
    // for all three at once.
    made->bytes.add(folded);
    if (made->ascii_title) made->bytes.add_lowered(shown_title);
    if (made->ascii_body) made->bytes.add_lowered(notes);
    for (const std::string& tag : tags) made->bytes.add(tag);
    // A plain ASCII document without tags gets no extras and so costs no second allocation.
    if (!made->ascii_title || !made->ascii_body || !tags.empty()) {
        tags.shrink_to_fit();
        made->extras = std::make_unique<const ListedExtras>(ListedExtras{
            .folded = folded, .folded_title_size = static_cast<std::uint32_t>(folded_title_size), .tags = std::move(tags)});
    }
    made->blank_title = kuv::utf8::trim(shown_title).empty();
    made->trashed = is_trashed(document);
    made->starred = is_starred(document);
    return made;
}

namespace {

// A null entry is no list; put records one as the earlier state of a new document.
bool is_list(const ListedRef& listed) { return listed && listed->document->kind == DocumentKind::List; }

} // namespace

namespace {

// The text in NFC; as it is when ICU cannot tell (it stays searchable as typed).
std::string composed(std::string text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::StringPiece piece(text.data(), static_cast<std::int32_t>(text.size()));
    // Text already in NFC is returned without a copy through the sink. The status is tested again
    // because the check itself can fail.
    if (U_FAILURE(status) || nfc->isNormalizedUTF8(piece, status) || U_FAILURE(status)) return text;
    std::string normal;
    icu::StringByteSink<std::string> sink(&normal);
    nfc->normalizeUTF8(0, piece, sink, nullptr, status);
    return U_SUCCESS(status) ? normal : text;
}

} // namespace

std::string fold_text(std::string_view text) {
    // Composing makes an accented letter and its base letter with a combining accent the same
    // bytes, so either finds the other. ASCII is already in NFC and needs only lowering.
    if (!is_ascii(text)) return composed(kuv::persistence::fold_case(text));
    std::string folded(text);
    for (char& c : folded) c = ascii_lowered(c);
    return folded;
}

namespace {

std::string_view id_of(const ListedRef& entry) { return entry->document->id; }

} // namespace

Listing::Listing(const SharedDocuments& documents) {
    m_entries.reserve(with_room(documents.size()));
    for (const auto& [id, document] : documents) {
        // Appending keeps the id order only because the documents are walked in that order.
        m_entries.push_back(entry_of(document));
        count_tags(*m_entries.back(), true);
        index(document, true);
    }
}

const ListedDocument* Listing::find(std::string_view id) const {
    const auto found = sorted_by_id::find(m_entries, id, id_of);
    return found == m_entries.end() ? nullptr : found->get();
}

void Listing::put(DocumentRef document) {
    ListedRef after = entry_of(std::move(document));
    ListedRef before;
    const auto place = sorted_by_id::place_of(m_entries, id_of(after), id_of);
    if (place != m_entries.end() && id_of(*place) == id_of(after)) before = std::exchange(*place, after);
    else sorted_by_id::insert(m_entries, place, after);
    // The old entry must leave the tables before the new one enters: both have the same id, so a
    // later removal would take out the new document.
    if (before) {
        count_tags(*before, false);
        index(before->document, false);
    }
    count_tags(*after, true);
    index(after->document, true);
    // An empty before marks a document that was not held.
    m_last_change = {.version = ++m_version, .before = std::move(before), .after = std::move(after), .added = {}};
}

void Listing::add(const std::vector<ListedRef>& entries) {
    // A held entry wins over a given one, and filed tells for each given entry whether it went in.
    const std::vector<bool> filed = sorted_by_id::merge(m_entries, entries, id_of, sorted_by_id::OnHeld::Keep);
    std::vector<ListedRef> added;
    added.reserve(entries.size());
    for (std::size_t n = 0; n < entries.size(); ++n) {
        // Counting an entry that was not filed would add its tags a second time.
        if (!filed[n]) continue;
        count_tags(*entries[n], true);
        index(entries[n]->document, true);
        added.push_back(entries[n]);
    }
    // An empty after marks a batch. The version moves on even when nothing was filed.
    m_last_change = {.version = ++m_version, .before = {}, .after = {}, .added = std::move(added)};
}

void Listing::count_tags(const ListedDocument& listed, bool add) {
    // A trashed document's tags do not count. When put trashes a document, the old entry takes its
    // uses off and the new one adds none; restoring it does the reverse.
    if (listed.trashed) return;
    for (const std::string& tag : listed.tags()) {
        if (add) {
            // A new tag starts from the zero that operator[] creates.
            ++m_tag_uses[tag];
        } else if (auto found = m_tag_uses.find(tag); found != m_tag_uses.end() && --found->second == 0) {
            m_tag_uses.erase(found);
        }
    }
}

// For a removal, pass the document as it was filed: a step is looked up under the parent it names,
// so after a move only the old version finds the old siblings.
void Listing::index(const DocumentRef& document, bool add) {
    if (document->kind == DocumentKind::List || document->kind == DocumentKind::Group) {
        if (add) m_containers.put(document);
        else m_containers.erase(document->id);
        return;
    }
    if (document->kind != DocumentKind::Step) return;
    const std::string_view parent = parent_id(*document);
    auto siblings = m_steps.find(parent);
    if (add) {
        if (siblings == m_steps.end()) siblings = m_steps.emplace(std::string(parent), SharedDocuments()).first;
        siblings->second.put(document);
    } else if (siblings != m_steps.end()) {
        siblings->second.erase(document->id);
        // A parent without steps keeps no entry.
        if (siblings->second.empty()) m_steps.erase(siblings);
    }
}

const SharedDocuments& Listing::steps_under(std::string_view item_id) const {
    // The empty set is static, so the returned reference stays good when the item has no steps.
    static const SharedDocuments none;
    const auto found = m_steps.find(item_id);
    return found == m_steps.end() ? none : found->second;
}

std::vector<std::string> Listing::tag_names() const {
    std::vector<std::string> names;
    names.reserve(m_tag_uses.size());
    for (const auto& [name, uses] : m_tag_uses) names.push_back(name);
    return names;
}

bool Listing::only_item_changed_since(std::uint64_t version) const {
    // Version 7 answers only for 8, as just the last change is kept. Both states are tested, since
    // a list on either side rules it out.
    return m_version == version + 1 && m_last_change.after && !is_list(m_last_change.before) &&
           !is_list(m_last_change.after);
}

bool Listing::only_items_added_since(std::uint64_t version) const {
    // An empty after tells a batch from a single put; a batch that filed nothing passes too.
    return m_version == version + 1 && !m_last_change.after && !std::ranges::any_of(m_last_change.added, is_list);
}

} // namespace ostrel::detail
