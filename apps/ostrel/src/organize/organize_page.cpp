/*
 * Builds the page on which groups and lists are created, renamed, coloured and moved to or from
 * the trash, with one section per kind. A section puts a creation form above rows keyed by
 * document id and derived from the scene's containers, so a change made through a control comes
 * back as updated rows. Controls keep the id and a copy of the scene, and look up titles and the
 * trash flag when they need them.
 */
#include "organize/organize_actions.hpp"
#include "views/message_text.hpp"

#include <ostrel/views/details_pane.hpp>
#include <ostrel/views/field_binding.hpp>
#include <ostrel/views/organize.hpp>
#include <ostrel/navigation/destinations.hpp>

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
    // Message keys rather than the words shown, so those that double as identifiers stay the same
    // in every language.
    const char* title;
    const char* name;        // the name field's placeholder and identifier
    const char* named_name;  // each row's name field, named after its row
    const char* create;      // the create button's title and identifier
};

SectionTexts texts_of(DocumentKind kind) {
    // Any kind but Group gets the lists' texts; the page asks only for Group and List.
    if (kind == DocumentKind::Group) return {"groups", "group_name", "group_name_named", "new_group"};
    return {"lists", "list_name", "list_name_named", "new_list"};
}

// The accessible name of a row's control, with the row's title in it: every
// row has the same controls, and a screen reader tells them apart only so.
kuv::Text row_control_name(const Scene& scene, const std::string& id, std::string key) {
    // Looks the title up on each call, so a rename reaches the name; it owns its id and key
    // because it outlives this function.
    return [scene, id, key = std::move(key)] {
        const auto containers = scene.containers();
        const auto found = containers.find(id);
        // An id that has left the containers gives an empty title instead of a dereference of
        // end().
        const std::string title = found == containers.end() ? std::string() : display_title(*found->second);
        return kuv::localization::LocalizedText(key).arg("title", title).resolve();
    };
}

kuv::Container form_row(const Scene& scene, DocumentKind kind, const SectionTexts& texts) {
    // Keeps what was typed until a create succeeds.
    const auto name = kuv::create_signal(kuv::current_owner(), std::string());
    // Shared by the field's submit and the button, so both clear or keep the typed name alike.
    auto create = [scene, kind, name] { organize::create_collection(name, scene, kind); };
    auto field = kuv::TextField::of(name).placeholder(message_text(texts.name)).on_submit(create)
                 | kuv::id(texts.name) | kuv::fill(kuv::FillAxis::Horizontal);
    auto button = kuv::button(message_text(texts.create), create) | kuv::id(texts.create);
    return kuv::row({8.0, kuv::CrossAlignment::Centre}, std::move(field), std::move(button));
}

kuv::AnyPieceBox organize_row(const kuv::RowHandle<organize::SectionRow>& row, const Scene& scene, DocumentKind kind,
                              const SectionTexts& texts) {
    // The id is the row's key, so a later value under this handle can differ only in in_trash;
    // reading it once, untracked, is enough.
    const std::string id = kuv::untracked([&] { return row.get().id; });
    kuv::PieceGroup parts;
    // Its typing is a step of the scene's edit history, as an item's title is.
    parts.push_back(kuv::erase(kuv::TextField(FieldBinding(scene, id, "title").text()).typing_undo(kuv::TypingUndo::Application)
                               | kuv::accessibility_label(row_control_name(scene, id, texts.named_name))
                               | kuv::fill(kuv::FillAxis::Horizontal)));
    parts.push_back(color_chooser(scene, id, row_control_name(scene, id, "color_named")));
    if (kind == DocumentKind::List)
        parts.push_back(parent_picker(scene, id, ParentKind::Group, row_control_name(scene, id, "group_named")));
    // A tracked read, unlike the id's: the button's text and accessible name follow the flag,
    // "restore" becoming "move_trash" once the row is out of the trash.
    const auto trash_key = [row] { return row.get().in_trash ? "restore" : "move_trash"; };
    // A press reads the row as it is at that moment, so toggle_trash gets the current flag and not
    // the one the row was built with.
    parts.push_back(kuv::erase(
        kuv::button([trash_key] { return kuv::localization::localize(trash_key()); },
                    [row, scene] { organize::toggle_trash(scene, kuv::untracked([&] { return row.get(); })); })
        | kuv::accessibility_label([scene, id, trash_key] {
              // The key becomes "restore_named" or "move_trash_named", chosen again whenever the
              // name is evaluated.
              return row_control_name(scene, id, std::string(trash_key()) + "_named").get();
          })));
    return kuv::erase(kuv::column(std::move(parts), 8.0, kuv::CrossAlignment::Leading) | kuv::padding(8.0));
}

kuv::AnyPieceBox organize_section(const Scene& scene, DocumentKind kind) {
    const SectionTexts texts = texts_of(kind);
    // With the id alone as key, a row whose in_trash flips is still the same row, though
    // section_rows now sorts it into the other part.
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
