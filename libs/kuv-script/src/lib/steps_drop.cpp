// The drop step: a synthetic drag offer handed to the nearest drop target at
// or above the element, as the toolkit hands a native drag to it.
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/core/input_tree.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/script-protocol/json_text.hpp>
#include <kuv/spec/drop_target.hpp>

#include <fmt/format.h>

#include <filesystem>

namespace kuv::script::detail {
namespace {

// The drop target registered on the node or its nearest ancestor. A copy:
// its handlers may use the tree, which is not lent while they run.
std::optional<DropTarget> nearest_drop_target(NodeId node) {
    return with_tree([&](NodeTree& nodes, InputTree& input) -> std::optional<DropTarget> {
        for (std::optional<NodeId> at = node; at; at = nodes.parent(*at)) {
            const auto stored = input.drop_target_of(*at);
            if (!stored) continue;
            if (const auto* target = stored->get<DropTarget>()) return *target;
        }
        return std::nullopt;
    });
}

bool unreserved_in_path(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

// Receivers read a uri list as URIs, so a relative path is made absolute
// and every byte outside the unreserved set is percent-encoded.
std::string file_uri(std::string_view path) {
    std::error_code failed;
    auto absolute = std::filesystem::absolute(std::filesystem::path(path), failed);
    const std::string full = failed ? std::string(path) : absolute.lexically_normal().string();
    std::string uri = "file://";
    for (const char c : full) {
        if (unreserved_in_path(c)) uri += c;
        else uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
    return uri;
}

TransferItem payload_of(const op::Drop& step) {
    TransferItem item;
    if (!step.files.empty()) {
        std::string list;
        for (const std::string& path : step.files) list += file_uri(path) + "\r\n";
        item.representations.push_back({"text/uri-list", SharedBytes::copy_of(list)});
    }
    if (step.text) item.representations.push_back({"text/plain", SharedBytes::copy_of(*step.text)});
    return item;
}

}  // namespace

Response drop(const op::Drop& step) {
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    const std::string id = script::quoted(step.id);
    auto target = nearest_drop_target(*node);
    if (!target) return Response::error(fmt::format("{} has no drop target", id), true);

    std::vector<TransferItem> payload{payload_of(step)};
    const ev::Point point = element_point(*node, step.at ? std::optional(ev::Point{step.at->x, step.at->y}) : std::nullopt);
    DragOffer offer{TransferPayload{payload}.union_types(), {1, 2, 3}, point.x, point.y, false};

    const std::string_view phase = step.phase ? std::string_view(*step.phase) : "drop";
    if (phase == "enter") {
        if (target->hover(offer) == drop_none) return Response::error(fmt::format("{} refuses this drag", id), false);
    } else if (phase == "leave") {
        target->leave();
    } else if (phase == "drop") {
        if (target->hover(offer) == drop_none || target->drop(offer, std::move(payload)) == drop_none)
            return Response::error(fmt::format("{} refused the drop", id), false);
    } else {
        return Response::error(
            fmt::format("unknown drop phase {} (enter, leave or drop)", script::quoted(*step.phase)), false);
    }
    drain_effects();
    return Response::success();
}

}  // namespace kuv::script::detail
