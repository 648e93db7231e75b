// Assertion operations. Colours ("background", "color") are kept as given
// and judged by the engine when the step runs.
#pragma once

#include <kuv/script-protocol/detail/field.hpp>
#include <kuv/script-protocol/step_values.hpp>
#include <kuv/script-protocol/steps_shared.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace kuv::script::op {

using detail::field;
using detail::required;

using AssertVisible = OneText<"assert_visible", "id">;
using AssertMissing = OneText<"assert_missing", "id">;
using AssertHidden = OneText<"assert_hidden", "id">;
using AssertOpenedUrl = OneText<"assert_opened_url", "url">;
using AssertAnnounced = OneText<"assert_announced", "text">;
using AssertRoute = OneText<"assert_route", "route">;

// "text", "key" and "args" are the same trio that Input uses to name a text, either literally or
// through a catalog message. All three are optional to the reader, so the record itself does not
// ensure that one of them is present.
struct AssertText {
    static constexpr std::string_view op = "assert_text";
    std::string id;
    std::optional<std::string> text;
    std::optional<std::string> key;
    // An optional around the map keeps "no arguments given" (unset, written as null) apart from an
    // empty object, which a plain map could not do.
    std::optional<Arguments> args;
    std::optional<double> timeout_secs;
    static constexpr auto fields() {
        return std::tuple{field("id", &AssertText::id, required), field("text", &AssertText::text),
                          field("key", &AssertText::key), field("args", &AssertText::args),
                          field("timeout_secs", &AssertText::timeout_secs)};
    }
    friend bool operator==(const AssertText&, const AssertText&) = default;
};

struct AssertValue {
    static constexpr std::string_view op = "assert_value";
    std::string id;
    // Held as raw JSON because converting it to one C++ type would lose the kind. Equality of
    // records follows nlohmann's rules, under which the integer 1 and the double 1.0 are equal, so
    // two equal records may still differ in number kind.
    nlohmann::json value; // its JSON kind chooses the comparison
    static constexpr auto fields() {
        // Required although a json member could stand for "nothing" by itself: a
        // default-constructed value is null, and without this a forgotten "value" would look like
        // a given null.
        return std::tuple{field("id", &AssertValue::id, required), field("value", &AssertValue::value, required)};
    }
    friend bool operator==(const AssertValue&, const AssertValue&) = default;
};

// Each number is optional so that a step can state a single expectation, such as the width alone.
// Unset and 0 are different: "x":0 names a position, a missing "x" names none.
struct AssertFrame {
    static constexpr std::string_view op = "assert_frame";
    std::string id;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> x;
    std::optional<double> y;
    // Names a second element, so Step::element_ids lists it after "id" when it is set. Code that
    // checks the identifiers of a step has to expect two from this record.
    std::optional<std::string> relative_to;
    std::optional<double> tolerance;
    static constexpr auto fields() {
        return std::tuple{field("id", &AssertFrame::id, required), field("width", &AssertFrame::width),
                          field("height", &AssertFrame::height), field("x", &AssertFrame::x),
                          field("y", &AssertFrame::y), field("relative_to", &AssertFrame::relative_to),
                          field("tolerance", &AssertFrame::tolerance)};
    }
    friend bool operator==(const AssertFrame&, const AssertFrame&) = default;
};

// Resembles AssertFrame in its optional numbers but has no "relative_to", so "id" is the one
// identifier it contributes. "tx" and "ty" are separate members, and either can be given without
// the other.
struct AssertDisplayed {
    static constexpr std::string_view op = "assert_displayed";
    std::string id;
    std::optional<double> opacity;
    std::optional<double> tx;
    std::optional<double> ty;
    std::optional<double> width;
    std::optional<double> height;
    // Kept as text, so two spellings of one colour make unequal records, and a malformed colour
    // does not stop the step from being decoded.
    std::optional<std::string> background;
    std::optional<double> tolerance;
    static constexpr auto fields() {
        return std::tuple{field("id", &AssertDisplayed::id, required), field("opacity", &AssertDisplayed::opacity),
                          field("tx", &AssertDisplayed::tx), field("ty", &AssertDisplayed::ty),
                          field("width", &AssertDisplayed::width), field("height", &AssertDisplayed::height),
                          field("background", &AssertDisplayed::background),
                          field("tolerance", &AssertDisplayed::tolerance)};
    }
    friend bool operator==(const AssertDisplayed&, const AssertDisplayed&) = default;
};

struct SamplePixel {
    static constexpr std::string_view op = "sample_pixel";
    std::string id;
    // The zeros matter for records built in code; both coordinates are required on the wire, so a
    // step that forgets one is refused instead of sampling at 0.
    double x = 0;
    double y = 0;
    std::string color;
    // Eight bits limit the tolerance to whole numbers from 0 to 255, unlike the double tolerances
    // of the two records above.
    std::optional<std::uint8_t> tolerance;
    static constexpr auto fields() {
        return std::tuple{field("id", &SamplePixel::id, required), field("x", &SamplePixel::x, required),
                          field("y", &SamplePixel::y, required), field("color", &SamplePixel::color, required),
                          field("tolerance", &SamplePixel::tolerance)};
    }
    friend bool operator==(const SamplePixel&, const SamplePixel&) = default;
};

// The flags are optional<bool> because they have three states: true and false are both
// expectations, unset is none. Code that reads them must test has_value() first, since testing the
// optional as a condition is also true for a contained false.
struct AssertNative {
    static constexpr std::string_view op = "assert_native";
    std::string id;
    std::optional<std::string> text;
    std::optional<double> number;
    std::optional<bool> checked;
    std::optional<bool> enabled;
    std::optional<bool> visible;
    static constexpr auto fields() {
        return std::tuple{field("id", &AssertNative::id, required), field("text", &AssertNative::text),
                          field("number", &AssertNative::number), field("checked", &AssertNative::checked),
                          field("enabled", &AssertNative::enabled), field("visible", &AssertNative::visible)};
    }
    friend bool operator==(const AssertNative&, const AssertNative&) = default;
};

struct AssertNoPlaceholders {
    static constexpr std::string_view op = "assert_no_placeholders";
    // A step without "allow" leaves the list empty, the same as giving [].
    std::vector<std::string> allow;
    static constexpr auto fields() { return std::tuple{field("allow", &AssertNoPlaceholders::allow)}; }
    friend bool operator==(const AssertNoPlaceholders&, const AssertNoPlaceholders&) = default;
};

struct A11yAudit {
    static constexpr std::string_view op = "a11y_audit";
    std::optional<std::string> id; // unset: every element that carries an identifier
    // "id" is not required here, in contrast to the other records of this file that have one. When
    // it is unset, Step::element_ids yields nothing for the step.
    static constexpr auto fields() { return std::tuple{field("id", &A11yAudit::id)}; }
    friend bool operator==(const A11yAudit&, const A11yAudit&) = default;
};

} // namespace kuv::script::op
