// The JSON reader of request lines. It reads in one forward pass and reports
// every fault with the message and the byte position that the automation
// protocol fixes, which a general JSON library does not give.
//
// Texts the reader keeps must be UTF-8 ("invalid unicode code point"
// otherwise); members it ignores are read for their syntax only.
#pragma once

#include <kuv/script-protocol/json_text.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::script {

// A fault found while reading. `index` is the byte offset that the position
// is computed from; a fault raised while matching members has none yet and
// takes the position of the container that ends around it.
struct ReadFailure {
    std::string message;
    std::optional<std::size_t> index;
};

class LineReader final {
public:
    static constexpr int nesting_budget = 128;

    explicit LineReader(std::string_view text) : m_text(text) {}

    std::size_t index() const { return m_index; }
    bool at_end() const { return m_index >= m_text.size(); }
    // Skips JSON white space and looks at the next byte.
    std::optional<char> peek_past_white_space();
    void eat() { ++m_index; }

    // Faults at the current index, at the byte just looked at (counted from
    // 1), and without a position yet.
    [[noreturn]] void fail(std::string message) const;
    [[noreturn]] void fail_at_peek(std::string message) const;
    [[noreturn]] static void fail_unplaced(std::string message);
    // Gives an unplaced fault the position just after the white space and,
    // when it comes next, the `closer` of the container being read.
    void place(ReadFailure& failure, char closer);

    // Reads any value and keeps it; arrays and objects take from the budget.
    Json read_value();
    // Reads a value for its syntax alone, at any depth, without the budget.
    void skip_value();
    // The rest of a string whose opening quote has been eaten.
    std::string read_string();
    // Reads a string, number or literal that stands where a value of another
    // kind is expected and refuses it; an array or object is refused before it
    // is read.
    [[noreturn]] void refuse_value(std::string_view expected);

    // Map and sequence stepping: true while another member or element
    // follows (the reader then stands on it), false at the closing bracket,
    // which is left for the caller to eat.
    bool next_key(bool& first);
    bool next_element(bool& first);
    void read_colon();
    std::string read_key();

    void open_container();
    void close_container() { ++m_budget; }

    // "line L column C" of a byte offset.
    std::string position_text(std::size_t index) const;

private:
    std::string read_string_body(bool keep);
    Json read_number(bool keep);
    void read_literal(std::string_view rest);
    char32_t read_hex_escape();

    std::string_view m_text;
    std::size_t m_index = 0;
    int m_budget = nesting_budget;
};

} // namespace kuv::script
