// How a step record describes its wire fields: each record lists, in
// declaration order, the member name, the C++ member, whether it must be
// given, when the writer leaves it out and, where the member type alone does
// not tell, the wire kind. One generic reader and writer work from these lists.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace kuv::script::detail {

enum class Presence { required, optional };
enum class Omit { never, when_unset, when_false };
// `u64` names a 64-bit count "u64" in messages (counts and indices are
// "usize"); `memory_size` reads an integer or a text with a unit.
enum class Kind { natural, u64, memory_size };

template <class Record, class T>
struct FieldDescriptor {
    using value_type = T;
    std::string_view name;
    T Record::*member;
    Presence presence;
    Omit omit;
    Kind kind;
};

template <class Record, class T>
constexpr FieldDescriptor<Record, T> field(std::string_view name, T Record::*member,
                                     Presence presence = Presence::optional,
                                     Omit omit = Omit::never, Kind kind = Kind::natural) {
    return {name, member, presence, omit, kind};
}

inline constexpr Presence required = Presence::required;
inline constexpr Presence optional = Presence::optional;

// An op name usable as a template argument, so that records with the same
// fields differ only by their name.
template <std::size_t N>
struct OpName {
    char text[N]{};
    constexpr OpName(const char (&name)[N]) { std::copy_n(name, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

} // namespace kuv::script::detail
