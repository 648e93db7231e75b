// The shared cell behind a signal's or memo's value: a reference count, a
// borrow state (free, N reads, or being written) and the type-erased value.
// A read in progress keeps the cell alive even when the signal is disposed
// meanwhile. Cells live on one thread, so the count is a plain integer.
#pragma once

#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace kuv::detail {

class ValueCell {
public:
    explicit ValueCell(const std::type_info& type) noexcept : m_type(&type) {}
    ValueCell(const ValueCell&) = delete;
    ValueCell& operator=(const ValueCell&) = delete;
    virtual ~ValueCell() = default;

    const std::type_info& type() const noexcept { return *m_type; }
    // Comparing the addresses first spares the name comparison in the usual case.
    bool holds(const std::type_info& type) const noexcept { return m_type == &type || *m_type == type; }

    bool is_free() const noexcept { return m_borrow == 0; }
    bool is_being_written() const noexcept { return m_borrow < 0; }
    void begin_read() noexcept { ++m_borrow; }
    void end_read() noexcept { --m_borrow; }
    void begin_write() noexcept { m_borrow = -1; }
    void end_write() noexcept { m_borrow = 0; }

    // True when one reference alone keeps the cell.
    bool is_unshared() const noexcept { return m_refs == 1; }
    void retain() noexcept { ++m_refs; }
    void release() noexcept {
        if (--m_refs == 0) delete this;
    }

private:
    const std::type_info* m_type;
    std::uint32_t m_refs = 0;
    std::int32_t m_borrow = 0;
};

template <class T>
class TypedCell final : public ValueCell {
public:
    template <class... Args>
    explicit TypedCell(Args&&... args) : ValueCell(typeid(T)), value(std::forward<Args>(args)...) {}
    T value;
};

// An owning reference to a cell.
class CellRef {
public:
    CellRef() noexcept = default;
    explicit CellRef(ValueCell* cell) noexcept : m_cell(cell) { if (m_cell) m_cell->retain(); }
    CellRef(const CellRef& other) noexcept : CellRef(other.m_cell) {}
    CellRef(CellRef&& other) noexcept : m_cell(std::exchange(other.m_cell, nullptr)) {}
    CellRef& operator=(CellRef other) noexcept {
        std::swap(m_cell, other.m_cell);
        return *this;
    }
    ~CellRef() { if (m_cell) m_cell->release(); }

    ValueCell* get() const noexcept { return m_cell; }
    explicit operator bool() const noexcept { return m_cell != nullptr; }

    template <class T>
    TypedCell<T>* as() const noexcept {
        return m_cell && m_cell->holds(typeid(T)) ? static_cast<TypedCell<T>*>(m_cell) : nullptr;
    }

private:
    ValueCell* m_cell = nullptr;
};

template <class T, class... Args>
CellRef make_cell(Args&&... args) {
    return CellRef(new TypedCell<T>(std::forward<Args>(args)...));
}

[[noreturn]] void panic_cell_being_written();

// Holds one read of a cell for its lifetime.
class ReadBorrow {
public:
    explicit ReadBorrow(ValueCell& cell) : m_cell(cell) {
        if (cell.is_being_written()) panic_cell_being_written();
        cell.begin_read();
    }
    ReadBorrow(const ReadBorrow&) = delete;
    ReadBorrow& operator=(const ReadBorrow&) = delete;
    ~ReadBorrow() { m_cell.end_read(); }

private:
    ValueCell& m_cell;
};

} // namespace kuv::detail
