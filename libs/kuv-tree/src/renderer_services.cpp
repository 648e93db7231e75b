#include <kuv/tree/renderer_services.hpp>

#include <array>
#include <cmath>
#include <utility>

namespace kuv {
namespace {

template <ControlKind Control>
AnyValue make_change(bool enabled) {
    return AnyValue::make<EnabledChange<Control>>(enabled);
}

struct ControlEntry {
    std::string_view kind;
    AnyValue (*make)(bool enabled);
    const bool* (*enabled_of)(const AnyValue& value);
};

template <ControlKind Control>
const bool* enabled_of(const AnyValue& value) {
    const auto* change = value.get<EnabledChange<Control>>();
    return change ? &change->enabled : nullptr;
}

template <ControlKind Control>
constexpr ControlEntry entry(std::string_view kind) {
    return {kind, &make_change<Control>, &enabled_of<Control>};
}

constexpr std::array controls{
    entry<ControlKind::TextField>("kuv.text_field"), entry<ControlKind::Button>("kuv.button"),
    entry<ControlKind::Toggle>("kuv.toggle"),        entry<ControlKind::Slider>("kuv.slider"),
    entry<ControlKind::Picker>("kuv.picker"),
};

} // namespace

std::optional<AnyValue> control_enabled_change(std::string_view kind, bool enabled) {
    for (const auto& control : controls) {
        if (control.kind == kind) return control.make(enabled);
    }
    return std::nullopt;
}

bool is_enabling_change(const AnyValue& value) {
    for (const auto& control : controls) {
        if (const bool* enabled = control.enabled_of(value)) return *enabled;
    }
    return false;
}



bool size_changed(const std::optional<Rect>& before, const Rect& now) {
    constexpr double unchanged = 0.25;
    return !before || std::abs(before->width - now.width) > unchanged ||
           std::abs(before->height - now.height) > unchanged;
}

bool reports_focus(std::string_view kind) {
    return kind == "kuv.text_field" || kind == "kuv.text_area" || kind == "kuv.canvas" || kind == "kuv.button" ||
           kind == "kuv.toggle" || kind == "kuv.slider";
}

} // namespace kuv
