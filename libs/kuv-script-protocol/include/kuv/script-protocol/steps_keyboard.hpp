// Keyboard, text and control operations. "text", "key" and "args" together
// form a text reference: a literal text, or a catalog message id with named
// arguments.
#pragma once

#include <kuv/script-protocol/detail/field.hpp>
#include <kuv/script-protocol/step_values.hpp>
#include <kuv/script-protocol/steps_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace kuv::script::op {

using detail::field;
using detail::required;

// The member "key" is the key to press, not the catalog message id that the same name stands for
// in Input. Changing either meaning must not touch the other record.
struct Key {
    static constexpr std::string_view op = "key";
    std::string key;
    std::optional<std::string> id; // unset: the node that has keyboard focus
    // The names stay as given and become flags through key_modifier_flags, which knows "control"
    // in addition to the pointer names: ["Shift","control"] gives 1 | 8 = 9, while modifier_flags
    // would give 1. Equality compares the names, so ["ctrl"] and ["cmd"] differ although both mean
    // the primary flag.
    std::vector<std::string> modifiers;
    std::optional<std::string> phase;
    static constexpr auto fields() {
        return std::tuple{field("key", &Key::key, required), field("id", &Key::id),
                          field("modifiers", &Key::modifiers), field("phase", &Key::phase)};
    }
    friend bool operator==(const Key&, const Key&) = default;
};

using Submit = OneText<"submit", "id">;

// Only "id" is enforced by the reader. A step that gives neither "text" nor "key" still forms a
// record, so code that resolves the text has to handle that case.
struct Input {
    static constexpr std::string_view op = "input";
    std::string id;
    std::optional<std::string> text;
    std::optional<std::string> key;
    std::optional<Arguments> args;
    static constexpr auto fields() {
        return std::tuple{field("id", &Input::id, required), field("text", &Input::text),
                          field("key", &Input::key), field("args", &Input::args)};
    }
    friend bool operator==(const Input&, const Input&) = default;
};

struct SetValue {
    static constexpr std::string_view op = "set_value";
    std::string id;
    double value = 0;
    static constexpr auto fields() {
        // Required, so the member's initial 0 cannot slip in as the value of a step that forgot
        // it.
        return std::tuple{field("id", &SetValue::id, required), field("value", &SetValue::value, required)};
    }
    friend bool operator==(const SetValue&, const SetValue&) = default;
};

struct Toggle {
    static constexpr std::string_view op = "toggle";
    std::string id;
    // Three states in one member: testing just the optional as a condition would treat a given
    // false like true, so has_value() and the contained flag have to be read separately.
    std::optional<bool> value; // unset: the opposite of the current state
    static constexpr auto fields() {
        return std::tuple{field("id", &Toggle::id, required), field("value", &Toggle::value)};
    }
    friend bool operator==(const Toggle&, const Toggle&) = default;
};

struct Activate {
    static constexpr std::string_view op = "activate";
    std::string id;
    // Unsigned, so a negative index has no representation here; Select uses a signed type for that
    // reason. Being of natural kind, the index is called "usize" in messages.
    std::size_t index = 0;
    static constexpr auto fields() {
        return std::tuple{field("id", &Activate::id, required), field("index", &Activate::index, required)};
    }
    friend bool operator==(const Activate&, const Activate&) = default;
};

struct Select {
    static constexpr std::string_view op = "select";
    std::string id;
    // Making this unsigned like the index of Activate would lose values such as -1, which must
    // reach the list as they are.
    std::int64_t index = 0; // a list takes negative indices unchanged
    bool if_present = false;
    static constexpr auto fields() {
        // A false "if_present" is left out of the written step, whereas Tap writes its flag even
        // when false. Readers of the output must therefore take a missing member here as false.
        return std::tuple{field("id", &Select::id, required), field("index", &Select::index, required),
                          field("if_present", &Select::if_present, detail::optional, detail::Omit::when_false)};
    }
    friend bool operator==(const Select&, const Select&) = default;
};

// "contains" and "text" are independent optionals, so the record can hold one, both or neither,
// and an empty string in either counts as given.
struct WebEval {
    static constexpr std::string_view op = "web_eval";
    std::string id;
    std::string script;
    std::optional<std::string> contains;
    std::optional<std::string> text;
    std::optional<double> timeout_secs;
    static constexpr auto fields() {
        return std::tuple{field("id", &WebEval::id, required), field("script", &WebEval::script, required),
                          field("contains", &WebEval::contains), field("text", &WebEval::text),
                          field("timeout_secs", &WebEval::timeout_secs)};
    }
    friend bool operator==(const WebEval&, const WebEval&) = default;
};

// "focus" and "assert_focused": an element and the wanted focus state.
template <detail::OpName Name>
struct FocusState {
    // The view points into the template argument, an object with static storage, so it stays valid
    // for the whole run. It drops the closing NUL: "focus" has N = 6 and gives 5 characters.
    static constexpr std::string_view op = Name.view();
    std::string id;
    // The record does not fill in the default, so an unset state and an explicit true compare
    // unequal. The name parameter also keeps the two aliases distinct types, which std::get_if
    // needs to tell them apart in the variant.
    std::optional<bool> focused; // unset: true
    static constexpr auto fields() {
        return std::tuple{field("id", &FocusState::id, required), field("focused", &FocusState::focused)};
    }
    friend bool operator==(const FocusState&, const FocusState&) = default;
};
using Focus = FocusState<"focus">;
using AssertFocused = FocusState<"assert_focused">;

} // namespace kuv::script::op
