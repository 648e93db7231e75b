// The progress piece: a bar showing a fraction from 0 to 1, or, without a
// fraction, an activity indicator that spins while its flag is set. A
// reactive fraction or flag is followed by one property effect that sends
// only changed values.
//
//   mount_piece(progress([=] { return done.get() / total; }), parent);
//   mount_piece(activity_indicator([=] { return loading.get(); }, IndicatorSize::Large), parent);
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/spec/progress_props.hpp>

#include <cstdint>
#include <optional>
#include <variant>

namespace kuv {

// The renderer draws a large indicator 48 by 48, a regular one 24 by 24.
enum class IndicatorSize : std::uint8_t { Regular = 0, Large = 1 };

struct ProgressSettings {
    std::optional<Reactive<double>> fraction;  // none: the activity indicator
    Flag spinning = true;                      // read only without a fraction
    IndicatorSize size = IndicatorSize::Regular;
    NodeId mount(NodeId parent) &&;
};

using Progress = Piece<ProgressSettings>;

inline Progress progress(Reactive<double> fraction) { return Progress{{std::move(fraction), true, IndicatorSize::Regular}}; }
inline Progress activity_indicator(Flag spinning = true, IndicatorSize size = IndicatorSize::Regular) {
    return Progress{{std::nullopt, std::move(spinning), size}};
}


// Below 0 gives 0, above 1 gives 1; a NaN is passed on unchanged.
double progress_fraction(double value);

} // namespace kuv
