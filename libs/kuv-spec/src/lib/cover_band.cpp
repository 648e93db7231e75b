#include <kuv/spec/cover_props.hpp>

#include <cmath>

namespace kuv {

CoverForm shown_form(const CoverProps& props, bool fallback) {
    return props.sheet_requested && !fallback ? CoverForm::LowerHalf : CoverForm::Whole;
}

// The lower half is rounded to whole points, away from zero.
CoverBand cover_band(CoverForm form, double window_height) {
    if (form == CoverForm::Whole) return {0, window_height};
    const double lower = std::round(window_height * 0.5);
    return {window_height - lower, lower};
}

} // namespace kuv
