// Test steps become the JSON object an outside driver would send, read by
// the protocol's own step reader, so a test step passes exactly the checks
// a driver's request passes.
#include <kuv/script/conformance.hpp>

#include <kuv/base/overloaded.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kuv::script {
namespace {

using namespace test_step;

// Numbers that are not finite arrive at the reader as null.
Json number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// Written as [x, y]. A coordinate that is not finite becomes null in its place, so the array keeps
// two entries: 3 and infinity give [3, null].
Json point(const Point& at) { return Json::array({number(at.x), number(at.y)}); }

// An empty optional becomes null and a present value goes through convert. The caller therefore
// writes the member in both cases, with null for a value the step does not give.
template <class Value, class Convert>
Json optional_of(const std::optional<Value>& value, Convert convert) {
    return value ? convert(*value) : Json(nullptr);
}

// A present number that is not finite also ends as null, so the reader cannot tell it from an
// empty one.
Json optional_number(const std::optional<double>& value) { return optional_of(value, number); }

Json optional_text(const std::optional<std::string>& value) {
    // Returns Json explicitly, which gives both branches of the conditional in optional_of the
    // same type.
    return optional_of(value, [](const std::string& text) { return Json(text); });
}

// Keeps three states apart: true, false, and null for a flag that is not set. An expected false is
// therefore still sent.
Json optional_flag(const std::optional<bool>& value) {
    return optional_of(value, [](bool flag) { return Json(flag); });
}

std::uint8_t channel_byte(double channel) {
    if (std::isnan(channel)) return 0;
    return static_cast<std::uint8_t>(std::clamp(std::round(std::clamp(channel, 0.0, 1.0) * 255), 0.0, 255.0));
}

// "#rrggbb" in lowercase.
Json colour(const Colour& rgb) {
    // Each channel takes two digits, padded with a zero, so the text has a fixed length: red 1,
    // green 0.5 and blue 0 give "#ff8000".
    return fmt::format("#{:02x}{:02x}{:02x}", channel_byte(rgb.red), channel_byte(rgb.green),
                       channel_byte(rgb.blue));
}

// Keeps the order of the points. An empty list gives an empty array, not null.
Json points(const std::vector<Point>& list) {
    Json array = Json::array();
    for (const Point& at : list) array.push_back(point(at));
    return array;
}

// The members besides "op".
Json members_of(const TestStep& step) {
    // There is no generic lambda at the end, unlike in element_label, so a step kind without a
    // case here does not compile. Screenshot and HoverLeave add a constant flag that the step
    // itself does not hold.
    return std::visit(
        Overloaded{
            [](const Tap& s) { return Json{{"id", s.id}}; },
            [](const Input& s) { return Json{{"id", s.id}, {"text", s.text}}; },
            [](const Toggle& s) { return Json{{"id", s.id}, {"value", s.value}}; },
            [](const SetValue& s) { return Json{{"id", s.id}, {"value", number(s.value)}}; },
            [](const Select& s) { return Json{{"id", s.id}, {"index", s.index}}; },
            [](const Focus& s) { return Json{{"id", s.id}}; },
            [](const Submit& s) { return Json{{"id", s.id}}; },
            [](const Navigate& s) { return Json{{"route", s.route}}; },
            [](const WaitIdle&) { return Json::object(); },
            [](const Pause& s) { return Json{{"secs", number(s.secs)}}; },
            [](const Screenshot& s) { return Json{{"name", s.name}, {"in_process", true}}; },
            [](const AssertText& s) { return Json{{"id", s.id}, {"text", s.text}}; },
            [](const AssertVisible& s) { return Json{{"id", s.id}}; },
            [](const AssertMissing& s) { return Json{{"id", s.id}}; },
            [](const AssertHidden& s) { return Json{{"id", s.id}}; },
            [](const Hover& s) { return Json{{"id", s.id}, {"at", optional_of(s.at, point)}}; },
            [](const HoverLeave& s) { return Json{{"id", s.id}, {"leave", true}}; },
            [](const Pan& s) { return Json{{"id", s.id}, {"by", point(s.by)}}; },
            [](const Pinch& s) { return Json{{"id", s.id}, {"scale", number(s.scale)}}; },
            [](const Rotate& s) { return Json{{"id", s.id}, {"rotation", number(s.rotation)}}; },
            [](const Drag& s) { return Json{{"id", s.id}, {"from", point(s.from)}, {"to", point(s.to)}}; },
            [](const TapAt& s) { return Json{{"id", s.id}, {"at", point(s.at)}}; },
            [](const KeyStroke& s) { return Json{{"id", optional_text(s.id)}, {"key", s.key}}; },
            [](const KeyPhase& s) {
                // The id is optional for key steps; without one the member is sent as null and not
                // left out.
                return Json{{"id", optional_text(s.id)}, {"key", s.key}, {"phase", s.phase}};
            },
            [](const Press& s) { return Json{{"id", s.id}, {"release", s.release}}; },
            [](const LongPress& s) { return Json{{"id", s.id}}; },
            [](const DoubleTap& s) { return Json{{"id", s.id}}; },
            [](const Touches& s) { return Json{{"id", s.id}, {"points", points(s.points)}, {"phase", s.phase}}; },
            [](const DragVelocity& s) {
                return Json{
                    {"id", s.id}, {"from", point(s.from)}, {"to", point(s.to)}, {"velocity", point(s.velocity)}};
            },
            [](const Pointer& s) { return Json{{"kind", s.kind}}; },
            [](const DropText& s) { return Json{{"id", s.id}, {"text", s.text}, {"phase", s.phase}}; },
            [](const DropFiles& s) { return Json{{"id", s.id}, {"files", s.files}}; },
            [](const AssertAnnounced& s) { return Json{{"text", s.text}}; },
            [](const AssertNumber& s) { return Json{{"id", s.id}, {"value", number(s.value)}}; },
            [](const AssertFlag& s) { return Json{{"id", s.id}, {"value", s.value}}; },
            [](const AssertFocused& s) { return Json{{"id", s.id}, {"focused", s.focused}}; },
            [](const AssertRoute& s) { return Json{{"route", s.route}}; },
            [](const A11yAudit& s) { return Json{{"id", optional_text(s.id)}}; },
            [](const AssertNative& s) {
                // Every property is sent, and those the step leaves open are null. The echo of an
                // AssertNumber, for example, fills in the number and leaves the rest at their
                // defaults.
                return Json{{"id", s.id},
                            {"text", optional_text(s.text)},
                            {"number", optional_number(s.number)},
                            {"checked", optional_flag(s.checked)},
                            {"enabled", optional_flag(s.enabled)},
                            {"visible", optional_flag(s.visible)}};
            },
            [](const AssertFrame& s) {
                // Bounds that are not set go out as null, and so does a bound that is not finite.
                return Json{{"id", s.id},
                            {"width", optional_number(s.width)},
                            {"height", optional_number(s.height)},
                            {"x", optional_number(s.x)},
                            {"y", optional_number(s.y)},
                            {"relative_to", optional_text(s.relative_to)},
                            {"tolerance", optional_number(s.tolerance)}};
            },
            [](const AssertDisplayed& s) {
                // The offset is one optional point in the step but two members here: an offset of
                // (4, 0) gives tx 4 and ty 0, and a missing one gives null for both. The
                // background, if set, is sent as "#rrggbb" text.
                return Json{{"id", s.id},
                            {"opacity", optional_number(s.opacity)},
                            {"tx", s.offset ? number(s.offset->x) : Json(nullptr)},
                            {"ty", s.offset ? number(s.offset->y) : Json(nullptr)},
                            {"width", optional_number(s.width)},
                            {"height", optional_number(s.height)},
                            {"background", optional_of(s.background, colour)},
                            {"tolerance", optional_number(s.tolerance)}};
            },
            [](const SamplePixel& s) {
                // The colour is passed on as the step holds it, without the channel conversion
                // that the background of AssertDisplayed goes through.
                return Json{{"id", s.id}, {"x", number(s.x)}, {"y", number(s.y)}, {"color", s.color}};
            },
            [](const AssertOpenedUrl& s) { return Json{{"url", s.url}}; },
            [](const Activate& s) { return Json{{"id", s.id}, {"index", s.index}}; },
            [](const Reorder& s) { return Json{{"id", s.id}, {"from", s.from}, {"to", s.to}}; },
            [](const DeleteRow& s) { return Json{{"id", s.id}, {"row", s.row}}; },
            [](const SwipeRow& s) {
                // Any edge other than Trailing is sent as "leading".
                return Json{{"id", s.id},
                            {"row", s.row},
                            {"action", s.action},
                            {"edge", s.edge == SwipeEdge::Trailing ? "trailing" : "leading"}};
            },
            [](const ScrollTo& s) {
                Json members{{"id", s.id}};
                // An empty edge is left out altogether, unlike the optional members of other
                // steps, which are sent as null.
                if (!s.edge.empty()) members["edge"] = s.edge;
                return members;
            },
            [](const Expand& s) { return Json{{"id", s.id}, {"row", s.row}, {"expanded", s.expanded}}; },
            [](const NavBack&) { return Json::object(); },
            [](const TreeMove& s) {
                // Parent and index are independent of each other, and either may be null. Index 0
                // is sent as 0, so it stays distinct from no index.
                return Json{{"id", s.id},
                            {"row", s.row},
                            {"parent", optional_text(s.parent)},
                            {"index", optional_of(s.index, [](std::uint64_t at) { return Json(at); })}};
            },
            [](const ContextMenu& s) { return Json{{"id", s.id}, {"item", s.item}}; },
            [](const Menu& s) { return Json{{"id", s.id}}; },
            [](const Toolbar& s) { return Json{{"item", s.item}}; },
            [](const ToolbarSet& s) { return Json{{"item", s.item}, {"on", s.on}}; },
            [](const SetDialogMode& s) {
                // Any mode other than Native is sent as "scripted".
                return Json{{"mode", s.mode == kuv::DialogMode::Native ? "native" : "scripted"}};
            },
            [](const AssertPresented& s) { return Json{{"title", optional_text(s.title)}}; },
            [](const Respond& s) { return s.button ? Json{{"button", *s.button}} : Json{{"dismiss", true}}; },
            [](const RespondText& s) { return Json{{"text", s.text}}; },
        },
        step);
}

} // namespace

// Joins the members and the op word into one object and leaves the judgement to Step::from_value.
// No range or presence is checked on this side, so a value dropped to null above is accepted or
// refused by the reader alone.
std::expected<Step, std::string> to_step(const TestStep& step) {
    Json object = members_of(step);
    // The word comes from the static op of the kind the variant holds. The decay is needed because
    // decltype(kind) is a const reference, and a reference type has no members to name.
    object["op"] = std::visit([](const auto& kind) { return std::string(std::decay_t<decltype(kind)>::op); }, step);
    auto read = Step::from_value(object);
    // The label goes in front of the reader's error, so the message tells which step was refused.
    if (!read) return std::unexpected(fmt::format("{}: {}", element_label(step), read.error()));
    // Without the move the step would be copied out of the local result.
    return std::move(*read);
}

} // namespace kuv::script
