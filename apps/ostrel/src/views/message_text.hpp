// The planner's catalog message as a piece text that follows the locale.
#pragma once

#include <kuv/pieces/text.hpp>

#include <string>
#include <utility>

namespace ostrel {

inline kuv::Text message_text(std::string id) { return kuv::localized(kuv::localization::LocalizedText(std::move(id))); }

} // namespace ostrel
