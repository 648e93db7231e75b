// The label piece: a text, fixed or reactive. A reactive text gets one
// property effect that re-sends the text only when it changed. Links in the
// label's text open by the rule for rendered text; the label's own target
// (a tap on the label) by the rule for the program's targets.
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/behaviours.hpp>
#include <kuv/pieces/text.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kuv {

// The selected text with its byte offsets; empty with 0, 0 when the range
// is reversed or not on character boundaries.
using SelectionCallback = std::function<void(const std::string& text, std::uint64_t start, std::uint64_t end)>;

struct LabelProps {
    Text text;
    std::optional<std::string> link_target;
    std::optional<OpenLink> open_link;
    std::shared_ptr<const SelectionCallback> on_select;
    NodeId mount(NodeId parent) &&;
};

using Label = Piece<LabelProps>;

inline Label label(Text text) { return Label{LabelProps{std::move(text), std::nullopt, std::nullopt, nullptr}}; }

// The selection a label reports, clamped to its text (see `SelectionCallback`).
struct LabelSelection {
    std::string text;
    std::uint64_t start = 0, end = 0;
    friend bool operator==(const LabelSelection&, const LabelSelection&) = default;
};
LabelSelection label_selection(const std::string& text, std::uint64_t start, std::uint64_t end);

} // namespace kuv
