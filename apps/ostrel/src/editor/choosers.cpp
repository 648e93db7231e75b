/*
 * Builds the labelled pickers for an item's parent and colour. Both bind straight to a document
 * field through `FieldBinding`, so a choice is written at once and the picker shows what the field
 * holds. The parent's options come from the scene's live containers, the colours from a fixed
 * list.
 */
#include "editor_parts.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/navigation/destinations.hpp>
#include <ostrel/views/details_pane.hpp>
#include <ostrel/views/field_binding.hpp>

#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/labeled.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/picker.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace ostrel {

namespace {

using Options = std::vector<kuv::PickerOption<std::string>>;

// The live documents of the kind among these as (title, id), by title then id.
std::vector<std::pair<std::string, std::string>> parents_of_kind(const SharedDocuments& documents, DocumentKind kind) {
    std::vector<std::pair<std::string, std::string>> parents;
    for (const auto& [id, held] : documents) {
        const Document& document = *held;
        if (document.kind == kind && !is_trashed(document)) parents.emplace_back(display_title(document), id);
    }
    // Pairs compare by title first, so the id only settles the order of containers that share a
    // title.
    std::sort(parents.begin(), parents.end());
    return parents;
}

// The picker, named when its title beside it does not tell it apart.
template <class Picker>
kuv::AnyPieceBox with_name(Picker picker, std::optional<kuv::Text> name) {
    if (!name) return kuv::erase(std::move(picker));
    return kuv::erase(std::move(picker) | kuv::accessibility_label(std::move(*name)));
}

} // namespace

kuv::AnyPieceBox parent_picker(const Scene& scene, const ItemRef& item, ParentKind kind, std::optional<kuv::Text> name) {
    const bool groups = kind == ParentKind::Group;
    // A function, not a finished list: the containers are read when the picker calls it, so later
    // additions, renames and trashing can show.
    auto options = [scene, groups] {
        // The first option's value is the empty string, so choosing it clears the parent field.
        Options options{{std::string(), editor::message(groups ? "no_group" : "inbox")}};
        const auto parents = parents_of_kind(scene.containers(), groups ? DocumentKind::Group : DocumentKind::List);
        // The pair is (title, id) for sorting, while an option takes the stored value first, then
        // the text shown.
        for (const auto& [title, id] : parents) options.push_back({id, title});
        return options;
    };
    auto picker = kuv::picker<std::string>(std::move(options), FieldBinding(scene, item, field::parent).text())
                  | kuv::id("parent_picker");
    return kuv::erase(kuv::labeled(editor::message(groups ? "group" : "list"), with_name(std::move(picker), std::move(name))));
}

kuv::AnyPieceBox color_chooser(const Scene& scene, const ItemRef& item, std::optional<kuv::Text> name) {
    Options options;
    // The same word is the value stored in the field and the message key of its label, so renaming
    // one here changes both.
    for (const char* color : {"iris", "mint", "rose", "amber", "blue", "slate"}) {
        options.push_back({color, editor::message(color)});
    }
    auto picker = kuv::picker<std::string>(std::move(options), FieldBinding(scene, item, field::color).text());
    return kuv::erase(kuv::labeled(editor::message("color"), with_name(std::move(picker) | kuv::id("item_color"), std::move(name))));
}

} // namespace ostrel
