// Wait, window, navigation, dialog, capture, memory and test-run operations.
// A step timeout ("timeout_secs") of zero, a negative value or none means
// 5 seconds to the engine.
//
// The records of "dialog_mode" and "size_class" are SetDialogMode and
// SetSizeClass, since DialogMode and SizeClass name the enumerations and the
// window class.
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

// Each struct below pairs plain members with a constexpr list of descriptors, and the generic
// reader and writer work from that list instead of per-record code. A member missing from fields()
// would be neither read nor written, although operator== would still compare it. Step keeps the
// records in a variant and defaults its own equality, so each of them must stay comparable.
struct WaitFor {
    static constexpr std::string_view op = "wait_for";
    std::string id;
    std::optional<double> timeout_secs;
    static constexpr auto fields() {
        // A descriptor without further arguments means optional, always written and of natural
        // kind. So "id" has to be given, while an unset "timeout_secs" is still written, as null.
        return std::tuple{field("id", &WaitFor::id, required), field("timeout_secs", &WaitFor::timeout_secs)};
    }
    friend bool operator==(const WaitFor&, const WaitFor&) = default;
};

struct MemoryUsage {
    static constexpr std::string_view op = "memory_usage";
    std::optional<std::uint64_t> fail_if_above; // bytes
    static constexpr auto fields() {
        // The member type alone would read as a plain count. The memory_size kind is what also
        // admits a text with a unit, so "1.5KiB" arrives here as 1536. The record keeps the byte
        // count and not the spelling, hence "1KiB" and 1024 compare equal.
        return std::tuple{field("fail_if_above", &MemoryUsage::fail_if_above, detail::optional,
                                detail::Omit::never, detail::Kind::memory_size)};
    }
    friend bool operator==(const MemoryUsage&, const MemoryUsage&) = default;
};

struct MemoryWatch {
    static constexpr std::string_view op = "memory_watch";
    // The initial 0 matters for records built in code; a decoded step must give the interval, so
    // sampling is not stopped by merely forgetting the member.
    std::uint64_t interval_ms = 0; // 0 stops sampling
    static constexpr auto fields() {
        // The u64 kind makes messages call the type "u64"; with the natural kind it would be named
        // "usize" like a count or an index.
        return std::tuple{field("interval_ms", &MemoryWatch::interval_ms, required, detail::Omit::never,
                                detail::Kind::u64)};
    }
    friend bool operator==(const MemoryWatch&, const MemoryWatch&) = default;
};

struct CloseWindow {
    static constexpr std::string_view op = "close_window";
    std::optional<std::string> window; // unset: the current window
    static constexpr auto fields() { return std::tuple{field("window", &CloseWindow::window)}; }
    friend bool operator==(const CloseWindow&, const CloseWindow&) = default;
};

// Two unset members are written differently here: "timeout_secs" disappears, "window" becomes
// null. A step that gives just the name "a" is written as
// {"in_process":true,"name":"a","op":"screenshot","window":null}.
struct Screenshot {
    static constexpr std::string_view op = "screenshot";
    std::string name;
    std::optional<double> timeout_secs;
    std::optional<std::string> window; // unset: the main window
    // Unlike the other flags in these records this one starts as true, so a step that leaves it
    // out captures in process and has to say false to change that.
    bool in_process = true;
    static constexpr auto fields() {
        return std::tuple{field("name", &Screenshot::name, required),
                          field("timeout_secs", &Screenshot::timeout_secs, detail::optional,
                                detail::Omit::when_unset),
                          field("window", &Screenshot::window), field("in_process", &Screenshot::in_process)};
    }
    friend bool operator==(const Screenshot&, const Screenshot&) = default;
};

struct Pause {
    static constexpr std::string_view op = "pause";
    // A double, so parts of a second such as 0.25 are kept. The member is required, so a step
    // without it is refused and not taken as a pause of 0.
    double secs = 0;
    static constexpr auto fields() { return std::tuple{field("secs", &Pause::secs, required)}; }
    friend bool operator==(const Pause&, const Pause&) = default;
};

using DeepLink = OneText<"deep_link", "url">;
using OpenUrl = OneText<"open_url", "url">;
using Navigate = OneText<"navigate", "route">;

struct NavBack {
    static constexpr std::string_view op = "nav_back";
    bool native = false;
    static constexpr auto fields() {
        // With when_false the default leaves no trace in the output: the JSON form is
        // {"op":"nav_back"}, and the script document lists the step as "nav_back: null". Changing
        // this to Omit::never would add "native" to both.
        return std::tuple{field("native", &NavBack::native, detail::optional, detail::Omit::when_false)};
    }
    friend bool operator==(const NavBack&, const NavBack&) = default;
};

struct SetDialogMode {
    static constexpr std::string_view op = "dialog_mode";
    // The enumeration is reached through script:: because the record and the enumeration describe
    // the same setting under different names. The native default serves records built in code,
    // since a decoded step must name the mode.
    script::DialogMode mode = script::DialogMode::native;
    static constexpr auto fields() { return std::tuple{field("mode", &SetDialogMode::mode, required)}; }
    friend bool operator==(const SetDialogMode&, const SetDialogMode&) = default;
};

struct AssertPresented {
    static constexpr std::string_view op = "assert_presented";
    // An empty string is a set title and differs from unset, so it does not stand for "any title".
    std::optional<std::string> title; // unset: any title
    static constexpr auto fields() { return std::tuple{field("title", &AssertPresented::title)}; }
    friend bool operator==(const AssertPresented&, const AssertPresented&) = default;
};

// No member is required, and the record sets no rule about which may be combined: a step with both
// "button" and "text" keeps both, and the code that carries out the step has to decide between
// them.
struct Respond {
    static constexpr std::string_view op = "respond";
    std::optional<std::int64_t> button;
    std::optional<std::string> text;
    std::optional<std::string> path;
    bool dismiss = false;
    static constexpr auto fields() {
        return std::tuple{field("button", &Respond::button), field("text", &Respond::text),
                          field("path", &Respond::path), field("dismiss", &Respond::dismiss)};
    }
    friend bool operator==(const Respond&, const Respond&) = default;
};

struct RunTests {
    static constexpr std::string_view op = "run_tests";
    // Stays empty when the step has no "filter"; unlike an optional, the vector cannot tell a
    // missing list from an empty one.
    std::vector<std::string> filter;
    // This initial value is also the wire default, because "shots" is optional and a step without
    // it keeps what the member starts with.
    ShotPolicy shots = ShotPolicy::on_failure;
    std::optional<double> timeout_secs;
    std::optional<double> case_timeout_secs;
    static constexpr auto fields() {
        return std::tuple{field("filter", &RunTests::filter), field("shots", &RunTests::shots),
                          field("timeout_secs", &RunTests::timeout_secs),
                          field("case_timeout_secs", &RunTests::case_timeout_secs)};
    }
    friend bool operator==(const RunTests&, const RunTests&) = default;
};

struct ExpectExit {
    static constexpr std::string_view op = "expect_exit";
    // The record adds no default: a missing limit stays unset, which is distinct from a given 0.
    std::optional<double> within;
    static constexpr auto fields() { return std::tuple{field("within", &ExpectExit::within)}; }
    friend bool operator==(const ExpectExit&, const ExpectExit&) = default;
};

// Both sizes are kept as text, so this type does not restrict them to known class names. The
// meaning of an unset height is not filled in either: {"width":"auto"} and the same step with
// "height":"expanded" compare unequal.
struct SetSizeClass {
    static constexpr std::string_view op = "size_class";
    std::string width;                 // a width class name, or "auto"
    std::optional<std::string> height; // unset: "expanded"
    static constexpr auto fields() {
        return std::tuple{field("width", &SetSizeClass::width, required), field("height", &SetSizeClass::height)};
    }
    friend bool operator==(const SetSizeClass&, const SetSizeClass&) = default;
};

struct Resize {
    static constexpr std::string_view op = "resize";
    std::optional<double> width;
    std::optional<double> height;
    bool restore = false;
    static constexpr auto fields() {
        // Since each member is optional, one dimension can be given alone. A width of 800 by
        // itself is written as {"height":null,"op":"resize","restore":false,"width":800.0}, where
        // null marks the dimension that was not given.
        return std::tuple{field("width", &Resize::width), field("height", &Resize::height),
                          field("restore", &Resize::restore)};
    }
    friend bool operator==(const Resize&, const Resize&) = default;
};

} // namespace kuv::script::op
