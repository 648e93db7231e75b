// What the renderer remembers of a selectable label: its node, and the
// selection last reported to it (byte range), shared with the checks queued
// for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace kuv::gtk::text {

using ByteRange = std::pair<std::uint64_t, std::uint64_t>;

struct SelectableLabel {
    std::uint64_t node_key = 0;
    std::shared_ptr<std::optional<ByteRange>> reported = std::make_shared<std::optional<ByteRange>>();
};

} // namespace kuv::gtk::text
