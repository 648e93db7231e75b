// The parts the item editor stacks, each over the scene and the edited id.
#pragma once

#include <ostrel/scene/scene.hpp>

#include <kuv/core/piece.hpp>
#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/pieces/text.hpp>

#include <string>

namespace ostrel::editor {

inline kuv::Text message(std::string key) {
    return kuv::localized(kuv::localization::LocalizedText(std::move(key)));
}

// Offered for "title" and "body": shown while the field holds more than one
// distinct value, each with a button that keeps it.
kuv::AnyPieceBox alternate_versions_section(const Scene& scene, const std::string& item_id, std::string field_name);

kuv::AnyPieceBox steps_section(const Scene& scene, const std::string& item_id);
kuv::AnyPieceBox tags_section(const Scene& scene, const std::string& item_id);

} // namespace ostrel::editor
