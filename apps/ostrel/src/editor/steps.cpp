#include "editor_parts.hpp"

#include <ostrel/views/field_binding.hpp>

#include <kuv/pieces/button.hpp>
#include <kuv/pieces/card.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/for_each.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/reactive/tracking.hpp>

#include <algorithm>

namespace ostrel::editor {

namespace {

// The item's live steps, oldest first.
std::vector<Document> steps_of(const Scene& scene, const std::string& item_id) {
    return scene.documents.with([&](const Documents& documents) {
        std::vector<Document> steps;
        for (const auto& [id, document] : documents) {
            if (document.kind == DocumentKind::Step && document.get("parent") == item_id && document.get("trash") != "1") {
                steps.push_back(document);
            }
        }
        std::sort(steps.begin(), steps.end(), compare_steps);
        return steps;
    });
}

kuv::AnyPieceBox step_row(const Scene& scene, const std::string& step_id) {
    const FieldBinding trash(scene, step_id, "trash");
    return kuv::erase(kuv::row(
        kuv::group(kuv::toggle(FieldBinding(scene, step_id, "done").flag()) | kuv::accessibility_label(message("done")),
                   kuv::TextField(FieldBinding(scene, step_id, "title").text()) | kuv::fill(kuv::FillAxis::Horizontal),
                   kuv::button(message("remove_step"), [trash] { trash.write("1"); }).icon(kuv::ButtonIcon{kuv::Symbol::Remove})),
        8));
}

} // namespace

kuv::AnyPieceBox steps_section(const Scene& scene, const std::string& item_id) {
    const auto input = kuv::create_signal(kuv::current_owner(), std::string());
    auto add_step = [scene, item_id, input] {
        const std::string typed = input.get_untracked();
        const auto first = typed.find_first_not_of(" \t\r\n\f\v");
        if (first == std::string::npos) return;
        const auto last = typed.find_last_not_of(" \t\r\n\f\v");
        if (scene.create(DocumentKind::Step, std::string_view(typed).substr(first, last - first + 1), item_id)) {
            input.set(std::string());
        }
    };
    auto steps = kuv::for_each<Document>(
        [scene, item_id] { return steps_of(scene, item_id); }, [](const Document& step) { return step.id; },
        [scene](kuv::RowHandle<Document> row) { return step_row(scene, kuv::untracked([&] { return row.key(); })); });
    return kuv::erase(kuv::section(
        kuv::group(kuv::column(kuv::group(std::move(steps)), 4),
                   kuv::row(kuv::group(kuv::TextField::of(input).placeholder(message("step_hint")).on_submit(add_step)
                                           | kuv::fill(kuv::FillAxis::Horizontal) | kuv::id("step_input"),
                                       kuv::button(message("add_step"), add_step) | kuv::id("add_step")),
                            8)),
        message("steps")));
}

} // namespace ostrel::editor
