// The element identifiers that ostrel declares.
#include <kuv/element-ids/element_id.hpp>

#include <array>

namespace {

constexpr kuv::DeclarationsOf declare{"ostrel", "1.0.2"};
// One completion button exists per row, so its identifier is completed by the row's key; the
// others stand alone.
constexpr auto keyed = kuv::ElementKind::Keyed;

// The array takes its size from the list, so a new entry needs no count. These strings must match
// those the views pass as identifiers, such as "item_list" or "capture".
constexpr std::array declarations{
    declare("nav"),
    declare("item_list"),
    declare("list_title"),
    declare("details_title"),
    declare("new_task"),
    declare("new_note"),
    declare("sort"),
    declare("row_done", keyed),
    declare("quick_capture"),
    declare("capture"),
    declare("server_url"),
    declare("server_password"),
    declare("connect"),
    declare("sync_now"),
    declare("server_user"),
    declare("tag_input"),
    declare("add_tag"),
    declare("step_input"),
    declare("add_step"),
    declare("parent_picker"),
    declare("item_color"),
    declare("item_title"),
    declare("item_star"),
    declare("item_today"),
    declare("schedule"),
    declare("item_trash"),
    declare("item_body"),
    declare("item_done"),
    declare("item_due"),
    declare("group_name"),
    declare("new_group"),
    declare("new_list"),
    declare("list_name"),
    declare("retry_storage"),
    declare("storage_message"),
};

// Constructed at program start. The declarations are a compile-time constant, so they are ready
// before it whatever else is being initialized.
const kuv::ElementDeclarations::Registrar registrar{"ostrel", declarations};

} // namespace
