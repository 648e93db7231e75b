#include "organize/organize_actions.hpp"
#include "views/message_text.hpp"

#include <ostrel/views/details_pane.hpp>
#include <ostrel/views/field_binding.hpp>
#include <ostrel/views/organize.hpp>

#include <kuv/localization/lookup.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/card.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/for_each.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/scroll.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/tracking.hpp>

namespace ostrel {

namespace {

// What differs between the groups' section and the lists' section.
struct SectionTexts {
    const char* title;
    const char* name;    // the name field's placeholder and identifier, and each row's name label
    const char* create;  // the create button's title and identifier
};

SectionTexts texts_of(DocumentKind kind) {
    if (kind == DocumentKind::Group) return {"groups", "group_name", "new_group"};
    return {"lists", "list_name", "new_list"};
}

kuv::Container form_row(const Scene& scene, DocumentKind kind, const SectionTexts& texts) {
    // Keeps what was typed until a create succeeds.
    const auto name = kuv::create_signal(kuv::current_owner(), std::string());
    auto create = [scene, kind, name] { organize::create_collection(name, scene, kind); };
    auto field = kuv::TextField::of(name).placeholder(message_text(texts.name)).on_submit(create)
                 | kuv::id(texts.name) | kuv::fill(kuv::FillAxis::Horizontal);
    auto button = kuv::button(message_text(texts.create), create) | kuv::id(texts.create);
    return kuv::row({8.0, kuv::CrossAlignment::Centre}, std::move(field), std::move(button));
}

kuv::AnyPieceBox organize_row(const kuv::RowHandle<organize::SectionRow>& row, const Scene& scene, DocumentKind kind,
                              const SectionTexts& texts) {
    const std::string id = kuv::untracked([&] { return row.get().id; });
    kuv::PieceGroup parts;
    // Its typing is a step of the scene's edit history, as an item's title is.
    parts.push_back(kuv::erase(kuv::TextField(FieldBinding(scene, id, "title").text()).typing_undo(kuv::TypingUndo::Application)
                               | kuv::accessibility_label(message_text(texts.name))
                               | kuv::fill(kuv::FillAxis::Horizontal)));
    parts.push_back(color_chooser(scene, id));
    if (kind == DocumentKind::List) parts.push_back(parent_picker(scene, id, ParentKind::Group));
    parts.push_back(kuv::erase(kuv::button([row] { return kuv::localization::localize(row.get().in_trash ? "restore" : "move_trash"); },
                                           [row, scene] { organize::toggle_trash(scene, kuv::untracked([&] { return row.get(); })); })));
    return kuv::erase(kuv::column(std::move(parts), 8.0, kuv::CrossAlignment::Leading) | kuv::padding(8.0));
}

kuv::AnyPieceBox organize_section(const Scene& scene, DocumentKind kind) {
    const SectionTexts texts = texts_of(kind);
    auto rows = kuv::for_each<organize::SectionRow>(
        [scene, kind] { return organize::section_rows(scene.containers(), kind); },
        [](const organize::SectionRow& row) { return row.id; },
        [scene, kind, texts](kuv::RowHandle<organize::SectionRow> row) { return organize_row(row, scene, kind, texts); });
    return kuv::erase(
        kuv::section(kuv::group(form_row(scene, kind, texts), kuv::column({.spacing = 4.0}, std::move(rows))), message_text(texts.title)));
}

} // namespace

kuv::AnyPieceBox organize_page(const Scene& scene) {
    auto content = kuv::column({.spacing = 16.0}, kuv::label(message_text("organize_intro")),
                               organize_section(scene, DocumentKind::Group), organize_section(scene, DocumentKind::List))
                   | kuv::padding(16.0) | kuv::fill(kuv::FillAxis::Horizontal);
    return kuv::erase(kuv::scroll(kuv::erase(std::move(content))) | kuv::fill(kuv::FillAxis::Both));
}

} // namespace ostrel
