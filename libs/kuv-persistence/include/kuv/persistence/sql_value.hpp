// One SQL parameter or one result cell, and a result row.
#pragma once

#include <kuv/persistence/error.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kuv::persistence {

class SqlValue final {
public:
    // The variants in tag order 0 to 4.
    enum class Kind : std::uint8_t { Null = 0, Int = 1, Real = 2, Text = 3, Blob = 4 };
    using Blob = std::vector<std::uint8_t>;

    SqlValue() = default; // Null
    static SqlValue null() { return {}; }
    static SqlValue integer(std::int64_t value) { return SqlValue(Storage(std::in_place_index<1>, value)); }
    static SqlValue real(double value) { return SqlValue(Storage(std::in_place_index<2>, value)); }
    static SqlValue text(std::string value) { return SqlValue(Storage(std::in_place_index<3>, std::move(value))); }
    static SqlValue blob(Blob value) { return SqlValue(Storage(std::in_place_index<4>, std::move(value))); }

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(m_value.index()); }
    [[nodiscard]] bool is_null() const { return kind() == Kind::Null; }
    // Pointers into the value, or null for another kind; only on a value that
    // outlives the pointer (a temporary's would dangle).
    [[nodiscard]] const std::int64_t* as_int() const& { return std::get_if<1>(&m_value); }
    [[nodiscard]] const double* as_real() const& { return std::get_if<2>(&m_value); }
    [[nodiscard]] const std::string* text_if() const& { return std::get_if<3>(&m_value); }
    [[nodiscard]] const Blob* as_blob() const& { return std::get_if<4>(&m_value); }
    const std::int64_t* as_int() const&& = delete;
    const double* as_real() const&& = delete;
    const std::string* text_if() const&& = delete;
    const Blob* as_blob() const&& = delete;

    // The text, or a Decode error "expected TEXT, found {debug form}".
    [[nodiscard]] PersistResult<std::string> as_text() const;

    // "Null", "Int(5)", "Real(1.5)", "Text(\"a\")", "Blob([1, 2])".
    [[nodiscard]] std::string debug() const;

    friend bool operator==(const SqlValue&, const SqlValue&) = default;

private:
    using Storage = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;
    explicit SqlValue(Storage value) : m_value(std::move(value)) {}
    Storage m_value;
};

// The cells of one result row, lent to a row callable for one call.
class SqlRow final {
public:
    explicit SqlRow(std::span<const SqlValue> cells) : m_cells(cells) {}

    [[nodiscard]] std::size_t len() const { return m_cells.size(); }
    // A copy of the cell, or Null at or past the end.
    [[nodiscard]] SqlValue get(std::size_t index) const { return index < m_cells.size() ? m_cells[index] : SqlValue(); }
    [[nodiscard]] bool is_empty() const { return m_cells.empty(); }

private:
    std::span<const SqlValue> m_cells;
};

// The name in double quotes, inner double quotes doubled.
std::string quote_ident(std::string_view name);

} // namespace kuv::persistence
