// Every update a built-in piece kind's node takes, as one closed set.
// Pieces hand the tree one of these through `tree::send`, which does not
// compile for a type outside the set. A renderer visits it with one handler
// for each alternative and no catch-all, so an update added here that a
// renderer does not handle fails to compile there. Only registered
// third-party kinds keep their own updates as untyped values.
//
//   tree::send(button, button_update::Enabled{false});
//   std::visit(ShowUpdate{widget}, update);
#pragma once

#include <kuv/spec/button_props.hpp>
#include <kuv/spec/container_props.hpp>
#include <kuv/spec/cover_props.hpp>
#include <kuv/spec/fill.hpp>
#include <kuv/spec/image_props.hpp>
#include <kuv/spec/input_props.hpp>
#include <kuv/spec/label_props.hpp>
#include <kuv/spec/list_props.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/spec/picker_props.hpp>
#include <kuv/spec/progress_props.hpp>
#include <kuv/spec/scroll_props.hpp>
#include <kuv/spec/text_area_props.hpp>
#include <kuv/spec/typed_text.hpp>

#include <concepts>
#include <type_traits>
#include <variant>

namespace kuv {

using BuiltinUpdate =
    std::variant<LabelUpdate, ButtonUpdate, DestructiveStyle, ImageUpdate, TextFieldUpdate, ToggleUpdate, SliderUpdate,
                 TextAreaUpdate, PickerUpdate, ProgressUpdate, ScrollValueUpdate, Fill, ContainerProps, NavCommand,
                 NavPageTitle, NavMenuUpdate, NavMenuToggled, SplitUpdate, InspectorUpdate, TextFieldText, TextAreaText,
                 CoverPresentation, CoverUpdate, ListItemProps>;

namespace detail {

template <class Update, class Alternative>
struct is_case_of : std::false_type {};
template <class Update, class... Cases>
struct is_case_of<Update, std::variant<Cases...>> : std::bool_constant<(std::same_as<Update, Cases> || ...)> {};

template <class Update, class... Alternatives>
consteval bool names_builtin_update(const std::variant<Alternatives...>* /*set*/) {
    return std::same_as<Update, BuiltinUpdate> ||
           ((std::same_as<Update, Alternatives> || is_case_of<Update, Alternatives>::value) || ...);
}

} // namespace detail

// An update of the set: the set itself, one of its alternatives, or one
// case of an alternative that is a set of cases (`button_update::Enabled`
// of `ButtonUpdate`). Exact types only: a bare number or string that some
// alternative could be built from is not an update.
template <class Update>
concept BuiltinUpdateValue =
    detail::names_builtin_update<std::remove_cvref_t<Update>>(static_cast<const BuiltinUpdate*>(nullptr)) &&
    std::constructible_from<BuiltinUpdate, Update>;

} // namespace kuv
