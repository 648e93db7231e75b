#include <kuv/pieces/label.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/updates.hpp>

#include <algorithm>

namespace kuv {

namespace {

bool is_continuation(const std::string& text, std::uint64_t at) {
    return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

} // namespace

LabelSelection label_selection(const std::string& text, std::uint64_t start, std::uint64_t end) {
    const std::uint64_t length = text.size();
    const std::uint64_t s = std::min(start, length);
    const std::uint64_t e = std::min(end, length);
    const bool empty = end < s || (start < length && start != 0 && is_continuation(text, s)) ||
                       (end < length && is_continuation(text, e)) || e == s;
    if (empty) return {};
    return {text.substr(s, e - s), s, e};
}

NodeId LabelProps::mount(NodeId parent) && {
    // The text the node shows now, for the selection handler.
    auto shown = std::make_shared<std::string>(text.get_untracked());
    const NodeId node = create_child(parent, "kuv.label", AnyValue::make<std::string>(*shown));
    bind_text(std::move(text), node,
              [shown](const std::string& value) {
                  *shown = value;
                  return AnyValue::make<LabelUpdate>(label_update::Text{value});
              },
              true);
    if (link_target) tree::enable_gesture(node);
    attach_node_handler(node, [target = std::move(link_target), open = std::move(open_link)](const Event& event) {
        if (const auto* link = event.get<ev::LinkActivated>()) {
            kuv::open_link(link->target, LinkOrigin::RenderedText, open);
        } else if (event.get<ev::Tap>() && target) {
            kuv::open_link(*target, LinkOrigin::Program, open);
        }
    });
    if (on_select) {
        attach_node_handler(node, [shown, on_select = on_select](const Event& event) {
            const auto* selection = event.get<ev::TextSelectionChanged>();
            if (!selection) return;
            const LabelSelection chosen = label_selection(*shown, selection->start, selection->end);
            (*on_select)(chosen.text, chosen.start, chosen.end);
        });
    }
    return node;
}

} // namespace kuv
