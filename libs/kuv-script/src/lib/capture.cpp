/*
 * Turns what the capture tree and a step's texts say into plain results for the steps that look at
 * pixels. await_paint maps the tree's answer about one request to success, a final failure or a
 * quick retry, and colour_of parses a colour text into three bytes. Neither blocks nor keeps
 * state, so a caller that gets the retryable answer has to ask again with the same request number.
 */
#include "capture.hpp"

#include <kuv/base/any_value.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/image/capture_tree.hpp>

#include <fmt/format.h>

#include <string>

namespace kuv::script::detail {

std::expected<void, Response> await_paint(std::optional<NodeId> window, std::uint32_t request, PaintWait texts) {
    const AnyValue answer =
        with_tree([&](CaptureTree& capture) { return capture.capture_after_paint(window, request); });
    // A text in the answer is the tree's reason for refusing, which another attempt would not
    // change, so the failure is final.
    if (const auto* refusal = answer.get<std::string>())
        return std::unexpected(Response::error(fmt::format("{}: {}", texts.readiness, *refusal), false));
    if (const auto* state = answer.get<PaintCheckpoint>(); state && *state == PaintCheckpoint::Pending) {
        Response waiting = Response::error(std::string(texts.waiting), true);
        // Makes run_on_main try again after 16 ms instead of 100 ms.
        waiting.fast_retry = true;
        return std::unexpected(std::move(waiting));
    }
    // Ready, or a tree that keeps no checkpoints: whatever it shows is current.
    return {};
}

namespace {

std::optional<std::uint8_t> hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

}  // namespace

std::optional<std::array<std::uint8_t, 3>> colour_of(std::string_view text) {
    // The length test comes first: it makes index 0 here and indexes 1 to 6 below valid.
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::array<std::uint8_t, 3> channels{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto high = hex_digit(text[1 + 2 * i]);
        const auto low = hex_digit(text[2 + 2 * i]);
        if (!high || !low) return std::nullopt;
        // Two digits make one channel: "#1aF000" gives 1 * 16 + 10 = 26 for red, and the largest
        // pair, "ff", gives 255, which still fits the byte.
        channels[i] = static_cast<std::uint8_t>(*high * 16 + *low);
    }
    return channels;
}

}  // namespace kuv::script::detail
