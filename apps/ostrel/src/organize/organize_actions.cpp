/*
 * Derives the organise page's rows from the documents it is given and turns the page's form and
 * trash button into calls on the scene.
 */
#include "organize_actions.hpp"

#include <ostrel/model/fields.hpp>

#include <kuv/base/utf8.hpp>

#include <algorithm>

namespace ostrel::organize {

std::vector<SectionRow> section_rows(const SharedDocuments& documents, DocumentKind kind) {
    std::vector<SectionRow> rows;
    for (const auto& [id, held] : documents) {
        const Document& document = *held;
        if (document.kind == kind) rows.push_back(SectionRow{is_trashed(document), std::string(id)});
    }
    // False sorts before true, so {false, "b"} comes before {true, "a"}.
    std::ranges::sort(rows);
    return rows;
}

void create_collection(const kuv::Signal<std::string>& name, const Scene& scene, DocumentKind kind) {
    const std::string typed = name.get_untracked();
    const auto title = kuv::utf8::trim(typed);
    if (title.empty()) return;
    if (scene.create(kind, title, "")) name.set(std::string());
}

// The new value comes from the row as passed, not from the held document.
void toggle_trash(const Scene& scene, const SectionRow& row) { scene.edit_field(row.id, field::trash, row.in_trash ? "0" : "1"); }

} // namespace ostrel::organize
