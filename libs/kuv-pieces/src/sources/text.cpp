/*
 * Makes texts that resolve a localisation request on every read, and keeps a node's text up to
 * date by sending it an update through an effect; a fixed text needs no effect.
 */
#include <kuv/pieces/text.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>

namespace kuv {

Text localized(localization::LocalizedText request) {
    return Text([request = std::move(request)] { return request.resolve(); });
}

void bind_text(Text text, NodeId node, TextUpdate update, Relayout relayout) {
    if (!text.is_reactive()) return;
    // Read before the text is moved into the effect's closure.
    std::string shown = text.get_untracked();
    property_effect<std::string>([text = std::move(text)] { return text.get(); }, std::move(shown),
                                 [node, update = std::move(update), relayout](const std::string& value) {
                                     tree::send(node, update(value), relayout);
                                 });
}

} // namespace kuv
