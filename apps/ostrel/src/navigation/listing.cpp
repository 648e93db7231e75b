#include "navigation/listing.hpp"

#include <kuv/base/utf8.hpp>
#include <kuv/persistence/fold.hpp>

namespace ostrel::detail {

namespace {

ListedRef listed(const Document& document) {
    auto made = std::make_shared<ListedDocument>();
    made->document = std::make_shared<const Document>(document);
    const std::string title = document.get("title");
    made->folded_title = kuv::persistence::fold_case(title);
    made->folded_body = kuv::persistence::fold_case(document.get("body"));
    made->blank_title = kuv::utf8::trim(title).empty();
    made->tags = document.tags();
    made->due = document.get("due");
    made->starred = document.get("star") == "1";
    return made;
}

} // namespace

Listing::Listing(const Documents& documents) {
    for (const auto& [id, document] : documents) m_entries.emplace_hint(m_entries.end(), id, listed(document));
}

void Listing::put(const Document& document) {
    m_entries.insert_or_assign(document.id, listed(document));
    ++m_version;
}

} // namespace ostrel::detail
