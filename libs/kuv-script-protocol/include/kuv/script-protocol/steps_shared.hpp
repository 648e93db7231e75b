// Record shapes that several operations share: the operations without fields
// and the operations whose only field is one text.
#pragma once

#include <kuv/script-protocol/detail/field.hpp>

#include <string>
#include <tuple>

namespace kuv::script::op {

// An operation without fields: any further members of its object are ignored.
template <detail::OpName Name>
struct Unit {
    static constexpr std::string_view op = Name.view();
    static constexpr auto fields() { return std::tuple{}; }
    friend bool operator==(const Unit&, const Unit&) = default;
};

// An operation whose one required field is a text, named `Field`.
template <detail::OpName Name, detail::OpName Field>
struct OneText {
    static constexpr std::string_view op = Name.view();
    std::string value;
    static constexpr auto fields() {
        return std::tuple{detail::field(Field.view(), &OneText::value, detail::required)};
    }
    friend bool operator==(const OneText&, const OneText&) = default;
};

using IdCatalog = Unit<"id_catalog">;
using IdMounted = Unit<"id_mounted">;
using WaitIdle = Unit<"wait_idle">;
using Undo = Unit<"undo">;
using Redo = Unit<"redo">;
using AssertNotPresented = Unit<"assert_not_presented">;
using Tests = Unit<"tests">;

} // namespace kuv::script::op
