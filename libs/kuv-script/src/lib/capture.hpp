// What the pixel and screenshot steps share: waiting for a paint that came
// after the step arrived, and the colour texts they compare with.
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/image/readout.hpp>
#include <kuv/script-protocol/response.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

namespace kuv::script::detail {

// The failure texts of one step's wait for its paint.
struct PaintWait {
    std::string_view readiness;  // prefix of the tree's refusal: "{prefix}: {reason}"
    std::string_view waiting;    // while the window has not painted yet
};

// The window (none: the main one) painted since the checkpoint of this
// request; callers check first that transitions have settled. Not painted yet answers a retryable
// failure asking for the quick retry.
std::expected<void, Response> await_paint(std::optional<NodeId> window, std::uint32_t request, PaintWait texts);

// Red, green and blue of "#rrggbb" (either case); none for anything else.
std::optional<std::array<std::uint8_t, 3>> colour_of(std::string_view text);

}  // namespace kuv::script::detail
