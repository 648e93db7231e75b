#include "editor_parts.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/navigation/destinations.hpp>
#include <ostrel/views/details_pane.hpp>
#include <ostrel/views/field_binding.hpp>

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
    std::sort(parents.begin(), parents.end());
    return parents;
}

} // namespace

kuv::AnyPieceBox parent_picker(const Scene& scene, const ItemRef& item, ParentKind kind) {
    const bool groups = kind == ParentKind::Group;
    auto options = [scene, groups] {
        Options options{{std::string(), editor::message(groups ? "no_group" : "inbox")}};
        const auto parents = parents_of_kind(scene.containers(), groups ? DocumentKind::Group : DocumentKind::List);
        for (const auto& [title, id] : parents) options.push_back({id, title});
        return options;
    };
    return kuv::erase(kuv::labeled(editor::message(groups ? "group" : "list"),
                                   kuv::picker<std::string>(std::move(options),
                                                            FieldBinding(scene, item, field::parent).text())
                                       | kuv::id("parent_picker")));
}

kuv::AnyPieceBox color_chooser(const Scene& scene, const ItemRef& item) {
    Options options;
    for (const char* color : {"iris", "mint", "rose", "amber", "blue", "slate"}) {
        options.push_back({color, editor::message(color)});
    }
    auto picker = kuv::picker<std::string>(std::move(options), FieldBinding(scene, item, field::color).text());
    return kuv::erase(kuv::labeled(editor::message("color"), std::move(picker) | kuv::id("item_color")));
}

} // namespace ostrel
