#include <ostrel/model/document.hpp>

#include <utility>

namespace ostrel {

void SharedDocuments::put(DocumentRef document) {
    const auto found = m_documents.find(document->id);
    if (found == m_documents.end()) {
        m_documents.emplace(document->id, std::move(document));
        return;
    }
    auto entry = m_documents.extract(found);
    entry.key() = document->id;
    entry.mapped() = std::move(document);
    m_documents.insert(std::move(entry));
}

void SharedDocuments::put_if_absent(DocumentRef document) {
    if (m_documents.contains(document->id)) return;
    m_documents.emplace(document->id, std::move(document));
}

} // namespace ostrel
