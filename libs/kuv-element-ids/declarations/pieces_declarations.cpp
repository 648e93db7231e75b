// The element identifiers that kuv-pieces declares.
#include <kuv/element-ids/element_id.hpp>

#include <array>

namespace {

constexpr kuv::DeclarationsOf declare{"kuv-pieces", "0.7.15"};
constexpr auto keyed = kuv::ElementKind::Keyed;

// "sidebar", "nav_reorder_list" and "kuv::search" appear twice on purpose of no conflict: both
// records agree in component, version and kind, so they fold into one entry. Changing the kind of
// just one of a pair would turn the whole registry into a conflict message. The "::" in a name is
// part of the name, not the start of a key.
constexpr std::array declarations{
    declare("kuv_menu_item", keyed),
    declare("kuv_inspector_done"),
    declare("kuv::sidebar_toggle"),
    declare("document_tab", keyed),
    declare("document_close", keyed),
    declare("document_new", keyed),
    declare("document_strip", keyed),
    declare("kuv_split_divider"),
    declare("sidebar", keyed),
    declare("sidebar", keyed),
    declare("nav_reorder_list"),
    declare("nav_reorder_list"),
    declare("nav_menu"),
    declare("nav_sections"),
    declare("kuv::search"),
    declare("kuv::search"),
    declare("number_field"),
    declare("stepper_decrement", keyed),
    declare("stepper_increment", keyed),
    declare("stepper"),
    declare("color_picker_presets"),
    declare("color_picker_shade"),
    declare("color_picker"),
    declare("color_picker_opacity"),
    declare("color_picker_cancel"),
    declare("color_picker_panel"),
    declare("color_picker_done"),
    declare("color_picker_value"),
    declare("color_picker_hue"),
};

const kuv::ElementDeclarations::Registrar registrar{"kuv-pieces", declarations};

} // namespace
