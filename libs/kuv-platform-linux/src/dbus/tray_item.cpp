/*
 * Answers D-Bus calls on the tray item object and turns its fields into wire values.
 * handle_item_call routes a call by its interface: item methods become TrayEvents handed to the
 * sink under sink_lock, and property calls are answered from a copy of the fields taken under
 * state_lock. Neither lock is held here while the other is taken. Icons come in as RGBA bytes
 * through from_rgba, are kept as one ARGB number per pixel, and go out through icon_pixmap_value.
 */
#include <kuv/platform-linux/tray_item.hpp>

#include "properties.hpp"

#include <kuv/platform-linux/object.hpp>

#include <algorithm>

namespace kuv::dbus {

namespace {

// Property names and types here have to agree with the values item_properties builds, because
// clients read both.
constexpr std::string_view item_interface_xml =
    " <interface name=\"org.kde.StatusNotifierItem\">\n"
    "  <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
    "  <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"IconThemePath\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
    "  <property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
    "  <property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
    "  <property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
    "  <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
    "  <property name=\"Menu\" type=\"o\" access=\"read\"/>\n"
    "  <method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/><arg name=\"y\" type=\"i\" "
    "direction=\"in\"/></method>\n"
    "  <method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/><arg name=\"y\" type=\"i\" "
    "direction=\"in\"/></method>\n"
    "  <method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/><arg name=\"y\" type=\"i\" "
    "direction=\"in\"/></method>\n"
    "  <method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/><arg name=\"orientation\" "
    "type=\"s\" direction=\"in\"/></method>\n"
    "  <signal name=\"NewTitle\"/>\n"
    "  <signal name=\"NewIcon\"/>\n"
    "  <signal name=\"NewAttentionIcon\"/>\n"
    "  <signal name=\"NewOverlayIcon\"/>\n"
    "  <signal name=\"NewToolTip\"/>\n"
    "  <signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>\n"
    " </interface>\n";

// This object's interfaces, then the Properties interface.
const std::string item_xml = std::string(item_interface_xml) + std::string(detail::properties_interface_xml);

// Type of one element, not of the whole list: Value::array takes the element type, so the property
// ends up as a(iiay).
constexpr std::string_view pixmap_list_signature = "(iiay)";

// A pixmap that icon_pixmap_value refuses is left out and the others are still sent. An empty list
// still yields an array that carries its element type.
Value pixmap_list(const std::vector<IconPixmap>& pixmaps) {
    std::vector<Value> items;
    for (const IconPixmap& pixmap : pixmaps)
        if (auto value = icon_pixmap_value(pixmap)) items.push_back(std::move(*value));
    return Value::array(std::string(pixmap_list_signature), std::move(items));
}

Value tooltip(const TrayItemFields& fields) {
    // The item title stands in for an empty tooltip, so the text is empty only when both are.
    const std::string& title = fields.tooltip.empty() ? fields.title : fields.tooltip;
    // The order follows (sa(iiay)ss), and only the third field carries text.
    return Value::structure({Value::string(""), Value::array(std::string(pixmap_list_signature)), Value::string(title),
                             Value::string("")});
}

// Only the incoming text is folded to lower case, so the constant must stay lower case.
// "Horizontal" matches; any other word counts as vertical.
bool is_horizontal(std::string_view orientation) {
    constexpr std::string_view horizontal = "horizontal";
    // The sizes are compared first because std::equal reads as many characters of the constant as
    // orientation has.
    return orientation.size() == horizontal.size() &&
           std::equal(orientation.begin(), orientation.end(), horizontal.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

// Action is a TrayEvent alternative built from x and y. The sink runs before the empty reply is
// returned, so a slow sink delays the answer to the caller.
template <class Action>
MethodResult deliver_point(TrayState& state, const IncomingCall& call) {
    // The dereferences below rely on this check, since get_if yields a pointer that is null for
    // another type.
    if (!detail::has_arguments(call.body, "ii")) return std::unexpected(invalid_args_error("expected (ii)"));
    deliver_tray_event(state, TrayEvent{Action{*call.body[0].get_if<std::int32_t>(), *call.body[1].get_if<std::int32_t>()}});
    return std::vector<Value>{};
}

// Serves calls that name the item interface as well as calls that name none, so members are told
// apart by name alone.
MethodResult call_item_method(TrayState& state, const IncomingCall& call) {
    if (call.member == "Activate") return deliver_point<TrayEvent::Activate>(state, call);
    if (call.member == "SecondaryActivate") return deliver_point<TrayEvent::SecondaryActivate>(state, call);
    if (call.member == "ContextMenu") return deliver_point<TrayEvent::ContextMenu>(state, call);
    if (call.member == "Scroll") {
        if (!detail::has_arguments(call.body, "is")) return std::unexpected(invalid_args_error("expected (is)"));
        // The amount comes first and the direction second, as in the "is" check above.
        bool horizontal = is_horizontal(call.body[1].get_if<Value::String>()->text);
        deliver_tray_event(state, TrayEvent{TrayEvent::Scroll{*call.body[0].get_if<std::int32_t>(), horizontal}});
        return std::vector<Value>{};
    }
    // Accepted without looking at the arguments: the caller gets an empty success reply and no
    // event reaches the sink.
    if (call.member == "ProvideXdgActivationToken") return std::vector<Value>{};
    return std::unexpected(unknown_method_error(call));
}

} // namespace

std::string_view item_status_text(ItemStatus status) {
    switch (status) {
    case ItemStatus::Active: return "Active";
    case ItemStatus::Passive: return "Passive";
    case ItemStatus::NeedsAttention: return "NeedsAttention";
    }
    // Reached only by a value outside the enumerators, which would show up as an empty Status.
    return {};
}

std::string_view item_category_text(ItemCategory category) {
    switch (category) {
    case ItemCategory::ApplicationStatus: return "ApplicationStatus";
    case ItemCategory::Communications: return "Communications";
    case ItemCategory::SystemServices: return "SystemServices";
    case ItemCategory::Hardware: return "Hardware";
    }
    return {};
}

// Expects four bytes per pixel with no padding between rows. A size of 0 by 0 with no bytes gives
// an empty pixmap, not a failure.
std::optional<IconPixmap> IconPixmap::from_rgba(std::int32_t width, std::int32_t height,
                                                std::span<const std::uint8_t> bytes) {
    // Negative sizes have to go before the casts below, which would turn -1 into a huge unsigned
    // number.
    if (width < 0 || height < 0) return std::nullopt;
    // Both factors are below 2^31, so the product fits far below 2^62.
    std::uint64_t count = std::uint64_t(width) * std::uint64_t(height);
    // Both tests are needed: for a 2 by 1 image 8 bytes pass, while 9 bytes also divide down to 2
    // pixels but leave one byte over.
    if (bytes.size() / 4 != count || bytes.size() % 4 != 0) return std::nullopt;
    IconPixmap pixmap{{}, width, height};
    pixmap.pixels.reserve(count);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t r = bytes[i], g = bytes[i + 1], b = bytes[i + 2], a = bytes[i + 3];
        // Alpha moves from last to first, so the bytes 11 22 33 FF become 0xFF112233. The channels
        // are 32-bit unsigned, which keeps the shift by 24 from overflowing a signed int.
        pixmap.pixels.push_back(a << 24 | r << 16 | g << 8 | b);
    }
    return pixmap;
}

// The members can be set without from_rgba, so the size is checked again before sending. The sign
// tests come first to keep the casts meaningful.
bool IconPixmap::is_consistent() const {
    return width >= 0 && height >= 0 && pixels.size() == std::uint64_t(width) * std::uint64_t(height);
}

MenuItem MenuItem::make_separator(std::int32_t id) {
    MenuItem item;
    item.id = id;
    item.separator = true;
    return item;
}

// The sink runs with sink_lock held, so events from several threads reach it one at a time. It
// must therefore not deliver another event on the same thread. Without a sink the event is
// dropped.
void deliver_tray_event(TrayState& state, const TrayEvent& event) {
    std::lock_guard lock(state.sink_lock);
    if (state.sink) state.sink(event);
}

std::optional<Value> icon_pixmap_value(const IconPixmap& pixmap) {
    if (!pixmap.is_consistent()) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pixmap.pixels.size() * 4);
    // Going from the high byte down gives the same order on every host: 0xFF112233 is sent as FF
    // 11 22 33.
    for (std::uint32_t pixel : pixmap.pixels)
        for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(pixel >> shift));
    return Value::structure({Value(pixmap.width), Value(pixmap.height), Value::byte_array(bytes)});
}

// Works only on the fields it is given and takes no lock, so a caller with shared fields must copy
// them or hold state_lock.
std::vector<std::pair<std::string, Value>> item_properties(const TrayItemFields& fields) {
    auto text = [](std::string_view s) { return Value::string(std::string(s)); };
    return {
        {"Category", text(item_category_text(fields.category))},
        {"Id", text(fields.id)},
        {"Title", text(fields.title)},
        {"Status", text(item_status_text(fields.status))},
        {"WindowId", Value(std::int32_t{0})},
        {"IconName", text(fields.icon_name)},
        {"IconThemePath", text(fields.icon_theme_path)},
        {"IconPixmap", pixmap_list(fields.icon_pixmaps)},
        {"OverlayIconName", text("")},
        {"OverlayIconPixmap", pixmap_list({})},
        {"AttentionIconName", text("")},
        {"AttentionIconPixmap", pixmap_list({})},
        {"AttentionMovieName", text("")},
        {"ToolTip", tooltip(fields)},
        {"ItemIsMenu", Value(fields.item_is_menu)},
        {"Menu", Value::object_path("/MenuBar")},
    };
}

// Builds the full list and moves one value out of it, which is fine because the list is discarded
// afterwards. An unknown name gives nullopt.
std::optional<Value> item_property(const TrayItemFields& fields, std::string_view name) {
    for (auto& [property, value] : item_properties(fields))
        if (property == name) return std::move(value);
    return std::nullopt;
}

std::string_view item_introspection_text() { return item_xml; }

MethodResult handle_item_call(TrayState& state, const IncomingCall& call) {
    if (!call.interface) {
        // Without an interface only the member name is left to go by, so Introspect is picked out
        // before the item methods.
        if (call.member == "Introspect") return detail::introspection_reply(item_xml);
        return call_item_method(state, call);
    }
    if (*call.interface == item_interface) return call_item_method(state, call);
    if (*call.interface == detail::properties_interface) {
        TrayItemFields fields;
        {
            // The lock covers just the copy, so the setters need not wait while the reply is
            // built.
            std::lock_guard lock(state.state_lock);
            fields = state.item;
        }
        return detail::answer_properties(call, item_interface, item_properties(fields));
    }
    if (*call.interface == detail::introspectable_interface && call.member == "Introspect")
        return detail::introspection_reply(item_xml);
    return std::unexpected(unknown_method_error(call));
}

} // namespace kuv::dbus
