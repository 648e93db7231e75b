// Shared step of the generated suffix matchers.
#pragma once

#include <kuv/part-http/public_suffix.hpp>

namespace kuv::psl::detail {

// A node whose only rule below is a wildcard: one more label, whatever it
// holds, is counted; with none left the host ends at the node itself.
inline std::size_t wildcard_below(LabelCursor& cursor, std::size_t node_len, std::size_t own) noexcept {
    const auto label = cursor.next_label();
    return label ? node_len + 1 + label->size() : own;
}

}  // namespace kuv::psl::detail
