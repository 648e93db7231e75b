// Values handled while a Fluent pattern is formatted: text, numbers with
// their formatting options, custom values (dates), none and error.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>

#include <kuv/base/any_value.hpp>

namespace kuv::fluent {

struct NumberOptions {
    enum class Style { Decimal, Currency, Percent };
    enum class CurrencyDisplay { Symbol, Code, Name };
    enum class Type { Cardinal, Ordinal };

    Style style = Style::Decimal;
    std::optional<std::string> currency;
    CurrencyDisplay currency_display = CurrencyDisplay::Symbol;
    bool use_grouping = true;
    std::optional<std::uint64_t> minimum_integer_digits;
    std::optional<std::uint64_t> minimum_fraction_digits;
    std::optional<std::uint64_t> maximum_fraction_digits;
    std::optional<std::uint64_t> minimum_significant_digits;
    std::optional<std::uint64_t> maximum_significant_digits;
    Type type = Type::Cardinal;

    bool operator==(const NumberOptions&) const = default;
};

struct Number {
    double value = 0;
    NumberOptions options;
};

// Formatters a bundle keeps for its language, created on first use and kept
// as long as the bundle lives. Entries are keyed by text; a factory that
// yields nothing stores nothing, so the next use tries again.
class FormatterCache final {
public:
    explicit FormatterCache(std::string language_id) : m_language_id(std::move(language_id)) {}

    [[nodiscard]] const std::string& language_id() const { return m_language_id; }

    template <class T, class Make>
    const T* find_or_create(const std::string& key, Make&& make) {
        auto found = m_entries.find(key);
        if (found == m_entries.end()) {
            std::optional<T> made = make();
            if (!made) return nullptr;
            found = m_entries.emplace(key, AnyValue::make<T>(std::move(*made))).first;
        }
        return found->second.get<T>();
    }

private:
    std::string m_language_id;
    std::map<std::string, AnyValue, std::less<>> m_entries;
};

// A value type of its own that a function returns and that writes itself.
class CustomValue {
public:
    virtual ~CustomValue() = default;
    [[nodiscard]] virtual std::string debug_string() const = 0;
    [[nodiscard]] virtual bool equals(const CustomValue& other) const = 0;
    // Text for a bundle, with the bundle's formatter cache at hand.
    [[nodiscard]] virtual std::string format(FormatterCache& cache) const = 0;
    // Text for a bundle shared between threads: no cache at hand.
    [[nodiscard]] virtual std::string format_shared() const = 0;
};

struct None {
    bool operator==(const None&) const = default;
};
struct Error {
    bool operator==(const Error&) const = default;
};

using Value = std::variant<None, Error, std::string, Number, std::shared_ptr<const CustomValue>>;

// Named arguments, sorted by name; setting a name again replaces its value.
using Args = std::map<std::string, Value, std::less<>>;

// A number literal as Fluent reads it: its fraction digits become the
// minimum fraction digits. None when the text is not a number.
std::optional<Number> number_from_literal(std::string_view text);

} // namespace kuv::fluent
