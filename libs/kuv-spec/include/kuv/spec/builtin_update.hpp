// Every update a built-in piece kind's node takes, as one closed set.
// Pieces still hand an update to the tree as a value of its own type; a
// renderer takes it out with `builtin_update` and visits it with one
// handler for each alternative and no catch-all, so an update added here
// that a renderer does not handle fails to compile there. Registered
// third-party kinds keep their own updates as untyped values.
//
//   if (const auto update = builtin_update(modifier)) std::visit(ShowUpdate{widget}, *update);
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/spec/button_props.hpp>
#include <kuv/spec/container_props.hpp>
#include <kuv/spec/cover_props.hpp>
#include <kuv/spec/fill.hpp>
#include <kuv/spec/image_props.hpp>
#include <kuv/spec/input_props.hpp>
#include <kuv/spec/label_props.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/spec/picker_props.hpp>
#include <kuv/spec/progress_props.hpp>
#include <kuv/spec/scroll_props.hpp>
#include <kuv/spec/text_area_props.hpp>
#include <kuv/spec/typed_text.hpp>

#include <optional>
#include <variant>

namespace kuv {

using BuiltinUpdate =
    std::variant<LabelUpdate, ButtonUpdate, DestructiveStyle, ImageUpdate, TextFieldUpdate, ToggleUpdate, SliderUpdate,
                 TextAreaUpdate, PickerUpdate, ProgressUpdate, ScrollValueUpdate, Fill, ContainerProps, NavCommand,
                 NavMenuUpdate, SplitUpdate, InspectorUpdate, TextFieldText, TextAreaText, CoverPresentation,
                 CoverUpdate>;

namespace detail {

template <class... Updates>
std::optional<std::variant<Updates...>> held_update(const AnyValue& value, std::variant<Updates...>* /*set*/) {
    std::optional<std::variant<Updates...>> found;
    const auto take = [&]<class Update>(const Update* held) {
        if (held && !found) found.emplace(std::in_place_type<Update>, *held);
    };
    (take(value.get<Updates>()), ...);
    return found;
}

} // namespace detail

// The built-in update the value holds; none for any other value.
inline std::optional<BuiltinUpdate> builtin_update(const AnyValue& value) {
    return detail::held_update(value, static_cast<BuiltinUpdate*>(nullptr));
}

} // namespace kuv
