/*
 * Replays row deltas against a running row count and records them as splices, merging a delta into
 * the last splice where it can. Each position counts the rows as they stand after the earlier
 * splices, so the splices must be applied in order. Any delta that doesn't fit abandons the whole
 * plan.
 */
#include "splice_plan.hpp"

#include <limits>

namespace kuv::gtk::lists {
namespace {

constexpr std::uint64_t max_position = std::numeric_limits<std::uint32_t>::max();

class Planner {
public:
    explicit Planner(std::uint64_t shown) : m_count(shown) {}

    // `at` may equal the count, which appends. Inserts at 3, 4 and 3 merge into one splice at 3
    // with `added` 3; a splice that already removes rows is never extended.
    bool insert(std::uint64_t at) {
        if (at > m_count || at > max_position) return false;
        const auto position = static_cast<std::uint32_t>(at);
        if (!m_ops.empty() && m_ops.back().removed == 0 &&
            (m_ops.back().position == position || m_ops.back().position + m_ops.back().added == position)) {
            ++m_ops.back().added;
        } else {
            m_ops.push_back({position, 0, 1});
        }
        ++m_count;
        return true;
    }

    bool remove(std::uint64_t at) {
        if (at >= m_count || at > max_position) return false;
        const auto position = static_cast<std::uint32_t>(at);
        SpliceOp* last = m_ops.empty() ? nullptr : &m_ops.back();
        if (last && last->added == 0 && last->position == position) {
            // The next row has moved up into the same position, so removing at 5 twice is one
            // splice of two rows.
            ++last->removed;
        } else if (last && last->added == 0 && last->position == position + 1) {
            // Removing upwards moves the start: after 5, a removal at 4 gives position 4,
            // `removed` 2.
            last->position = position;
            ++last->removed;
        } else {
            m_ops.push_back({position, 1, 0});
        }
        --m_count;
        return true;
    }

    bool apply(const Splice& delta) {
        switch (delta.kind) {
        case SpliceKind::Insert: return insert(delta.first);
        case SpliceKind::Delete: return remove(delta.first);
        case SpliceKind::Move:
            // The target is an index after the removal. Moving 0 to 2 among three rows removes at
            // 0, then appends at 2 to the two left.
            if (delta.first >= m_count || delta.second >= m_count) return false;
            if (delta.first == delta.second) return true;
            return remove(delta.first) && insert(delta.second);
        }
        return false;
    }

    std::uint64_t count() const { return m_count; }
    std::vector<SpliceOp> take() { return std::move(m_ops); }

private:
    std::uint64_t m_count;
    std::vector<SpliceOp> m_ops;
};

} // namespace

std::optional<std::vector<SpliceOp>> plan_splices(std::span<const Splice> deltas, std::uint64_t shown,
                                                  std::uint64_t source) {
    Planner planner(shown);
    for (const Splice& delta : deltas) {
        if (!planner.apply(delta)) return std::nullopt;
    }
    // Deltas can each fit and still miss: 10 rows with two inserts and one delete make 11, which
    // is no plan for a source of 12.
    if (planner.count() != source) return std::nullopt;
    return planner.take();
}

} // namespace kuv::gtk::lists
