// Pointer and touch operations: the fields of each record in wire order.
// Texts such as "edge", "phase" and "kind" are kept as given; the engine
// judges them when the step runs.
#pragma once

#include <kuv/script-protocol/detail/field.hpp>
#include <kuv/script-protocol/step_values.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace kuv::script::op {

using detail::field;
using detail::required;

struct ScrollTo {
    static constexpr std::string_view op = "scroll_to";
    std::string id;
    std::optional<std::string> edge;
    std::optional<double> x;
    std::optional<double> y;
    static constexpr auto fields() {
        return std::tuple{field("id", &ScrollTo::id, required), field("edge", &ScrollTo::edge),
                          field("x", &ScrollTo::x), field("y", &ScrollTo::y)};
    }
    friend bool operator==(const ScrollTo&, const ScrollTo&) = default;
};

struct Tap {
    static constexpr std::string_view op = "tap";
    std::string id;
    bool if_present = false;
    std::optional<std::uint32_t> repeat;
    std::optional<StepPoint> at;
    std::vector<std::string> modifiers;
    static constexpr auto fields() {
        return std::tuple{field("id", &Tap::id, required), field("if_present", &Tap::if_present),
                          field("repeat", &Tap::repeat), field("at", &Tap::at),
                          field("modifiers", &Tap::modifiers)};
    }
    friend bool operator==(const Tap&, const Tap&) = default;
};

struct Press {
    static constexpr std::string_view op = "press";
    std::string id;
    std::optional<StepPoint> at;
    bool release = false;
    static constexpr auto fields() {
        return std::tuple{field("id", &Press::id, required), field("at", &Press::at),
                          field("release", &Press::release)};
    }
    friend bool operator==(const Press&, const Press&) = default;
};

// "long_press" and "double_tap": an element and an optional point.
template <detail::OpName Name>
struct PointAt {
    static constexpr std::string_view op = Name.view();
    std::string id;
    std::optional<StepPoint> at;
    static constexpr auto fields() {
        return std::tuple{field("id", &PointAt::id, required), field("at", &PointAt::at)};
    }
    friend bool operator==(const PointAt&, const PointAt&) = default;
};
using LongPress = PointAt<"long_press">;
using DoubleTap = PointAt<"double_tap">;

struct Touches {
    static constexpr std::string_view op = "touches";
    std::string id;
    std::vector<StepPoint> points;
    std::optional<std::string> phase;
    static constexpr auto fields() {
        return std::tuple{field("id", &Touches::id, required), field("points", &Touches::points, required),
                          field("phase", &Touches::phase)};
    }
    friend bool operator==(const Touches&, const Touches&) = default;
};

struct Pointer {
    static constexpr std::string_view op = "pointer";
    std::string kind;
    static constexpr auto fields() { return std::tuple{field("kind", &Pointer::kind, required)}; }
    friend bool operator==(const Pointer&, const Pointer&) = default;
};

struct Drop {
    static constexpr std::string_view op = "drop";
    std::string id;
    std::vector<std::string> files;
    std::optional<std::string> text;
    std::optional<StepPoint> at;
    std::optional<std::string> phase;
    static constexpr auto fields() {
        return std::tuple{field("id", &Drop::id, required), field("files", &Drop::files),
                          field("text", &Drop::text), field("at", &Drop::at), field("phase", &Drop::phase)};
    }
    friend bool operator==(const Drop&, const Drop&) = default;
};

struct Drag {
    static constexpr std::string_view op = "drag";
    std::string id;
    StepPoint from;
    StepPoint to;
    std::optional<std::uint32_t> steps;
    std::vector<std::string> modifiers;
    std::optional<StepPoint> velocity;
    static constexpr auto fields() {
        return std::tuple{field("id", &Drag::id, required), field("from", &Drag::from, required),
                          field("to", &Drag::to, required), field("steps", &Drag::steps),
                          field("modifiers", &Drag::modifiers), field("velocity", &Drag::velocity)};
    }
    friend bool operator==(const Drag&, const Drag&) = default;
};

struct Hover {
    static constexpr std::string_view op = "hover";
    std::string id;
    std::optional<StepPoint> at;
    bool leave = false;
    static constexpr auto fields() {
        return std::tuple{field("id", &Hover::id, required), field("at", &Hover::at),
                          field("leave", &Hover::leave)};
    }
    friend bool operator==(const Hover&, const Hover&) = default;
};

struct Pan {
    static constexpr std::string_view op = "pan";
    std::string id;
    StepPoint by;
    std::optional<std::uint32_t> steps;
    static constexpr auto fields() {
        return std::tuple{field("id", &Pan::id, required), field("by", &Pan::by, required),
                          field("steps", &Pan::steps)};
    }
    friend bool operator==(const Pan&, const Pan&) = default;
};

// "pinch" (field "scale") and "rotate" (field "rotation"): a gesture with a
// final amount and an optional step count.
template <detail::OpName Name, detail::OpName Amount>
struct Gesture {
    static constexpr std::string_view op = Name.view();
    std::string id;
    double amount = 0;
    std::optional<std::uint32_t> steps;
    static constexpr auto fields() {
        return std::tuple{field("id", &Gesture::id, required), field(Amount.view(), &Gesture::amount, required),
                          field("steps", &Gesture::steps)};
    }
    friend bool operator==(const Gesture&, const Gesture&) = default;
};
using Pinch = Gesture<"pinch", "scale">;
using Rotate = Gesture<"rotate", "rotation">;

} // namespace kuv::script::op
