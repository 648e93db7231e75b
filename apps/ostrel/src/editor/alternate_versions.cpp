#include "editor_parts.hpp"

#include <ostrel/views/field_binding.hpp>

#include <kuv/pieces/button.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/for_each.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/tracking.hpp>

namespace ostrel::editor {

namespace {

// Keeping a version is an ordinary local write: it replaces every
// concurrent value by this one, which removes the section, and the user
// goes on editing the field. Every button
// says "Keep this version": a screen reader tells them apart by the version
// each keeps, its description.
kuv::AnyPieceBox use_version_button(const FieldBinding& field, const std::string& value,
                                    const std::function<void()>& then_edit) {
    return kuv::erase(kuv::column({.spacing = 4}, kuv::label(value),
                                  kuv::button(message("use_version"),
                                              [field, value, then_edit] {
                                                  field.write(value);
                                                  then_edit();
                                              })
                                      | kuv::accessibility_text(kuv::AccessibilityText::Description, value)));
}

kuv::Container alternate_versions(const FieldBinding& field, const std::function<void()>& then_edit) {
    auto rows = kuv::for_each<std::string>(
        [field] { return field.versions(); }, [](const std::string& value) { return value; },
        [field, then_edit](kuv::RowHandle<std::string> row) {
            return use_version_button(field, kuv::untracked([&] { return row.key(); }), then_edit);
        });
    // It stands inside the item's card: a titled group, not a card of its own.
    return kuv::column({.spacing = 4}, kuv::label(message("alternate_versions")).dim() | kuv::accessibility_heading(),
                       std::move(rows));
}

} // namespace

kuv::AnyPieceBox alternate_versions_section(const Scene& scene, const ItemRef& item, std::string_view field_name,
                                            std::function<void()> then_edit) {
    const FieldBinding field(scene, item, field_name);
    return kuv::erase(kuv::dynamic([field] { return field.versions().size() > 1; },
                                   [field, then_edit = std::move(then_edit)] { return alternate_versions(field, then_edit); }));
}

} // namespace ostrel::editor
