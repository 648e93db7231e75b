// The stack of observer runs. Every effect and memo run pushes a frame, so a
// push is a pointer bump into one block; the block grows out of line, which
// keeps the push small enough to inline into the steps that start runs.
#pragma once

#include <kuv/reactive/key.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kuv {

// The node of a frame that records no reads: the untracked marker's and the
// bottom frame's.
inline constexpr ReactiveKey untracked_marker{0, 0};

// An observer-stack entry: the node running now, or the untracked marker
// (version 0), with the serial of that run.
struct ObserverFrame {
    ReactiveKey node;
    std::uint64_t run;
};

// The block starts with a bottom frame of no run (the untracked marker's
// node, run 0), so the top frame can be read without a test for emptiness:
// an empty stack's top is that frame, which names no node and records no reads.
class ObserverStack {
public:
    ObserverStack()
        : m_block(std::make_unique<ObserverFrame[]>(initial_capacity)),
          m_top(m_block.get() + 1),
          m_end(m_block.get() + initial_capacity) {
        m_block[0] = {untracked_marker, 0};
    }
    ObserverStack(const ObserverStack&) = delete;
    ObserverStack& operator=(const ObserverStack&) = delete;

    bool empty() const noexcept { return m_top == bottom() + 1; }
    std::size_t size() const noexcept { return static_cast<std::size_t>(m_top - bottom() - 1); }
    // The top frame; the bottom frame when empty.
    const ObserverFrame& back() const noexcept { return m_top[-1]; }

    void push(ObserverFrame frame) {
        if (m_top == m_end) [[unlikely]]
            grow();
        *m_top++ = frame;
    }
    void pop() noexcept { --m_top; }
    void clear() noexcept { m_top = m_block.get() + 1; }

private:
    // Deep enough for the nesting of ordinary screens; memo chains go deeper.
    static constexpr std::size_t initial_capacity = 32;

    const ObserverFrame* bottom() const noexcept { return m_block.get(); }

    [[gnu::noinline]] void grow() {
        const auto count = static_cast<std::size_t>(m_top - m_block.get());
        const std::size_t capacity = 2 * static_cast<std::size_t>(m_end - m_block.get());
        auto block = std::make_unique<ObserverFrame[]>(capacity);
        std::copy(m_block.get(), m_top, block.get());
        m_block = std::move(block);
        m_top = m_block.get() + count;
        m_end = m_block.get() + capacity;
    }

    std::unique_ptr<ObserverFrame[]> m_block;
    ObserverFrame* m_top;
    ObserverFrame* m_end;
};

} // namespace kuv
