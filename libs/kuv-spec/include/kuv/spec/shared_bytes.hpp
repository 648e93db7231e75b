// An immutable byte range shared by reference: copies share the bytes, and
// whatever keeps them alive (a heap buffer, a file mapping, a resource of the
// toolkit) is released with the last copy.
//
//   auto bytes = kuv::SharedBytes::copy_of(data);
//   auto again = bytes;            // no copy of the data
//   consume(again.span());
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace kuv {

class SharedBytes final {
public:
    // No bytes.
    SharedBytes() = default;

    // `view` must stay valid for as long as `owner` lives.
    SharedBytes(std::shared_ptr<const void> owner, std::span<const std::uint8_t> view)
        : m_owner(std::move(owner)), m_view(view) {}

    // A new buffer holding a copy of the bytes.
    static SharedBytes copy_of(std::span<const std::uint8_t> bytes);
    static SharedBytes copy_of(std::string_view bytes);

    std::span<const std::uint8_t> span() const { return m_view; }
    const std::uint8_t* data() const { return m_view.data(); }
    std::size_t size() const { return m_view.size(); }
    bool empty() const { return m_view.empty(); }
    std::string_view text() const {
        return {reinterpret_cast<const char*>(m_view.data()), m_view.size()};
    }

    // Equal bytes, wherever they live.
    friend bool operator==(const SharedBytes& a, const SharedBytes& b) { return a.text() == b.text(); }

private:
    std::shared_ptr<const void> m_owner;
    std::span<const std::uint8_t> m_view;
};

} // namespace kuv
