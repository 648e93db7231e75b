// Reading one field value from JSON and writing it back, chosen by the
// member's C++ type (and, for 64-bit counts and memory sizes, by the field's
// kind). A read answers the refusal message, or nothing when it succeeded.
//
// Messages name the wire kind: "interval_ms" of memory_watch is "u64" (the
// only unsigned 64-bit field), counts and indices are "usize". In the array
// form, "too few elements" counts the field elements given, which equals the
// first missing field's position because required fields always come first.
#pragma once

#include "messages.hpp"

#include <kuv/script-protocol/detail/field.hpp>
#include <kuv/script-protocol/memory.hpp>
#include <kuv/script-protocol/step_values.hpp>

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kuv::script::codec {

using detail::Kind;
using Refusal = std::optional<std::string>;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

inline Refusal read(const Json& v, std::string& out, Kind) {
    if (!v.is_string()) return messages::invalid_type(messages::describe(v), "a string");
    out = v.get<std::string>();
    return {};
}

inline Refusal read(const Json& v, bool& out, Kind) {
    if (!v.is_boolean()) return messages::invalid_type(messages::describe(v), "a boolean");
    out = v.get<bool>();
    return {};
}

inline Refusal read(const Json& v, double& out, Kind) {
    if (!v.is_number()) return messages::invalid_type(messages::describe(v), "f64");
    out = v.get<double>();
    return {};
}

template <class I>
constexpr std::string_view integer_name(Kind kind) {
    if constexpr (std::same_as<I, std::uint8_t>) return "u8";
    else if constexpr (std::same_as<I, std::uint32_t>) return "u32";
    else if constexpr (std::same_as<I, std::int64_t>) return "i64";
    else return kind == Kind::u64 ? "u64" : "usize";
}

template <class I>
    requires std::integral<I> && (!std::same_as<I, bool>)
Refusal read(const Json& v, I& out, Kind kind) {
    if (kind == Kind::memory_size) {
        auto bytes = memory::read_input(v);
        if (!bytes) return bytes.error();
        out = static_cast<I>(*bytes);
        return {};
    }
    const auto name = integer_name<I>(kind);
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
            return messages::invalid_value(messages::describe(v), name);
        }
        out = static_cast<I>(n);
        return {};
    }
    if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        bool fits = std::is_signed_v<I> ? true
                                        : n >= 0 && static_cast<std::uint64_t>(n) <=
                                                        static_cast<std::uint64_t>(std::numeric_limits<I>::max());
        if (!fits) return messages::invalid_value(messages::describe(v), name);
        out = static_cast<I>(n);
        return {};
    }
    return messages::invalid_type(messages::describe(v), name);
}

inline Refusal read(const Json& v, StepPoint& out, Kind kind) {
    constexpr std::string_view expected = "an array of length 2";
    if (!v.is_array()) return messages::invalid_type(messages::describe(v), expected);
    std::array<double*, 2> targets{&out.x, &out.y};
    for (std::size_t i = 0; i < 2; ++i) {
        if (i >= v.size()) return messages::invalid_length(v.size(), expected);
        if (auto refusal = read(v[i], *targets[i], kind)) return refusal;
    }
    if (v.size() > 2) return messages::invalid_length(v.size(), messages::elements_in_sequence(2));
    return {};
}

template <class T>
Refusal read(const Json& v, std::vector<T>& out, Kind kind) {
    if (!v.is_array()) return messages::invalid_type(messages::describe(v), "a sequence");
    out.clear();
    for (const auto& element : v) {
        if (auto refusal = read(element, out.emplace_back(), kind)) return refusal;
    }
    return {};
}

inline Refusal read(const Json& v, Arguments& out, Kind) {
    if (!v.is_object()) return messages::invalid_type(messages::describe(v), "a map");
    out.clear();
    for (const auto& [name, value] : v.items()) out.emplace(name, value);
    return {};
}

inline Refusal read(const Json& v, Json& out, Kind) {
    out = v;
    return {};
}

template <class T>
Refusal read(const Json& v, std::optional<T>& out, Kind kind) {
    if (v.is_null()) {
        out.reset();
        return {};
    }
    return read(v, out.emplace(), kind);
}

// An enumeration value: its name as a string, or an object whose one member
// is the name with a null or empty-object value.
template <class E, std::size_t N>
Refusal read_enum(const Json& v, E& out, const std::array<std::string_view, N>& names) {
    auto lookup = [&](const std::string& name) -> Refusal {
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i] == name) {
                out = static_cast<E>(i);
                return {};
            }
        }
        return messages::unknown_variant(name, names);
    };
    if (v.is_string()) return lookup(v.get<std::string>());
    if (v.is_object()) {
        if (v.size() != 1) return messages::invalid_value("map", "map with a single key");
        auto member = v.begin();
        if (auto refusal = lookup(member.key())) return refusal;
        const Json& unit = member.value();
        if (!unit.is_null() && !(unit.is_object() && unit.empty())) {
            return messages::invalid_type(messages::describe(unit), "unit");
        }
        return {};
    }
    return messages::invalid_type(messages::describe(v), "string or map");
}

inline constexpr std::array<std::string_view, 3> shot_policy_names{"never", "on-failure", "always"};
inline constexpr std::array<std::string_view, 2> dialog_mode_names{"native", "scripted"};

inline Refusal read(const Json& v, ShotPolicy& out, Kind) { return read_enum(v, out, shot_policy_names); }
inline Refusal read(const Json& v, DialogMode& out, Kind) { return read_enum(v, out, dialog_mode_names); }

// Writing back.

inline Json write(const std::string& v) { return v; }
inline Json write(bool v) { return v; }
inline Json write(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }
template <class I>
    requires std::integral<I> && (!std::same_as<I, bool>)
Json write(I v) {
    if constexpr (std::is_signed_v<I>) return Json(static_cast<std::int64_t>(v));
    else return Json(static_cast<std::uint64_t>(v));
}
inline Json write(const StepPoint& p) { return Json::array({write(p.x), write(p.y)}); }
inline Json write(const Json& v) { return v; }
inline Json write(const Arguments& args) {
    Json object = Json::object();
    for (const auto& [name, value] : args) object[name] = value;
    return object;
}
inline Json write(ShotPolicy v) { return std::string(shot_policy_names[static_cast<std::size_t>(v)]); }
inline Json write(DialogMode v) { return std::string(dialog_mode_names[static_cast<std::size_t>(v)]); }
template <class T>
Json write(const std::vector<T>& list) {
    Json array = Json::array();
    for (const auto& element : list) array.push_back(write(element));
    return array;
}
template <class T>
Json write(const std::optional<T>& v) {
    return v ? write(*v) : Json(nullptr);
}

} // namespace kuv::script::codec
