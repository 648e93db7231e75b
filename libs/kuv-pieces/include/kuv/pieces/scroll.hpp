// The scroll piece: one content piece in a viewport that scrolls along one
// axis. Optional parts connect it to the application: scroll requests
// written into a binding, offset and phase callbacks (phases derived from
// offset reports where the toolkit has none), keyboard dismissal when
// scrolling starts, and a two-way scroll value with an optional range.
//
//   auto target = create_signal(owner, std::optional<ScrollTarget>());
//   mount_piece(scroll(erase(column(...))).requests(Binding<std::optional<ScrollTarget>>::of(target)), parent);
//   target.set(ScrollTarget{ScrollEdge::Top});  // scrolls once, on the next turn of the main loop
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/settable_piece.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/spec/scroll_target.hpp>
#include <kuv/spec/scroll_props.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kuv {


using ScrollPhase = ev::ScrollingPhase;

struct ScrollSettings {
    AnyPieceBox content;
    std::optional<ValueRange> value_range;
    std::optional<double> extra;
    std::optional<Binding<std::optional<ScrollTarget>>> requests;
    Insets insets;
    std::function<void(double x, double y)> on_offset;
    std::function<void(ScrollPhase)> on_phase;
    std::optional<Binding<double>> value;
    ScrollAxis axis = ScrollAxis::Vertical;
    bool indicators_hidden = false;
    std::uint8_t first_byte = 0;
    std::uint8_t second_byte = 2;
    bool dismiss_keyboard = false;

    NodeId mount(NodeId parent) &&;
};

class Scroll : public SettablePiece<Scroll, ScrollSettings> {
public:
    explicit Scroll(AnyPieceBox content) { props.content = std::move(content); }

    Scroll horizontal() && { return set(props.axis, ScrollAxis::Horizontal); }
    Scroll insets(Insets insets) && { return set(props.insets, insets); }
    Scroll hide_indicators() && { return set(props.indicators_hidden, true); }
    Scroll requests(Binding<std::optional<ScrollTarget>> binding) && { return set(props.requests, std::move(binding)); }
    Scroll on_offset(std::function<void(double, double)> callback) && { return set(props.on_offset, std::move(callback)); }
    Scroll on_phase(std::function<void(ScrollPhase)> callback) && { return set(props.on_phase, std::move(callback)); }
    Scroll dismiss_keyboard() && { return set(props.dismiss_keyboard, true); }
    Scroll value(Binding<double> binding, std::optional<ValueRange> range = std::nullopt) && {
        props.value_range = range;
        return set(props.value, std::move(binding));
    }
};

inline Scroll scroll(AnyPieceBox content) { return Scroll(std::move(content)); }

// How long offset reports must pause before emulated phases say idle.
inline constexpr std::uint32_t scroll_settle_ms = 150;

} // namespace kuv
