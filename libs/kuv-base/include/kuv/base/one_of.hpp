// A value that is exactly one of its kinds, the shape of the layers' error
// types: made implicitly from any kind, asked for its kind's number, tested
// and read kind by kind. The derived type adds what the kinds mean.
//
//   struct NotFound {...};
//   struct Denied {...};
//   class FileError final : public kuv::OneOf<NotFound, Denied> {
//   public:
//       using OneOf::OneOf;
//   };
//   FileError error = Denied{};
//   error.tag();  // 1
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

namespace kuv {

template <class... Kinds>
class OneOf {
public:
    using Value = std::variant<Kinds...>;

    template <class Kind>
        requires std::is_constructible_v<Value, Kind&&>
    OneOf(Kind&& kind) : m_value(std::forward<Kind>(kind)) {}  // NOLINT: implicit from each kind

    // The kind's position in the list, from 0.
    std::size_t tag() const noexcept { return m_value.index(); }

    template <class Kind>
    bool is() const noexcept {
        return std::holds_alternative<Kind>(m_value);
    }
    template <class Kind>
    const Kind* get_if() const noexcept {
        return std::get_if<Kind>(&m_value);
    }
    const Value& value() const noexcept { return m_value; }

    bool operator==(const OneOf&) const = default;

private:
    Value m_value;
};

}  // namespace kuv
