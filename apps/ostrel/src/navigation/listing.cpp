#include "navigation/listing.hpp"

#include <kuv/base/utf8.hpp>
#include <kuv/persistence/fold.hpp>

#include <utility>

namespace ostrel::detail {

namespace {

ListedRef listed(DocumentRef shared) {
    const Document& document = *shared;
    auto made = std::make_shared<ListedDocument>();
    made->document = std::move(shared);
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

Listing::Listing(const SharedDocuments& documents) {
    for (const auto& [id, document] : documents) m_entries.emplace_hint(m_entries.end(), id, listed(document));
}

void Listing::put(DocumentRef document) {
    const std::string id = document->id;
    ListedRef after = listed(std::move(document));
    ListedRef before;
    if (auto found = m_entries.find(id); found != m_entries.end()) {
        before = std::exchange(found->second, after);
    } else {
        m_entries.emplace(id, after);
    }
    m_last_change = {++m_version, std::move(before), std::move(after)};
}

bool Listing::only_item_changed_since(std::uint64_t version) const {
    const auto is_list = [](const ListedRef& listed) { return listed && listed->document->kind == DocumentKind::List; };
    return m_version == version + 1 && !is_list(m_last_change.before) && !is_list(m_last_change.after);
}

} // namespace ostrel::detail
