// The piece-side description of a place that accepts drops: the types it
// takes (or a predicate that decides alone), and the handlers for entering,
// dropping and leaving. The toolkit turns a native drag into a `DragOffer` and
// asks `hover`, `drop` and `leave`; the automation engine does the same with
// synthetic offers.
//
//   kuv::DropTarget target([](kuv::DropEvent event) { import(event.items); return kuv::drop_copy; });
//   target.accepted_types = {"text/uri-list"};
//   target.on_enter = [](const kuv::DragOffer&) { highlight(true); };
//   target.on_leave = [] { highlight(false); };
//
// Every handler runs contained: a handler that panics is logged and counts as
// answering 0 (predicate, drop) or as done (enter, leave).
#pragma once

#include <kuv/spec/transfer.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

// Operation codes: 0 refuses; 1 copies; other codes are carried and compared
// without interpretation.
inline constexpr std::uint8_t drop_none = 0;
inline constexpr std::uint8_t drop_copy = 1;

struct DragOffer {
    std::vector<std::string> types;
    std::vector<std::uint8_t> operations;
    // In the target's coordinates.
    double x = 0.0;
    double y = 0.0;
    bool from_this_app = false;
};

struct DropEvent {
    std::vector<TransferItem> items;
    double x = 0.0;
    double y = 0.0;
    bool from_this_app = false;
    std::uint8_t operation = drop_none;
};

class DropTarget final {
public:
    using Predicate = std::function<std::uint8_t(const DragOffer&)>;
    using DropHandler = std::function<std::uint8_t(DropEvent)>;
    using EnterHandler = std::function<void(const DragOffer&)>;
    using LeaveHandler = std::function<void()>;

    // `on_drop` answers the operation it performed.
    explicit DropTarget(DropHandler on_drop);

    // Taken with operation 1 when any equals an offered type.
    std::vector<std::string> accepted_types;
    // When set, decides alone: its answer is the candidate operation.
    Predicate predicate;
    // Called once per continuous accepted hover.
    EnterHandler on_enter;
    // Called when an accepted hover ends (refused hover, drop or leave).
    LeaveHandler on_leave;

    // The accepted operation, or 0 when the offer is refused.
    std::uint8_t hover(const DragOffer& offer);
    // Hands the items to the drop handler when the offer is accepted and
    // answers its result; a refused offer discards the items and answers 0.
    std::uint8_t drop(DragOffer offer, std::vector<TransferItem> items);
    void leave();

    // True while an accepted drag is over the target; shared by every copy.
    bool is_hovered() const { return *m_hovered; }

private:
    // The accepted operation, or 0.
    std::uint8_t accepted_operation(const DragOffer& offer) const;
    // Clears the hover flag, telling the leave handler when it was set.
    void end_hover();

    DropHandler m_on_drop;
    std::shared_ptr<bool> m_hovered = std::make_shared<bool>(false);
};

} // namespace kuv
