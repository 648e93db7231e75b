// A type-erased value recognised by exact type identity: a lookup for T
// finds only a value stored as T, never a base or a convertible type.
#pragma once

#include <any>
#include <typeinfo>
#include <utility>

namespace kuv {

class AnyValue final {
public:
    AnyValue() = default;

    template <class T, class... Args>
    static AnyValue make(Args&&... args) {
        AnyValue value;
        value.m_value.emplace<T>(std::forward<Args>(args)...);
        return value;
    }

    [[nodiscard]] bool has_value() const noexcept { return m_value.has_value(); }
    [[nodiscard]] const std::type_info& type() const noexcept { return m_value.type(); }

    template <class T>
    [[nodiscard]] bool is() const noexcept { return m_value.type() == typeid(T); }

    // The stored value when it was stored as exactly T, else null.
    template <class T>
    [[nodiscard]] T* get() noexcept { return std::any_cast<T>(&m_value); }
    template <class T>
    [[nodiscard]] const T* get() const noexcept { return std::any_cast<T>(&m_value); }

private:
    std::any m_value;
};

} // namespace kuv
