#include "elements.hpp"

#include <kuv/core/pump.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/image/capture_tree.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/script-protocol/json_text.hpp>

#include <fmt/format.h>

namespace kuv::script::detail {

std::expected<NodeId, Response> resolve_element(std::string_view id) {
    if (auto node = tree::find_by_element_id(id)) return *node;
    return std::unexpected(Response::error(fmt::format("no element {}", quoted(id)), true));
}

std::expected<void, Response> post_to_element(std::string_view id, Event event) {
    auto node = resolve_element(id);
    if (!node) return std::unexpected(std::move(node.error()));
    post_event(*node, std::move(event));
    drain_effects();
    return {};
}

std::expected<void, Response> require_visible_frame(std::string_view id) {
    auto node = resolve_element(id);
    if (!node) return std::unexpected(std::move(node.error()));
    const auto frame = tree::frame(*node);
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return std::unexpected(Response::error(fmt::format("{} has no visible frame", quoted(id)), true));
    return {};
}

ev::Point element_point(NodeId node, std::optional<ev::Point> point) {
    if (point) return *point;
    const auto frame = tree::frame(node);
    if (!frame) return {};
    return {frame->width / 2, frame->height / 2};
}

std::expected<void, Response> settled() {
    drain_effects();
    if (with_tree([](CaptureTree& capture) { return capture.transitions_settled(); })) return {};
    return std::unexpected(Response::error("ui transitions still settling", true));
}

}  // namespace kuv::script::detail
