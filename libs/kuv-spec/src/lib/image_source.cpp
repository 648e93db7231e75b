#include <kuv/spec/image_props.hpp>

#include <type_traits>

namespace kuv {

std::string_view ImageSource::text() const {
    return std::visit(
        [](const auto& text) -> std::string_view {
            if constexpr (std::is_same_v<std::decay_t<decltype(text)>, std::shared_ptr<const std::string>>) {
                return text ? std::string_view(*text) : std::string_view();
            } else {
                return text;
            }
        },
        m_text);
}

bool operator==(const ImageSource& a, const ImageSource& b) {
    if (a.m_text.index() != b.m_text.index()) return false;
    if (const auto* owned = std::get_if<std::string>(&a.m_text)) return *owned == std::get<std::string>(b.m_text);
    if (const auto* shared = std::get_if<std::shared_ptr<const std::string>>(&a.m_text)) {
        return *shared == std::get<std::shared_ptr<const std::string>>(b.m_text);
    }
    const auto literal = std::get<std::string_view>(a.m_text);
    const auto other = std::get<std::string_view>(b.m_text);
    return literal.data() == other.data() && literal.size() == other.size();
}

} // namespace kuv
