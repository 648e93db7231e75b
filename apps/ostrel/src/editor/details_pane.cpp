#include "editor_parts.hpp"

#include <ostrel/navigation/destinations.hpp>
#include <ostrel/views/details_pane.hpp>

#include <kuv/pieces/container.hpp>
#include <kuv/pieces/either_shown.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/image.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/spacing.hpp>

#include <optional>

namespace ostrel {

// The editor is built with the pane and only given each item's values, so
// an item shows in the same frame as its row (a capture's new row, or the
// highlight of a chosen one).
kuv::AnyPieceBox details_pane(const Scene& scene) {
    const auto selection = scene.selection;
    auto content = kuv::either_shown([selection] { return selection.get().has_value(); }, item_editor(scene),
                                     details_placeholder());
    return kuv::erase(kuv::column(std::move(content)) | kuv::fill(kuv::FillAxis::Both));
}

kuv::AnyPieceBox details_column(const Scene& scene) {
    return kuv::erase(kuv::column(kuv::group(kuv::label(details_title(scene)).weight(kuv::FontWeight::Heavy).scale(1.3)
                                                 | kuv::accessibility_heading() | kuv::id("details_title")
                                                 | kuv::padding(kuv::SpacingStep::S4),
                                             details_pane(scene)))
                      | kuv::fill(kuv::FillAxis::Both));
}

kuv::Text details_title(const Scene& scene) {
    return [scene]() -> std::string {
        const std::optional<std::string> selected = scene.selection.get();
        auto title = scene.documents.with([&](const SharedDocuments& documents) -> std::optional<std::string> {
            if (!selected) return std::nullopt;
            const auto found = documents.find(*selected);
            if (found == documents.end()) return std::nullopt;
            return display_title(*found->second);
        });
        return title ? *title : editor::message("details").get();
    };
}

// The column fills the room inside the padding, so its centred content
// stays in the middle of the details column.
kuv::AnyPieceBox details_placeholder() {
    return kuv::erase(kuv::column({12, kuv::CrossAlignment::Centre}, kuv::spacer(),
                                  kuv::Image(kuv::ImageSource("planner_mark")) | kuv::frame(84, 84),
                                  kuv::label(editor::message("choose_item")) | kuv::accessibility_heading(),
                                  kuv::label(editor::message("empty_detail")), kuv::spacer())
                      | kuv::fill(kuv::FillAxis::Both) | kuv::padding(kuv::SpacingStep::S4)
                      | kuv::fill(kuv::FillAxis::Both));
}

} // namespace ostrel
