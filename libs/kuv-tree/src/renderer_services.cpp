/*
 * Tells whether a frame differs in size from an earlier one, and which kinds report focus.
 */
#include <kuv/tree/renderer_services.hpp>

#include <cmath>

namespace kuv {

bool size_changed(const std::optional<Rect>& before, const Rect& now) {
    constexpr double unchanged = 0.25;
    // A missing earlier frame counts as changed; going from 100 to 100.25 does not, and position
    // is ignored.
    return !before || std::abs(before->width - now.width) > unchanged ||
           std::abs(before->height - now.height) > unchanged;
}

bool reports_focus(std::string_view kind) {
    return kind == "kuv.text_field" || kind == "kuv.text_area" || kind == "kuv.canvas" || kind == "kuv.button" ||
           kind == "kuv.toggle" || kind == "kuv.slider";
}

} // namespace kuv
