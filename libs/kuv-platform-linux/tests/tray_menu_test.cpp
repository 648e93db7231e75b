/*
 * Checks the tray menu's D-Bus object, from the properties of single entries to layouts, clicks
 * and lookup by id. Calls go through the fixture's menu_call against its menu tree, and clicks
 * that are accepted end up in m_events. The helpers props and node build the expected replies in
 * the same nested form as the wire, so whole trees can be compared at once. The entry kinds and
 * the search are tested on hand-made MenuItem values, without the fixture.
 */
#include "tray_fixture.hpp"

#include <kuv/platform-linux/object.hpp>

namespace kuv::dbus {
namespace {

using testing::error_of;
using testing::strings;

constexpr const char* dbusmenu = "com.canonical.dbusmenu";

Value props(std::vector<std::pair<std::string, Value>> pairs) { return Value::string_dict(pairs); }

// Builds one layout node of type (ia{sv}av). Each child is wrapped in a variant because a D-Bus
// signature cannot refer to itself, so a tree of any depth keeps one fixed type. The children are
// taken by value and can therefore be moved out.
Value node(std::int32_t id, Value properties, std::vector<Value> children = {}) {
    std::vector<Value> wrapped;
    for (Value& child : children) wrapped.push_back(Value::variant(std::move(child)));
    return Value::structure({Value(id), std::move(properties), Value::array("v", std::move(wrapped))});
}

class TrayMenu : public testing::TrayFixture {};

TEST(MenuItemProperties, FollowTheEntryKind) {
    EXPECT_EQ(menu_item_properties(MenuItem::make_separator(2)),
              (PropertyList{{"type", Value::string("separator")}, {"visible", Value(true)}}));
    // A toggle set on a separator must not leak into its properties, so the result has to equal
    // that of a plain separator.
    MenuItem separator_with_toggle = MenuItem::make_separator(2);
    separator_with_toggle.toggle = MenuToggle::On;
    EXPECT_EQ(menu_item_properties(separator_with_toggle), menu_item_properties(MenuItem::make_separator(2)));

    // An underscore marks the access key in a dbusmenu label, so a literal one is doubled and
    // "a_b" is sent as "a__b". The single child is what adds children-display at the end.
    MenuItem toggled{"a_b", {MenuItem{"c", {}, 9}}, 8, false, false, false, MenuToggle::Off};
    EXPECT_EQ(menu_item_properties(toggled),
              (PropertyList{{"label", Value::string("a__b")},
                            {"enabled", Value(false)},
                            {"visible", Value(false)},
                            {"toggle-type", Value::string("checkmark")},
                            {"toggle-state", Value(0)},
                            {"children-display", Value::string("submenu")}}));
    MenuItem on{"plain", {}, 1, true, true, false, MenuToggle::On};
    // The indexes rely on the order listed above: label is 0 and toggle-state is 4. A label
    // without underscores passes through unchanged, and a toggle that is on reads 1 instead of 0.
    EXPECT_EQ(menu_item_properties(on)[0].second, Value::string("plain"));
    EXPECT_EQ(menu_item_properties(on)[4].second, Value(1));
}

TEST_F(TrayMenu, GetLayoutOfTheRootAlone) {
    // Depth 0 returns the root without children, yet its children-display still tells the client
    // that there is something to open. The empty name list asks for all properties.
    EXPECT_EQ(menu_call(dbusmenu, "GetLayout", {Value(0), Value(0), strings({})}),
              (std::vector<Value>{Value(std::uint32_t{1}),
                                  node(0, props({{"children-display", Value::string("submenu")}}))}));
}

TEST_F(TrayMenu, GetLayoutOfEveryLevelWithAFilter) {
    auto label = [](const char* text) { return props({{"label", Value::string(text)}}); };
    // Depth -1 descends through all levels. The filter removes properties, not nodes: the root and
    // entry 2 have no label and stay in the tree with an empty dictionary.
    Value expected = node(0, props({}),
                          {node(1, label("Open")), node(2, props({})),
                           node(3, label("Lists"), {node(4, label("In__box")), node(5, label("Archive"))}),
                           node(7, label("Quit"))});
    EXPECT_EQ(menu_call(dbusmenu, "GetLayout", {Value(0), Value(-1), strings({"label"})}),
              (std::vector<Value>{Value(std::uint32_t{1}), expected}));
}

TEST_F(TrayMenu, GetLayoutOneLevelDownKeepsSubmenusClosed) {
    // The name list arrives inside a variant here and is still accepted as a filter.
    auto reply = menu_call(std::nullopt, "GetLayout", {Value(0), Value(1), Value::variant(strings({"children-display"}))});
    ASSERT_TRUE(reply.has_value());
    // Depth 1 stops at the root's direct children. Entry 3 comes without its own children but
    // keeps children-display, so a client can tell that it should ask again.
    Value expected = node(0, props({{"children-display", Value::string("submenu")}}),
                          {node(1, props({})), node(2, props({})),
                           node(3, props({{"children-display", Value::string("submenu")}})), node(7, props({}))});
    EXPECT_EQ(reply->at(1), expected);

    // An id other than 0 makes that entry the top of the reply. The third argument is an integer
    // instead of a name list, and the call still succeeds, unlike one that omits the argument.
    auto sub = menu_call(dbusmenu, "GetLayout", {Value(3), Value(-1), Value(5)});
    ASSERT_TRUE(sub.has_value());
    EXPECT_EQ(sub->at(1).as_struct()->at(0), Value(3));
    EXPECT_EQ(sub->at(1).as_struct()->at(2).as_array()->size(), 2u);
}

TEST_F(TrayMenu, GetLayoutRefusesBadArgumentsAndUnknownIds) {
    EXPECT_EQ(error_of(menu_call(dbusmenu, "GetLayout", {Value(0), Value(0)})),
              (MethodError{"org.freedesktop.DBus.Error.InvalidArgs", "expected (iias)"}));
    // Depth must be a signed integer. An unsigned 0 has the same value but the wrong type, and is
    // refused with the same text as a missing argument.
    EXPECT_EQ(error_of(menu_call(dbusmenu, "GetLayout", {Value(0), Value(std::uint32_t{0}), strings({})})),
              (MethodError{"org.freedesktop.DBus.Error.InvalidArgs", "expected (iias)"}));
    EXPECT_EQ(error_of(menu_call(dbusmenu, "GetLayout", {Value(-99), Value(0), strings({})})),
              (MethodError{"org.freedesktop.DBus.Error.InvalidArgs", "no menu entry -99"}));
}

TEST_F(TrayMenu, GetGroupProperties) {
    auto ids = [](std::vector<Value> values) { return Value::array("i", std::move(values)); };
    // An empty id list stands for the whole menu. Entries are listed parent first, so 4 and 5 come
    // right after 3, and the root is not among them.
    auto all = menu_call(dbusmenu, "GetGroupProperties", {ids({}), strings({})});
    ASSERT_TRUE(all.has_value());
    std::vector<Value> listed;
    for (const Value& entry : *all->front().as_array()) listed.push_back(entry.as_struct()->at(0));
    EXPECT_EQ(listed, (std::vector<Value>{Value(1), Value(2), Value(3), Value(4), Value(5), Value(7)}));
    EXPECT_EQ(all->front().signature(), "a(ia{sv})");

    // The root is reported when asked for by id. The unknown 99 is left out without an error, in
    // contrast to GetLayout and GetProperty.
    EXPECT_EQ(menu_call(dbusmenu, "GetGroupProperties", {ids({Value(0), Value(99)}), strings({})}),
              (std::vector<Value>{Value::array(
                  "(ia{sv})", {Value::structure({Value(0), props({{"children-display", Value::string("submenu")}})})})}));
    EXPECT_EQ(menu_call(dbusmenu, "GetGroupProperties", {ids({Value(7)}), strings({"visible"})}),
              (std::vector<Value>{
                  Value::array("(ia{sv})", {Value::structure({Value(7), props({{"visible", Value(true)}})})})}));
}

TEST_F(TrayMenu, GetPropertyReadsOneValueOfAnEntryOrTheRoot) {
    EXPECT_EQ(menu_call(dbusmenu, "GetProperty", {Value(4), Value::string("toggle-state")}),
              std::vector<Value>{Value::variant(Value(0))});
    EXPECT_EQ(menu_call(dbusmenu, "GetProperty", {Value(0), Value::string("children-display")}),
              std::vector<Value>{Value::variant(Value::string("submenu"))});
    // The two failures differ: a known entry that lacks the property gives UnknownProperty, while
    // an unknown entry gives InvalidArgs.
    EXPECT_EQ(error_of(menu_call(dbusmenu, "GetProperty", {Value(1), Value::string("toggle-type")})),
              (MethodError{"org.freedesktop.DBus.Error.UnknownProperty", "no property toggle-type"}));
    EXPECT_EQ(error_of(menu_call(dbusmenu, "GetProperty", {Value(42), Value::string("label")})),
              (MethodError{"org.freedesktop.DBus.Error.InvalidArgs", "no menu entry 42"}));
    EXPECT_EQ(error_of(menu_call(dbusmenu, "GetProperty", {Value(1)})),
              (MethodError{"org.freedesktop.DBus.Error.InvalidArgs", "expected (is)"}));
}

TEST_F(TrayMenu, ClicksOnEnabledEntriesBecomeEvents) {
    // Event takes (isvu), so a data variant and a timestamp must follow the id and the kind even
    // though these tests do not look at them.
    std::vector<Value> data = {Value::variant(Value::string("")), Value(std::uint32_t{0})};
    auto event = [&](std::int32_t id, const char* kind) {
        std::vector<Value> body = {Value(id), Value::string(kind)};
        body.insert(body.end(), data.begin(), data.end());
        return menu_call(dbusmenu, "Event", body);
    };
    // The calls on known ids all get an empty reply, but just the click on 7 becomes an event.
    // Clicks on 5, on the unlabelled entry 2 and on the root are dropped, and so is hovering over
    // 1. A client therefore cannot tell from the reply whether a click had an effect.
    EXPECT_EQ(event(7, "clicked"), std::vector<Value>{});
    EXPECT_EQ(event(5, "clicked"), std::vector<Value>{});
    EXPECT_EQ(event(2, "clicked"), std::vector<Value>{});
    EXPECT_EQ(event(0, "clicked"), std::vector<Value>{});
    EXPECT_EQ(event(1, "hovered"), std::vector<Value>{});
    EXPECT_EQ(error_of(event(99, "clicked")), (MethodError{"org.freedesktop.DBus.Error.InvalidArgs", "no menu entry 99"}));
    EXPECT_EQ(error_of(menu_call(dbusmenu, "Event", {Value(7)})),
              (MethodError{"org.freedesktop.DBus.Error.InvalidArgs", "expected (isvu)"}));
    EXPECT_EQ(m_events, std::vector<TrayEvent>{{TrayEvent::MenuItem{7}}});
}

TEST_F(TrayMenu, EventGroupReportsUnknownIds) {
    auto entry = [](std::int32_t id) {
        return Value::structure({Value(id), Value::string("clicked"), Value::variant(Value(0)), Value(std::uint32_t{0})});
    };
    // One unknown id does not spoil the group: the click on 7 is delivered and 99 is handed back
    // in the list of ids not found.
    Value events = Value::array("(isvu)", {entry(7), entry(99)});
    EXPECT_EQ(menu_call(std::nullopt, "EventGroup", {events}), std::vector<Value>{Value::array("i", {Value(99)})});
    EXPECT_EQ(m_events, std::vector<TrayEvent>{{TrayEvent::MenuItem{7}}});
    // A body that is not an array is answered like an empty group rather than with InvalidArgs.
    EXPECT_EQ(menu_call(dbusmenu, "EventGroup", {Value(1)}), std::vector<Value>{Value::array("i")});
    // Items wrapped in variants are unwrapped first. The bare integer 3 is not an event structure,
    // so it is skipped without being reported as an unknown id.
    EXPECT_EQ(menu_call(dbusmenu, "EventGroup", {Value::array("v", {Value::variant(entry(1)), Value::variant(Value(3))})}),
              std::vector<Value>{Value::array("i")});
    // The list was not cleared, so the two events are the click on 7 from the first group and the
    // click on 1 from the last.
    EXPECT_EQ(m_events.size(), 2u);
}

TEST_F(TrayMenu, AboutToShowCalls) {
    EXPECT_EQ(menu_call(dbusmenu, "AboutToShow", {Value(3)}), std::vector<Value>{Value(false)});
    // The first array holds ids whose layout needs a refresh, the second ids that were not found.
    // The root and entry 3 appear in neither, and 50 and -1 keep the order of the request.
    EXPECT_EQ(menu_call(dbusmenu, "AboutToShowGroup", {Value::array("i", {Value(0), Value(3), Value(50), Value(-1)})}),
              (std::vector<Value>{Value::array("i"), Value::array("i", {Value(50), Value(-1)})}));
}

TEST_F(TrayMenu, MenuObjectProperties) {
    constexpr const char* properties = "org.freedesktop.DBus.Properties";
    EXPECT_EQ(menu_call(properties, "Get", {Value::string(dbusmenu), Value::string("Version")}),
              std::vector<Value>{Value::variant(Value(std::uint32_t{3}))});
    auto all = menu_call(properties, "GetAll", {Value::string("")});
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->front(), Value::string_dict({{"Version", Value(std::uint32_t{3})},
                                                {"TextDirection", Value::string("ltr")},
                                                {"Status", Value::string("normal")},
                                                {"IconThemePath", Value::array("s")}}));
    // Version exists, but not on the icon's interface, so the menu object has to check the
    // interface name as well as the property name.
    EXPECT_EQ(error_of(menu_call(properties, "Get", {Value::string("org.kde.StatusNotifierItem"), Value::string("Version")})),
              (MethodError{"org.freedesktop.DBus.Error.UnknownProperty", "no property Version"}));
    EXPECT_EQ(menu_property("TextDirection"), Value::string("ltr"));
    EXPECT_FALSE(menu_property("Nope").has_value());
}

TEST_F(TrayMenu, UnknownMembersAndIntrospection) {
    EXPECT_EQ(error_of(menu_call(dbusmenu, "Explode")),
              (MethodError{"org.freedesktop.DBus.Error.UnknownMethod", "no method com.canonical.dbusmenu.Explode on /MenuBar"}));
    EXPECT_EQ(error_of(menu_call("org.example.X", "GetLayout")).name, "org.freedesktop.DBus.Error.UnknownMethod");
    std::string_view text = menu_introspection_text();
    // These numbers pin the text and must change along with any edit that alters its length or
    // line count.
    EXPECT_EQ(text.size(), 2214u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20);
    EXPECT_EQ(menu_call(std::nullopt, "Introspect"), std::vector<Value>{Value::string(introspection_xml(text, {}))});
}

TEST(FindMenuItem, SearchesDepthFirstInPreOrder) {
    // Id 9 occurs twice on purpose. Visiting each parent before its children, and its whole
    // subtree before the next sibling, gives 1, 2, then "deep", ahead of the top-level "twin". A
    // search level by level would find "twin" first.
    std::vector<MenuItem> entries = {MenuItem{"a", {MenuItem{"a1", {MenuItem{"deep", {}, 9}}, 2}}, 1},
                                     MenuItem{"twin", {}, 9}};
    ASSERT_NE(find_menu_item(9, entries), nullptr);
    EXPECT_EQ(find_menu_item(9, entries)->label, "deep");
    // Given a single entry, the search also considers that entry itself. The result points into
    // the caller's tree, not to a copy, so it is valid only while the tree lives unchanged.
    EXPECT_EQ(find_menu_item(1, entries[0]), &entries[0]);
    EXPECT_EQ(find_menu_item(5, entries), nullptr);
}

} // namespace
} // namespace kuv::dbus
