#include "editor_parts.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/views/field_binding.hpp>

#include <kuv/base/utf8.hpp>
#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/for_each.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/reactive/tracking.hpp>

#include <algorithm>

namespace ostrel::editor {

namespace {

// The item's live steps, oldest first.
std::vector<Document> steps_of(const Scene& scene, const std::string& item_id) {
    std::vector<Document> steps;
    for (const auto& [id, held] : scene.steps_under(item_id)) {
        if (!is_trashed(*held)) steps.push_back(*held);
    }
    std::sort(steps.begin(), steps.end(), compare_steps);
    return steps;
}

// A control's name with its step's title in it: every step has the same
// controls, and a screen reader tells them apart only so.
kuv::Text named_after(const FieldBinding& title_text, const char* key) {
    return [title_text, key] { return kuv::localization::LocalizedText(key).arg("title", title_text.read()).resolve(); };
}

kuv::AnyPieceBox step_row(const Scene& scene, const std::string& step_id) {
    const FieldBinding trash(scene, step_id, field::trash);
    const FieldBinding title_text(scene, step_id, field::title);
    auto done = kuv::toggle(FieldBinding(scene, step_id, field::done).flag())
                | kuv::accessibility_label(named_after(title_text, "done_named"));
    // Its typing is a step of the scene's edit history, as the item's title is.
    auto title = kuv::TextField(title_text.text()).typing_undo(kuv::TypingUndo::Application)
                 | kuv::accessibility_label(named_after(title_text, "step_title_named"))
                 | kuv::fill(kuv::FillAxis::Horizontal);
    // A removed step stays in the store, trashed, and leaves the list.
    auto remove = kuv::button(message("remove_step"), [trash] { trash.write("1"); })
                      .icon(kuv::ButtonIcon{kuv::Symbol::Remove})
                  | kuv::accessibility_label(named_after(title_text, "remove_step_named"));
    return kuv::erase(kuv::row({.spacing = 8}, std::move(done), std::move(title), std::move(remove)));
}

} // namespace

kuv::AnyPieceBox steps_section(const Scene& scene, const ItemRef& item) {
    const auto input = entry_text(item);
    auto add_step = [scene, item, input] {
        const std::string typed = input.get_untracked();
        const std::string_view title = kuv::utf8::trim(typed);
        if (title.empty()) return;
        if (scene.create(DocumentKind::Step, title, item.get_untracked())) input.set(std::string());
    };
    auto steps = kuv::for_each<Document>(
        [scene, item] { return steps_of(scene, item.get()); }, [](const Document& step) { return step.id; },
        [scene](kuv::RowHandle<Document> row) { return step_row(scene, kuv::untracked([&] { return row.key(); })); });
    return list_section("steps", kuv::erase(std::move(steps)),
                        {input, "step_hint", "step_input", "add_step", std::move(add_step)});
}

} // namespace ostrel::editor
