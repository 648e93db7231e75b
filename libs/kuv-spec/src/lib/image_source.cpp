/*
 * Reads and compares an image source through the form it holds. Text is borrowed from the source,
 * and equality looks at contents only for an owned string; the other forms compare by identity,
 * which costs the same however large the data is.
 */
#include <kuv/spec/image_props.hpp>

#include <type_traits>

namespace kuv {

std::string_view ImageSource::text() const {
    return std::visit(
        [](const auto& form) -> std::string_view {
            using Form = std::decay_t<decltype(form)>;
            if constexpr (std::is_same_v<Form, std::shared_ptr<const std::string>>) {
                // A null pointer reads as empty text.
                return form ? std::string_view(*form) : std::string_view();
            } else if constexpr (std::is_same_v<Form, SharedBytes>) {
                return {};
            } else {
                return form;
            }
        },
        m_form);
}

bool operator==(const ImageSource& a, const ImageSource& b) {
    // Equal text in two different forms is unequal. Past this check each std::get on b matches the
    // form found in a.
    if (a.m_form.index() != b.m_form.index()) return false;
    if (const auto* owned = std::get_if<std::string>(&a.m_form)) return *owned == std::get<std::string>(b.m_form);
    if (const auto* shared = std::get_if<std::shared_ptr<const std::string>>(&a.m_form)) {
        // Two separately allocated strings with the same text differ here.
        return *shared == std::get<std::shared_ptr<const std::string>>(b.m_form);
    }
    if (const auto* bytes = std::get_if<SharedBytes>(&a.m_form)) {
        const auto& other = std::get<SharedBytes>(b.m_form);
        return bytes->data() == other.data() && bytes->size() == other.size();
    }
    const auto literal = std::get<std::string_view>(a.m_form);
    const auto other = std::get<std::string_view>(b.m_form);
    // Address and length decide, not characters.
    return literal.data() == other.data() && literal.size() == other.size();
}

} // namespace kuv
