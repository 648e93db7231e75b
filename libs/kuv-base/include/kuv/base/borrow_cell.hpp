// A value that may be used by one borrower at a time. Re-entrant use (a
// callback reaching back into state that is being changed) throws kuv::Panic
// instead of corrupting the value.
//
//   kuv::BorrowCell<Queue> queue{{}, "kuv: event queue already in use"};
//   { auto q = queue.borrow(); q->push(event); }
#pragma once

#include <kuv/base/panic.hpp>

#include <optional>
#include <string>
#include <utility>

namespace kuv {

template <class T>
class BorrowCell final {
public:
    class Guard final {
    public:
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard(Guard&& other) noexcept : m_cell(std::exchange(other.m_cell, nullptr)) {}
        Guard& operator=(Guard&&) = delete;
        ~Guard() { if (m_cell) m_cell->m_in_use = false; }

        T& operator*() const { return m_cell->m_value; }
        T* operator->() const { return &m_cell->m_value; }

    private:
        friend class BorrowCell;
        explicit Guard(BorrowCell& cell) : m_cell(&cell) { cell.m_in_use = true; }
        BorrowCell* m_cell;
    };

    explicit BorrowCell(T value = T{}, std::string in_use_message = "kuv: value already in use")
        : m_value(std::move(value)), m_in_use_message(std::move(in_use_message)) {}

    BorrowCell(const BorrowCell&) = delete;
    BorrowCell& operator=(const BorrowCell&) = delete;

    // Exclusive use; throws kuv::Panic when the value is already in use.
    [[nodiscard]] Guard borrow() {
        if (m_in_use) throw Panic(m_in_use_message);
        return Guard(*this);
    }

    // Exclusive use, or nothing when the value is already in use.
    [[nodiscard]] std::optional<Guard> try_borrow() {
        if (m_in_use) return std::nullopt;
        return Guard(*this);
    }

    [[nodiscard]] bool is_in_use() const { return m_in_use; }

private:
    T m_value;
    std::string m_in_use_message;
    bool m_in_use = false;
};

} // namespace kuv
