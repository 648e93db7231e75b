/*
 * Holds shared documents in one sequence sorted by id, so that a lookup and an insert use the same
 * search for the place. The single forms find the place and then replace, insert or leave alone;
 * the batch forms build their entries first and hand them to one merge. Every change must keep the
 * id order, since each lookup relies on it.
 */
#include <ostrel/model/document.hpp>
#include <ostrel/model/sorted_by_id.hpp>

#include <stdexcept>
#include <utility>

namespace ostrel {

namespace {

std::string_view id_of(const SharedDocuments::value_type& entry) { return entry.first; }

} // namespace

void SharedDocuments::put(DocumentRef document) {
    // The view reads the document's own id. Moving the reference later does not move the document,
    // so the view stays good.
    const std::string_view id = document->id;
    const auto place = sorted_by_id::place_of(m_documents, id, id_of);
    if (place != m_documents.end() && place->first == id) *place = {id, std::move(document)};
    else sorted_by_id::insert(m_documents, place, {id, std::move(document)});
}

// The held document wins here, where put lets the new one win.
void SharedDocuments::put_if_absent(DocumentRef document) {
    const std::string_view id = document->id;
    const auto place = sorted_by_id::place_of(m_documents, id, id_of);
    if (place == m_documents.end() || place->first != id) sorted_by_id::insert(m_documents, place, {id, std::move(document)});
}

void SharedDocuments::put_each(std::vector<DocumentRef> documents, bool replace) {
    std::vector<value_type> incoming;
    incoming.reserve(documents.size());
    for (DocumentRef& document : documents) {
        // Taken before the move below, which leaves the reference in the input vector empty.
        const std::string_view id = document->id;
        incoming.emplace_back(id, std::move(document));
    }
    (void)sorted_by_id::merge(m_documents, std::move(incoming), id_of,
                              replace ? sorted_by_id::OnHeld::Replace : sorted_by_id::OnHeld::Keep);
}

void SharedDocuments::put_all(std::vector<DocumentRef> documents) { put_each(std::move(documents), true); }

void SharedDocuments::put_all_if_absent(std::vector<DocumentRef> documents) { put_each(std::move(documents), false); }

void SharedDocuments::erase(std::string_view id) {
    const auto found = sorted_by_id::find(m_documents, id, id_of);
    if (found != m_documents.end()) m_documents.erase(found);
}

SharedDocuments::const_iterator SharedDocuments::find(std::string_view id) const {
    return sorted_by_id::find(m_documents, id, id_of);
}

// For ids the caller knows are held; an unknown one throws. The result refers to the entry itself,
// so a later change to the set can invalidate it.
const DocumentRef& SharedDocuments::at(std::string_view id) const {
    const auto found = find(id);
    if (found == end()) throw std::out_of_range("no held document with this id");
    return found->second;
}

} // namespace ostrel
