/*
 * Serves the tray's menu object: it answers dbusmenu calls from the menu tree in TrayState and
 * turns clicks into tray events. handle_menu_call routes by interface, call_dbusmenu_method picks
 * a handler by member name, and handlers that need the tree read it under state_lock. Id 0 means
 * the root, which is not stored in menu_items and so is treated apart from the lookups.
 * menu_item_properties describes one entry, and menu_layout nests such descriptions into the tree
 * a client receives along with the layout revision.
 */
#include <kuv/platform-linux/tray_menu.hpp>

#include "properties.hpp"

#include <kuv/platform-linux/object.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace kuv::dbus {

namespace {

// The out arguments fix the order in which the handlers fill their replies: GetLayout puts the
// revision before the layout, and AboutToShowGroup puts updatesNeeded before idErrors.
constexpr std::string_view dbusmenu_interface_xml =
    " <interface name=\"com.canonical.dbusmenu\">\n"
    "  <property name=\"Version\" type=\"u\" access=\"read\"/>\n"
    "  <property name=\"TextDirection\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"IconThemePath\" type=\"as\" access=\"read\"/>\n"
    "  <method name=\"GetLayout\"><arg type=\"i\" name=\"parentId\" direction=\"in\"/><arg type=\"i\" "
    "name=\"recursionDepth\" direction=\"in\"/><arg type=\"as\" name=\"propertyNames\" direction=\"in\"/><arg "
    "type=\"u\" name=\"revision\" direction=\"out\"/><arg type=\"(ia{sv}av)\" name=\"layout\" "
    "direction=\"out\"/></method>\n"
    "  <method name=\"GetGroupProperties\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/><arg type=\"as\" "
    "name=\"propertyNames\" direction=\"in\"/><arg type=\"a(ia{sv})\" name=\"properties\" "
    "direction=\"out\"/></method>\n"
    "  <method name=\"GetProperty\"><arg type=\"i\" name=\"id\" direction=\"in\"/><arg type=\"s\" name=\"name\" "
    "direction=\"in\"/><arg type=\"v\" name=\"value\" direction=\"out\"/></method>\n"
    "  <method name=\"Event\"><arg type=\"i\" name=\"id\" direction=\"in\"/><arg type=\"s\" name=\"eventId\" "
    "direction=\"in\"/><arg type=\"v\" name=\"data\" direction=\"in\"/><arg type=\"u\" name=\"timestamp\" "
    "direction=\"in\"/></method>\n"
    "  <method name=\"EventGroup\"><arg type=\"a(isvu)\" name=\"events\" direction=\"in\"/><arg type=\"ai\" "
    "name=\"idErrors\" direction=\"out\"/></method>\n"
    "  <method name=\"AboutToShow\"><arg type=\"i\" name=\"id\" direction=\"in\"/><arg type=\"b\" "
    "name=\"needUpdate\" direction=\"out\"/></method>\n"
    "  <method name=\"AboutToShowGroup\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/><arg type=\"ai\" "
    "name=\"updatesNeeded\" direction=\"out\"/><arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>\n"
    "  <signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\" name=\"updatedProps\"/><arg "
    "type=\"a(ias)\" name=\"removedProps\"/></signal>\n"
    "  <signal name=\"LayoutUpdated\"><arg type=\"u\" name=\"revision\"/><arg type=\"i\" name=\"parent\"/></signal>\n"
    "  <signal name=\"ItemActivationRequested\"><arg type=\"i\" name=\"id\"/><arg type=\"u\" "
    "name=\"timestamp\"/></signal>\n"
    " </interface>\n";

// This object's interfaces, then the Properties interface.
const std::string menu_xml = std::string(dbusmenu_interface_xml) + std::string(detail::properties_interface_xml);

// Used for ids that match nothing in the tree; the method itself exists, so the arguments are what
// gets reported.
MethodError no_entry(std::int32_t id) { return invalid_args_error(fmt::format("no menu entry {}", id)); }

// In a dbusmenu label a single underscore marks the access key and a doubled one is shown as
// itself, so "save_as" has to go out as "save__as".
std::string escape_underscores(std::string_view label) {
    std::string out;
    for (char c : label) {
        out.push_back(c);
        if (c == '_') out.push_back('_');
    }
    return out;
}

// Texts of an array argument's elements, skipping those without text.
std::vector<std::string> property_filter(const std::vector<Value>& body, std::size_t index) {
    std::vector<std::string> names;
    // A missing argument, or one that is not an array, gives the same empty list as an empty
    // array, so callers cannot tell these apart.
    if (index >= body.size()) return names;
    if (const auto* items = body[index].as_array())
        for (const Value& item : *items)
            if (auto text = item.as_str()) names.emplace_back(*text);
    return names;
}

// Plain "i" elements of an array argument.
std::vector<std::int32_t> id_list(const std::vector<Value>& body, std::size_t index) {
    std::vector<std::int32_t> ids;
    // As with the filter, a missing argument ends up as an empty list.
    if (index >= body.size()) return ids;
    if (const auto* items = body[index].as_array())
        for (const Value& item : *items)
            if (const auto* id = item.get_if<std::int32_t>()) ids.push_back(*id);
    return ids;
}

// Flattens the tree with each parent ahead of its children: entry 1 holding 2 and 3, followed by
// entry 4, gives 1, 2, 3, 4. The entries are read in place, so the caller must hold state_lock
// throughout.
void collect_pre_order(const std::vector<MenuItem>& entries, std::span<const std::string> filter,
                       std::vector<Value>& out) {
    for (const MenuItem& entry : entries) {
        out.push_back(Value::structure({Value(entry.id), Value::string_dict(menu_item_properties(entry), filter)}));
        collect_pre_order(entry.children, filter, out);
    }
}

MethodResult get_layout(TrayState& state, const IncomingCall& call) {
    const auto& body = call.body;
    // Only the count covers the third argument; property_filter copes with whatever type it has.
    if (body.size() != 3 || !body[0].get_if<std::int32_t>() || !body[1].get_if<std::int32_t>())
        return std::unexpected(invalid_args_error("expected (iias)"));
    std::int32_t parent = *body[0].get_if<std::int32_t>();
    std::int32_t depth = *body[1].get_if<std::int32_t>();
    // Built before locking, as it needs only the call.
    std::vector<std::string> filter = property_filter(body, 2);
    // Held until the reply is complete: the entry pointer leads into menu_items, which set_menu
    // replaces under this lock, and the revision must belong to the same tree as the layout.
    std::lock_guard lock(state.state_lock);
    // The root has no MenuItem, so its node is put together from fixed properties and the
    // top-level entries.
    if (parent == 0)
        return std::vector<Value>{Value(state.layout_revision),
                                  menu_layout(0, menu_root_properties(), state.menu_items, depth, filter)};
    const MenuItem* entry = find_menu_item(parent, state.menu_items);
    if (!entry) return std::unexpected(no_entry(parent));
    return std::vector<Value>{Value(state.layout_revision),
                              menu_layout(parent, menu_item_properties(*entry), entry->children, depth, filter)};
}

// Answers for the ids in the order asked. Unknown ids are left out instead of failing the call,
// and a repeated id is answered each time, so 0, 5, 5 gives three results if entry 5 exists and
// one if it does not.
MethodResult get_group_properties(TrayState& state, const IncomingCall& call) {
    std::vector<std::int32_t> ids = id_list(call.body, 0);
    std::vector<std::string> filter = property_filter(call.body, 1);
    std::vector<Value> results;
    std::lock_guard lock(state.state_lock);
    // No ids means every stored entry at any depth; the root is not among them.
    if (ids.empty()) collect_pre_order(state.menu_items, filter, results);
    for (std::int32_t id : ids) {
        if (id == 0) {
            results.push_back(Value::structure({Value(id), Value::string_dict(menu_root_properties(), filter)}));
        } else if (const MenuItem* entry = find_menu_item(id, state.menu_items)) {
            results.push_back(Value::structure({Value(id), Value::string_dict(menu_item_properties(*entry), filter)}));
        }
    }
    return std::vector<Value>{Value::array("(ia{sv})", std::move(results))};
}

MethodResult get_property(TrayState& state, const IncomingCall& call) {
    if (!detail::has_arguments(call.body, "is")) return std::unexpected(invalid_args_error("expected (is)"));
    std::int32_t id = *call.body[0].get_if<std::int32_t>();
    // A reference into the call's body, which outlives this function's use of it.
    const std::string& name = call.body[1].get_if<Value::String>()->text;
    std::lock_guard lock(state.state_lock);
    PropertyList properties;
    if (id == 0) {
        properties = menu_root_properties();
    } else if (const MenuItem* entry = find_menu_item(id, state.menu_items)) {
        properties = menu_item_properties(*entry);
    } else {
        return std::unexpected(no_entry(id));
    }
    // The set of names depends on the entry: a separator has no "label", so asking for it ends in
    // the unknown property error below, just like a misspelt name.
    for (auto& [property, value] : properties)
        if (property == name) return std::vector<Value>{Value::variant(std::move(value))};
    return std::unexpected(unknown_property_error(name));
}

// Needs only the id and the event name. The data and timestamp are not read, so a body that lacks
// them is accepted too.
MethodResult event(TrayState& state, const IncomingCall& call) {
    const auto& body = call.body;
    if (body.size() < 2 || !body[0].get_if<std::int32_t>() || !body[1].get_if<Value::String>())
        return std::unexpected(invalid_args_error("expected (isvu)"));
    std::int32_t id = *body[0].get_if<std::int32_t>();
    // False means just that the id is unknown; an event that is ignored still gets a success
    // reply.
    if (!handle_menu_event(state, id, body[1].get_if<Value::String>()->text)) return std::unexpected(no_entry(id));
    return std::vector<Value>{};
}

// Handles the events in order and collects unknown ids in the reply, where a single Event call
// would fail. handle_menu_event takes state_lock itself, so it must not be held here.
MethodResult event_group(TrayState& state, const IncomingCall& call) {
    std::vector<Value> errors;
    if (!call.body.empty())
        if (const auto* events = call.body[0].as_array())
            for (const Value& element : *events) {
                const auto* fields = element.as_struct();
                // Malformed elements are passed over and leave no trace in the reply, whose ids
                // are just those that match no entry.
                if (!fields || fields->size() < 2) continue;
                const auto* id = (*fields)[0].get_if<std::int32_t>();
                const auto* event_id = (*fields)[1].get_if<Value::String>();
                if (!id || !event_id) continue;
                if (!handle_menu_event(state, *id, event_id->text)) errors.emplace_back(*id);
            }
    return std::vector<Value>{Value::array("i", std::move(errors))};
}

// The root is accepted without a lookup; other ids not found in the tree are returned as errors.
MethodResult about_to_show_group(TrayState& state, const IncomingCall& call) {
    std::vector<Value> errors;
    std::lock_guard lock(state.state_lock);
    for (std::int32_t id : id_list(call.body, 0))
        if (id != 0 && !find_menu_item(id, state.menu_items)) errors.emplace_back(id);
    // The first array, the entries needing an update, stays empty. This agrees with the fixed
    // false that AboutToShow returns.
    return std::vector<Value>{Value::array("i"), Value::array("i", std::move(errors))};
}

// An empty optional means the member is not a dbusmenu method, whereas a MethodResult holding an
// error means a known method refused the call. handle_menu_call turns the former into an unknown
// method error.
std::optional<MethodResult> call_dbusmenu_method(TrayState& state, const IncomingCall& call) {
    if (call.member == "GetLayout") return get_layout(state, call);
    if (call.member == "GetGroupProperties") return get_group_properties(state, call);
    if (call.member == "GetProperty") return get_property(state, call);
    if (call.member == "Event") return event(state, call);
    if (call.member == "EventGroup") return event_group(state, call);
    // The answer is the same for every id, so neither the argument nor the tree is looked at.
    if (call.member == "AboutToShow") return std::vector<Value>{Value(false)};
    if (call.member == "AboutToShowGroup") return about_to_show_group(state, call);
    return std::nullopt;
}

// These describe the menu object as a whole, not its entries. They are constant, so reading them
// needs no lock.
PropertyList menu_object_properties() {
    return {
        {"Version", Value(std::uint32_t{3})},
        {"TextDirection", Value::string("ltr")},
        {"Status", Value::string("normal")},
        {"IconThemePath", Value::array("s")},
    };
}

} // namespace

// Builds what a client sees of one entry. Properties that do not apply are left out, so the list
// varies in length: a childless separator has just "type" and "visible".
PropertyList menu_item_properties(const MenuItem& entry) {
    PropertyList properties;
    if (entry.separator) {
        properties.emplace_back("type", Value::string("separator"));
    } else {
        properties.emplace_back("label", Value::string(escape_underscores(entry.label)));
        properties.emplace_back("enabled", Value(entry.enabled));
    }
    properties.emplace_back("visible", Value(entry.visible));
    // Toggle None sends neither key, which keeps a plain entry distinct from an unchecked one: Off
    // sends state 0 and On sends 1.
    if (!entry.separator && entry.toggle != MenuToggle::None) {
        properties.emplace_back("toggle-type", Value::string("checkmark"));
        properties.emplace_back("toggle-state", Value(std::int32_t{entry.toggle == MenuToggle::On ? 1 : 0}));
    }
    // Tells a client that a submenu exists even when a depth limit has left the children out of
    // the layout.
    if (!entry.children.empty()) properties.emplace_back("children-display", Value::string("submenu"));
    return properties;
}

// The root announces a submenu even while the menu is empty.
PropertyList menu_root_properties() { return {{"children-display", Value::string("submenu")}}; }

// Builds one node of id, properties and child nodes, and calls itself for the children. Each child
// is wrapped in a variant because the layout type (ia{sv}av) cannot name itself.
Value menu_layout(std::int32_t id, const PropertyList& properties, const std::vector<MenuItem>& children,
                  std::int32_t depth, std::span<const std::string> filter) {
    std::vector<Value> nodes;
    if (depth != 0) {
        // A positive depth counts down and a negative one stays at -1, which never reaches 0 and
        // so means no limit. Depth 1 gives the children with empty child lists; depth 0 gives the
        // node alone.
        std::int32_t child_depth = depth > 0 ? depth - 1 : -1;
        for (const MenuItem& child : children)
            nodes.push_back(Value::variant(
                menu_layout(child.id, menu_item_properties(child), child.children, child_depth, filter)));
    }
    return Value::structure({Value(id), Value::string_dict(properties, filter), Value::array("v", std::move(nodes))});
}

// Tests the entry itself and then its children, taking turns with the overload below to walk the
// whole subtree.
const MenuItem* find_menu_item(std::int32_t id, const MenuItem& entry) {
    if (entry.id == id) return &entry;
    return find_menu_item(id, entry.children);
}

// Depth first, so the first match in menu order wins if an id occurs twice. The result points into
// the searched tree and is valid only while that tree stays unchanged, which is why callers keep
// state_lock as long as they use it.
const MenuItem* find_menu_item(std::int32_t id, const std::vector<MenuItem>& entries) {
    for (const MenuItem& entry : entries)
        if (const MenuItem* found = find_menu_item(id, entry)) return found;
    return nullptr;
}

// Returns whether the id exists, not whether an event was delivered.
bool handle_menu_event(TrayState& state, std::int32_t id, std::string_view event_id) {
    // The root is a valid target but has nothing to click.
    if (id == 0) return true;
    bool clickable;
    {
        std::lock_guard lock(state.state_lock);
        const MenuItem* entry = find_menu_item(id, state.menu_items);
        if (!entry) return false;
        // Reduced to a bool because the entry pointer must not be used after unlocking. Delivery
        // waits until then, so a sink may call set_menu, which takes state_lock, without blocking
        // itself.
        clickable = entry->enabled && !entry->separator;
    }
    // Other event names, disabled entries and separators end here without an event and still count
    // as handled.
    if (clickable && event_id == "clicked") deliver_tray_event(state, TrayEvent{TrayEvent::MenuItem{id}});
    return true;
}

std::optional<Value> menu_property(std::string_view name) {
    for (auto& [property, value] : menu_object_properties())
        if (property == name) return std::move(value);
    return std::nullopt;
}

std::string_view menu_introspection_text() { return menu_xml; }

// A call without an interface is treated as a dbusmenu call, apart from Introspect, which must be
// caught first because call_dbusmenu_method does not know it.
MethodResult handle_menu_call(TrayState& state, const IncomingCall& call) {
    if (!call.interface || *call.interface == menu_interface) {
        if (!call.interface && call.member == "Introspect") return detail::introspection_reply(menu_xml);
        if (auto result = call_dbusmenu_method(state, call)) return std::move(*result);
        return std::unexpected(unknown_method_error(call));
    }
    if (*call.interface == detail::properties_interface)
        return detail::answer_properties(call, menu_interface, menu_object_properties());
    if (*call.interface == detail::introspectable_interface && call.member == "Introspect")
        return detail::introspection_reply(menu_xml);
    return std::unexpected(unknown_method_error(call));
}

} // namespace kuv::dbus
