#include "navigation/listing.hpp"

#include <kuv/base/utf8.hpp>
#include <kuv/persistence/fold.hpp>

#include <algorithm>
#include <utility>

namespace ostrel::detail {

namespace {

// The field's winning value without a copy; empty when absent.
std::string_view value_of(const Document& document, std::string_view field_name) {
    const auto field = document.fields.find(field_name);
    if (field == document.fields.end()) return {};
    const auto tip = field->second.pick_tip(field_name);
    return tip ? tip->second : std::string_view();
}

ListedRef listed(DocumentRef shared) {
    const Document& document = *shared;
    auto made = std::make_shared<ListedDocument>();
    made->document = std::move(shared);
    const std::string_view title = value_of(document, "title");
    made->folded_title = fold_text(title);
    made->folded_body = fold_text(value_of(document, "body"));
    made->blank_title = kuv::utf8::trim(title).empty();
    made->tags = document.tags();
    made->trashed = value_of(document, "trash") == "1";
    made->due = value_of(document, "due");
    made->starred = value_of(document, "star") == "1";
    return made;
}

} // namespace

std::string fold_text(std::string_view text) {
    const bool ascii = std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return kuv::persistence::fold_case(text);
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

Listing::Listing(const SharedDocuments& documents) {
    for (const auto& [id, document] : documents) {
        const auto entry = m_entries.emplace_hint(m_entries.end(), id, listed(document));
        count_tags(*entry->second, true);
    }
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
    if (before) count_tags(*before, false);
    count_tags(*after, true);
    m_last_change = {++m_version, std::move(before), std::move(after)};
}

void Listing::adopt(Listing&& built) {
    const std::uint64_t version = m_version;
    *this = std::move(built);
    // Two past the last: no derivation mistakes the whole change for one put.
    m_version = version + 2;
    m_last_change = {};
}

void Listing::count_tags(const ListedDocument& listed, bool add) {
    if (listed.trashed) return;
    for (const std::string& tag : listed.tags) {
        if (add) {
            ++m_tag_uses[tag];
        } else if (auto found = m_tag_uses.find(tag); found != m_tag_uses.end() && --found->second == 0) {
            m_tag_uses.erase(found);
        }
    }
}

std::vector<std::string> Listing::tag_names() const {
    std::vector<std::string> names;
    names.reserve(m_tag_uses.size());
    for (const auto& [name, uses] : m_tag_uses) names.push_back(name);
    return names;
}

bool Listing::only_item_changed_since(std::uint64_t version) const {
    const auto is_list = [](const ListedRef& listed) { return listed && listed->document->kind == DocumentKind::List; };
    return m_version == version + 1 && !is_list(m_last_change.before) && !is_list(m_last_change.after);
}

} // namespace ostrel::detail
