/*
 * Copies bytes into a shared buffer that is kept together with a view of it.
 */
#include <kuv/spec/shared_bytes.hpp>

#include <vector>

namespace kuv {

SharedBytes SharedBytes::copy_of(std::span<const std::uint8_t> bytes) {
    auto buffer = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    // Taken before the pointer is moved away; the vector's storage stays put.
    std::span<const std::uint8_t> view(buffer->data(), buffer->size());
    return SharedBytes(std::move(buffer), view);
}

SharedBytes SharedBytes::copy_of(std::string_view bytes) {
    return copy_of(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace kuv
