/*
 * Builds the tag section of an item's editor: a removal button for each tag, a field that adds
 * another, and a note when a typed tag is refused. Adding and removing both write the tag's field
 * on the item, "1" to set it and "0" to clear it; the buttons are drawn from the document's own
 * tags and neither action edits them. The typed text and the refusal are signals shared by the add
 * action and the pieces that show them.
 */
#include "editor_parts.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/views/field_binding.hpp>

#include <kuv/pieces/button.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/pieces/for_each.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/reactive/tracking.hpp>

namespace ostrel::editor {

namespace {

// An item the scene does not hold yields no tags, so the end iterator is not dereferenced.
std::vector<std::string> tags_of(const Scene& scene, const std::string& item_id) {
    return scene.documents.with([&](const SharedDocuments& documents) {
        const auto found = documents.find(item_id);
        return found == documents.end() ? std::vector<std::string>() : found->second->tags();
    });
}

kuv::AnyPieceBox tag_button(const Scene& scene, const ItemRef& item, const std::string& tag) {
    const FieldBinding field(scene, item, tag_field(tag));
    return kuv::erase(kuv::button(kuv::localized(kuv::localization::LocalizedText("remove_tag").arg("tag", tag)),
                                  [field] { field.write("0"); }));
}


// Why the last tag typed was not added, said under the field until the
// next one is added or another item opens; the limit is named, since the
// field itself cuts nothing.
kuv::AnyPieceBox refusal_note(kuv::Signal<std::optional<TagRefusal>> refusal) {
    // The outer condition asks only whether there is a refusal. The label reads the reason itself,
    // so its text follows a change from a tag that is too long to one with a refused character.
    return kuv::erase(kuv::dynamic([refusal] { return refusal.get().has_value(); }, [refusal] {
        return kuv::label([refusal] {
                   const auto why = refusal.get();
                   if (why == TagRefusal::TooLong)
                       return kuv::localization::LocalizedText("tag_too_long").arg("limit", max_tag_bytes).resolve();
                   return kuv::localization::LocalizedText("tag_character").resolve();
               })
                   .wrap()
                   .dim()
               | kuv::id("tag_refused");
    }));
}

} // namespace

kuv::AnyPieceBox tags_section(const Scene& scene, const ItemRef& item) {
    const auto input = entry_text(item);
    const auto refusal = kuv::create_signal(kuv::current_owner(), std::optional<TagRefusal>());
    on_item_change(item, [refusal] { refusal.set(std::nullopt); });
    // The input stays when the tag is refused, so it can be corrected.
    auto add_tag = [scene, item, input, refusal] {
        // The check and the field name both use the normalized tag, not the raw text. Input that
        // normalizes to nothing returns here, before the refusal is touched.
        const std::string tag = normalize_tag(input.get_untracked());
        if (tag.empty()) return;
        // An accepted tag gives no refusal, so this also clears the note left by an earlier one.
        refusal.set(tag_refusal(tag));
        if (refusal.get_untracked()) return;
        FieldBinding(scene, item, tag_field(tag)).write("1");
        // An error after the write keeps the typed text in the field.
        if (scene.error.get_untracked().empty()) input.set(std::string());
    };
    // The tag is its own row key, so a row's tag stays the same for the row's life and an
    // untracked read of the key is enough.
    auto tags = kuv::for_each<std::string>(
        [scene, item] { return tags_of(scene, item.get()); }, [](const std::string& tag) { return tag; },
        [scene, item](kuv::RowHandle<std::string> row) {
            return tag_button(scene, item, kuv::untracked([&] { return row.key(); }));
        });
    return list_section("tags", kuv::erase(std::move(tags)),
                        {input, "tag_hint", "tag_input", "add_tag", std::move(add_tag), refusal_note(refusal)});
}

} // namespace ostrel::editor
