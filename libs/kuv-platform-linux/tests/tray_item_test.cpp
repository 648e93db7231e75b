/*
 * Drives the tray icon's D-Bus object through method calls and compares whole replies, so a change
 * in type, order or error text shows up as a failure. A call goes through the fixture's item_call,
 * which gives back either the reply body or an error that error_of takes out for comparison.
 * Events raised along the way collect in m_events, which a test must clear itself if it checks
 * more than one call in isolation. The property tests also call item_property and item_properties
 * directly on a copy of item_fields, to compare served replies with the table behind them.
 */
#include "tray_fixture.hpp"

#include <kuv/platform-linux/object.hpp>

namespace kuv::dbus {
namespace {

using testing::error_of;

constexpr const char* item = "org.kde.StatusNotifierItem";
constexpr const char* properties = "org.freedesktop.DBus.Properties";

class TrayItem : public testing::TrayFixture {};

TEST_F(TrayItem, ActivationMethodsDeliverEventsBeforeReplying) {
    EXPECT_EQ(item_call(item, "Activate", {Value(10), Value(-20)}), std::vector<Value>{});
    EXPECT_EQ(item_call(item, "SecondaryActivate", {Value(1), Value(2)}), std::vector<Value>{});
    // D-Bus lets a caller leave out the interface, so the object has to find ContextMenu by its
    // member name alone.
    EXPECT_EQ(item_call(std::nullopt, "ContextMenu", {Value(3), Value(4)}), std::vector<Value>{});
    EXPECT_EQ(m_events, (std::vector<TrayEvent>{{TrayEvent::Activate{10, -20}}, {TrayEvent::SecondaryActivate{1, 2}},
                                                {TrayEvent::ContextMenu{3, 4}}}));
}

TEST_F(TrayItem, ScrollOrientationIsHorizontalIgnoringCase) {
    // Only the whole word counts, in upper or lower case. One extra letter or a trailing space
    // makes the scroll vertical rather than an error.
    const std::pair<std::string, bool> cases[] = {
        {"horizontal", true}, {"HORIZONTAL", true}, {"Horizontal", true}, {"vertical", false},
        {"", false},          {"horizontals", false}, {"horizontal ", false},
    };
    for (const auto& [orientation, horizontal] : cases) {
        SCOPED_TRACE(orientation);
        // The check below compares the complete event list, so an event left over from the
        // previous case would make this one fail.
        m_events.clear();
        ASSERT_TRUE(item_call(item, "Scroll", {Value(-3), Value::string(orientation)}).has_value());
        EXPECT_EQ(m_events, (std::vector<TrayEvent>{{TrayEvent::Scroll{-3, horizontal}}}));
    }
}

TEST_F(TrayItem, WrongArgumentsAnswerInvalidArgsWithoutAnEvent) {
    struct Case {
        const char* member;
        std::vector<Value> body;
        const char* message;
    };
    // The cases separate count from type: three integers are one too many, unsigned integers do
    // not pass for signed ones, an integer inside a variant is not unwrapped, and an object path
    // is not taken as a string.
    const Case cases[] = {
        {"Activate", {Value(1), Value(2), Value(3)}, "expected (ii)"},
        {"Activate", {Value(std::uint32_t{1}), Value(std::uint32_t{2})}, "expected (ii)"},
        {"ContextMenu", {Value::variant(Value(1)), Value(2)}, "expected (ii)"},
        {"Scroll", {Value(1)}, "expected (is)"},
        {"Scroll", {Value(1), Value::object_path("/x")}, "expected (is)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(error_of(item_call(item, c.member, c.body)),
                  (MethodError{"org.freedesktop.DBus.Error.InvalidArgs", c.message}));
    }
    // Nothing clears the list during the loop, so one check at the end catches an event from any
    // of the refused calls.
    EXPECT_TRUE(m_events.empty());
}

TEST_F(TrayItem, OtherMembersAndInterfaces) {
    EXPECT_EQ(item_call(item, "ProvideXdgActivationToken", {Value::string("token")}), std::vector<Value>{});
    EXPECT_TRUE(m_events.empty());
    // Unlike ContextMenu above, Get is not found without its interface. The error text then shows
    // a star where the interface name would stand.
    EXPECT_EQ(error_of(item_call(std::nullopt, "Get", {Value::string(item), Value::string("Id")})),
              (MethodError{"org.freedesktop.DBus.Error.UnknownMethod", "no method *.Get on /StatusNotifierItem"}));
    EXPECT_EQ(error_of(item_call("org.example.Other", "Activate")),
              (MethodError{"org.freedesktop.DBus.Error.UnknownMethod",
                           "no method org.example.Other.Activate on /StatusNotifierItem"}));
    EXPECT_EQ(error_of(item_call(properties, "Delete")).name, "org.freedesktop.DBus.Error.UnknownMethod");
}

TEST_F(TrayItem, GetAllListsSixteenPropertiesInTableOrder) {
    for (std::string interface : {"", item}) {
        SCOPED_TRACE(interface);
        auto reply = item_call(properties, "GetAll", {Value::string(interface)});
        ASSERT_TRUE(reply.has_value());
        ASSERT_EQ(reply->size(), 1u);
        // This ties the reply to the property table, but it would still hold if both changed
        // together. The literal name list further down pins the names and their order
        // independently.
        EXPECT_EQ(reply->front(), Value::string_dict(item_properties(item_fields())));
        std::vector<std::string> names;
        for (const Value& entry : *reply->front().as_array())
            names.emplace_back(*entry.get_if<Value::DictEntry>()->key->as_str());
        EXPECT_EQ(names, (std::vector<std::string>{"Category", "Id", "Title", "Status", "WindowId", "IconName",
                                                   "IconThemePath", "IconPixmap", "OverlayIconName",
                                                   "OverlayIconPixmap", "AttentionIconName", "AttentionIconPixmap",
                                                   "AttentionMovieName", "ToolTip", "ItemIsMenu", "Menu"}));
    }
    // An unknown interface gives an empty dictionary here, whereas Get on the same interface
    // answers UnknownProperty.
    EXPECT_EQ(item_call(properties, "GetAll", {Value::string("org.example.Other")}),
              std::vector<Value>{Value::string_dict({})});
}

TEST_F(TrayItem, GetAnswersOneVariantOrTheStandardErrors) {
    EXPECT_EQ(item_call(properties, "Get", {Value::string(item), Value::string("Status")}),
              std::vector<Value>{Value::variant(Value::string("NeedsAttention"))});
    EXPECT_EQ(item_call(properties, "Get", {Value::string(""), Value::string("Menu")}),
              std::vector<Value>{Value::variant(Value::object_path("/MenuBar"))});
    EXPECT_EQ(item_call(properties, "Get", {Value::string(""), Value::string("Category")}),
              std::vector<Value>{Value::variant(Value::string("Communications"))});

    // IconPixmap exists, so the first case shows that the interface is checked too. Arguments are
    // checked from the left: an empty body complains about argument 0, a body with one string
    // about argument 1.
    const std::pair<std::vector<Value>, MethodError> cases[] = {
        {{Value::string("org.example.Other"), Value::string("IconPixmap")},
         {"org.freedesktop.DBus.Error.UnknownProperty", "no property IconPixmap"}},
        {{Value::string(item), Value::string("Nope")}, {"org.freedesktop.DBus.Error.UnknownProperty", "no property Nope"}},
        {{Value(1), Value::string("Id")}, {"org.freedesktop.DBus.Error.InvalidArgs", "argument 0 must be a string"}},
        {{Value::string(item)}, {"org.freedesktop.DBus.Error.InvalidArgs", "argument 1 must be a string"}},
        {{}, {"org.freedesktop.DBus.Error.InvalidArgs", "argument 0 must be a string"}},
    };
    for (const auto& [body, error] : cases) {
        SCOPED_TRACE(error.message);
        EXPECT_EQ(error_of(item_call(properties, "Get", body)), error);
    }
    EXPECT_EQ(error_of(item_call(properties, "GetAll", {Value(1)})),
              (MethodError{"org.freedesktop.DBus.Error.InvalidArgs", "argument 0 must be a string"}));
    // The empty body still gets PropertyReadOnly, not InvalidArgs, so the refusal does not depend
    // on the arguments.
    EXPECT_EQ(error_of(item_call(properties, "Set", {})),
              (MethodError{"org.freedesktop.DBus.Error.PropertyReadOnly", "properties are read-only"}));
}

TEST_F(TrayItem, ToolTipFallsBackToTheTitle) {
    // In the signature (sa(iiay)ss) the title is field 2, after the icon name and the pixmap
    // array. The helper dereferences without checking, so it suits only fields whose tooltip is a
    // well-formed structure.
    auto tooltip_title = [](const TrayItemFields& fields) {
        auto value = item_property(fields, "ToolTip");
        return std::string(*value->as_struct()->at(2).as_str());
    };
    TrayItemFields fields = item_fields();
    EXPECT_EQ(tooltip_title(fields), "Ostrel");
    fields.tooltip = "2 due";
    EXPECT_EQ(tooltip_title(fields), "2 due");
    EXPECT_EQ(item_property(fields, "ToolTip")->signature(), "(sa(iiay)ss)");
    EXPECT_FALSE(item_property(fields, "Nope").has_value());
}

TEST_F(TrayItem, InconsistentPixmapsAreLeftOut) {
    TrayItemFields fields = item_fields();
    // The first pixmap has 3 pixels where 2 x 2 needs 4. The last has none, which does equal -1 x
    // 0, so the negative side has to be refused on its own account. Only the 1 x 1 pixmap remains.
    fields.icon_pixmaps = {IconPixmap{{1, 2, 3}, 2, 2}, IconPixmap{{0x40102030}, 1, 1}, IconPixmap{{}, -1, 0}};
    auto value = item_property(fields, "IconPixmap");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, Value::array("(iiay)", {Value::structure({Value(1), Value(1),
                                                                Value::byte_array(Bytes{0x40, 0x10, 0x20, 0x30})})}));
    // An array without pixmaps still carries its element type, which a D-Bus reader needs to know
    // the property's signature.
    EXPECT_EQ(item_property(fields, "OverlayIconPixmap"), Value::array("(iiay)"));
}

TEST(IconPixmap, ConvertsRgbaToArgbPixels) {
    // The alpha byte moves from last to first: 10 20 30 40 becomes 0x40102030. On the wire the
    // pixel is written highest byte first, as 40 10 20 30.
    auto pixmap = IconPixmap::from_rgba(1, 1, Bytes{0x10, 0x20, 0x30, 0x40});
    ASSERT_TRUE(pixmap.has_value());
    EXPECT_EQ(pixmap->pixels, std::vector<std::uint32_t>{0x40102030});
    EXPECT_EQ(icon_pixmap_value(*pixmap),
              Value::structure({Value(1), Value(1), Value::byte_array(Bytes{0x40, 0x10, 0x20, 0x30})}));

    // A side of zero needs zero bytes, so an empty image is valid, while a negative side is
    // refused.
    auto empty = IconPixmap::from_rgba(0, 5, {});
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->is_consistent());
    EXPECT_FALSE(IconPixmap::from_rgba(-1, 1, Bytes{}).has_value());
    // Two pixels need exactly 8 bytes, so 7 and 9 both fail. The parentheses matter: Bytes(7, 0)
    // is seven zero bytes, while braces would make two bytes.
    EXPECT_FALSE(IconPixmap::from_rgba(2, 1, Bytes(7, 0)).has_value());
    EXPECT_FALSE(IconPixmap::from_rgba(2, 1, Bytes(9, 0)).has_value());
}

TEST_F(TrayItem, IntrospectionHasTheFixedText) {
    std::string_view text = item_introspection_text();
    // Size and line count pin the text, so any edit that changes its length or number of lines
    // must update these numbers as well.
    EXPECT_EQ(text.size(), 1965u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 32);
    auto expected = std::vector<Value>{Value::string(introspection_xml(text, {}))};
    EXPECT_EQ(item_call(std::nullopt, "Introspect"), expected);
    EXPECT_EQ(item_call("org.freedesktop.DBus.Introspectable", "Introspect"), expected);
    EXPECT_EQ(error_of(item_call("org.freedesktop.DBus.Introspectable", "Other")).name,
              "org.freedesktop.DBus.Error.UnknownMethod");
}

} // namespace
} // namespace kuv::dbus
