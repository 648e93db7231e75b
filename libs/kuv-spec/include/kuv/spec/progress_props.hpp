// What a progress node ("kuv.progress") is created and updated with: the
// render contract between the Progress piece and the renderers that draw it.
#pragma once

#include <variant>

namespace kuv {

// What a "kuv.progress" node is created with; `value` is already held in
// 0..1 (a NaN passes unchanged) and is not read without `has_value`.
struct ProgressProps {
    bool has_value = false;
    double value = 0;
    bool spinning = false;
    bool large = false;
    friend bool operator==(const ProgressProps&, const ProgressProps&) = default;
};

namespace progress_update {
struct Fraction {
    double value = 0;
    friend bool operator==(const Fraction&, const Fraction&) = default;
};
struct Spinning {
    bool on = false;
    friend bool operator==(const Spinning&, const Spinning&) = default;
};
} // namespace progress_update
using ProgressUpdate = std::variant<progress_update::Fraction, progress_update::Spinning>;

} // namespace kuv
