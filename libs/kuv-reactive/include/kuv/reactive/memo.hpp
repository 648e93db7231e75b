// A derived value computed from other reactive values and cached. Readers
// depend on it; it recomputes only when something it read has changed, and
// when the new value equals the old one (for types with ==) its dependents
// are not re-run.
//
//   kuv::Memo<std::size_t> open_count{[=] { return count_open(items.get()); }};
//
// Nothing in the program creates memos yet; the type exists so that the
// runtime's memo handling (the check state, the equality cut-off) is exercised.
#pragma once

#include <kuv/reactive/key.hpp>
#include <kuv/reactive/node_read.hpp>

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace kuv {

namespace detail {
// A memo's computation: computes the value into `cell`, which holds the
// memo's spare cell, when it has one, and is refilled or given a new cell.
class MemoCompute {
public:
    MemoCompute() = default;
    MemoCompute(const MemoCompute&) = delete;
    MemoCompute& operator=(const MemoCompute&) = delete;
    virtual ~MemoCompute() = default;
    virtual void compute(CellRef& cell) const = 0;
};
using MemoEquals = bool (*)(const ValueCell& old_value, const ValueCell& new_value);
// Creates a memo node under the current owner and computes its first value.
// A memo that reuses cells keeps its last unread value cell as the spare of its next run.
ReactiveKey create_memo_node(std::unique_ptr<const MemoCompute> compute, MemoEquals equals, bool reuses_cells,
                             const CreationSite& site);
// Brings the memo up to date.
void refresh_memo(ReactiveKey memo);
} // namespace detail

template <class T>
class Memo {
public:
    template <class F>
        requires std::is_invocable_r_v<T, F&>
    explicit Memo(F compute, CreationSite site = {})
        : m_key(detail::create_memo_node(std::make_unique<const Compute<F>>(std::move(compute)), equals(),
                                         reuses_cells, site)),
          m_site(site) {}

    ReactiveKey key() const noexcept { return m_key; }

    // Tracked read of the up-to-date value; the disposed-read panic once gone.
    template <class F>
    auto with(F&& reader) const {
        if (!detail::reads_inline(m_key)) detail::refresh_memo(m_key);
        return detail::read<T>(m_key, m_site, std::forward<F>(reader));
    }
    T get() const {
        // An up-to-date value is served at once: checking first whether it
        // is up to date would repeat the read's own checks.
        if (const detail::TypedCell<T>* typed = detail::inline_cell<T, true>(m_key)) [[likely]]
            return typed->value;
        return refresh_and_get();
    }

private:
    // Out of line, so the inline path of get saves no registers for it.
    [[gnu::noinline]] T refresh_and_get() const {
        detail::refresh_memo(m_key);
        return detail::copy_value<T, true>(m_key, m_site);
    }

    // A spare cell holds an old value until the next run; only a value that
    // owns nothing beyond its bytes may wait there.
    static constexpr bool reuses_cells = std::is_trivially_destructible_v<T> && std::is_move_assignable_v<T>;

    // The computation with its callable's type known, one call away.
    template <class F>
    class Compute final : public detail::MemoCompute {
    public:
        explicit Compute(F compute) : m_compute(std::move(compute)) {}
        void compute(detail::CellRef& cell) const override {
            if constexpr (reuses_cells) {
                if (auto* spare = cell.template as<T>()) {
                    spare->value = m_compute();
                    return;
                }
            }
            cell = detail::make_cell<T>(m_compute());
        }

    private:
        mutable F m_compute;
    };

    static detail::MemoEquals equals() {
        if constexpr (std::equality_comparable<T>) {
            return [](const detail::ValueCell& a, const detail::ValueCell& b) {
                return static_cast<const detail::TypedCell<T>&>(a).value ==
                       static_cast<const detail::TypedCell<T>&>(b).value;
            };
        } else {
            return nullptr;
        }
    }

    ReactiveKey m_key;
    CreationSite m_site;
};

} // namespace kuv
