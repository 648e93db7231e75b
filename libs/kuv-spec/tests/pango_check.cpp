/*
 * Hands markup to Pango's own parser and flattens the attributes it returns into one bold and one
 * italic flag per byte of the plain text. Tests can then compare styling by position, however
 * Pango split or ordered its attributes. What the C libraries allocate is copied into standard
 * types and released before returning.
 */
#include "pango_check.hpp"

#include <glib.h>
#include <pango/pango.h>

namespace kuv::spec_test {

std::optional<ParsedMarkup> parse_pango_markup(std::string_view markup, std::string* error) {
    PangoAttrList* attributes = nullptr;
    char* text = nullptr;
    GError* failure = nullptr;
    // The length is passed because a view need not end in NUL, and the 0 turns accelerator markers
    // off. On failure Pango sets just the error, so that is all there is to free.
    if (!pango_parse_markup(markup.data(), static_cast<int>(markup.size()), 0, &attributes, &text, nullptr, &failure)) {
        if (error) *error = failure->message;
        g_error_free(failure);
        return std::nullopt;
    }
    ParsedMarkup parsed;
    parsed.text = text;
    g_free(text);
    parsed.bold.assign(parsed.text.size(), false);
    parsed.italic.assign(parsed.text.size(), false);
    // The list holds copies of the attributes, so each one is destroyed in the loop and the cells
    // are freed after it.
    GSList* list = pango_attr_list_get_attributes(attributes);
    for (GSList* item = list; item; item = item->next) {
        auto* attribute = static_cast<PangoAttribute*>(item->data);
        std::vector<bool>* marks = nullptr;
        // The type is checked before the cast, because weight and style attributes are both laid
        // out as PangoAttrInt. Weights heavier than bold count as bold too.
        if (attribute->klass->type == PANGO_ATTR_WEIGHT &&
            reinterpret_cast<PangoAttrInt*>(attribute)->value >= PANGO_WEIGHT_BOLD)
            marks = &parsed.bold;
        if (attribute->klass->type == PANGO_ATTR_STYLE &&
            reinterpret_cast<PangoAttrInt*>(attribute)->value == PANGO_STYLE_ITALIC)
            marks = &parsed.italic;
        if (marks) {
            // Indexes are byte offsets with an exclusive end. An attribute that reaches to the end
            // of the text may carry a huge end index, so the size bounds the loop as well.
            for (auto i = attribute->start_index; i < attribute->end_index && i < marks->size(); ++i) (*marks)[i] = true;
        }
        pango_attribute_destroy(attribute);
    }
    g_slist_free(list);
    pango_attr_list_unref(attributes);
    return parsed;
}

std::string glib_escape(std::string_view text) {
    char* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
    std::string result = escaped;
    g_free(escaped);
    return result;
}

} // namespace kuv::spec_test
