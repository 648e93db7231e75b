// A strict reader of the few JSON forms that a document text uses: objects,
// strings and non-negative integers. Anything else is an error.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace ostrel::detail {

class JsonCursor final {
public:
    explicit JsonCursor(std::string_view text) : m_text(text) {}

    using Error = std::unexpected<std::string>;

    void skip_white_space();
    [[nodiscard]] bool at_end() const { return m_offset == m_text.size(); }
    [[nodiscard]] std::expected<void, std::string> expect(char c);

    [[nodiscard]] std::expected<std::string, std::string> read_string();
    // A JSON number that is an integer from 0 to `max`; a sign, a fraction or
    // an exponent is an error.
    [[nodiscard]] std::expected<std::uint64_t, std::string> read_unsigned(std::uint64_t max);
    // Walks an object, calling `member` with each name while the cursor stands
    // at the member's value.
    [[nodiscard]] std::expected<void, std::string>
    read_object(const std::function<std::expected<void, std::string>(std::string_view name)>& member);

    [[nodiscard]] Error error(std::string_view what) const;

private:
    [[nodiscard]] std::expected<char32_t, std::string> read_hex4();
    [[nodiscard]] std::expected<char32_t, std::string> read_escape();

    std::string_view m_text;
    std::size_t m_offset = 0;
};

} // namespace ostrel::detail
