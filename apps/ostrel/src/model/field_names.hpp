// Field names that carry a meaning of their own in every document kind.
#pragma once

#include <string_view>

namespace ostrel {

// A field named "tag:" followed by a tag name is that tag, set or not.
inline constexpr std::string_view tag_prefix = "tag:";

}  // namespace ostrel
