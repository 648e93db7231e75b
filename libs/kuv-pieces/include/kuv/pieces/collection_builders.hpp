// What hosts build collection pieces from: the sources of a List and a Tree,
// the List's reorder record with its guard, and `project` for row content
// that follows its row's signals. Constructors take what a piece cannot do
// without; each builder step installs one optional part, releasing an
// earlier one. Nothing here calls a callback: nothing is read until mount.
//
//   auto reorder = Reorder([=](std::size_t from, std::size_t to) { move_task(from, to); })
//                      .guard([](std::size_t, std::size_t to) { return to == 0 ? MoveVerdict::deny()
//                                                                               : MoveVerdict::allow(); });
#pragma once

#include <kuv/pieces/row_source.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/reactive/signal.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

template <class F>
using Shared = std::shared_ptr<const std::function<F>>;

template <class F, class G>
Shared<F> share(G callback) {
    return std::make_shared<const std::function<F>>(std::move(callback));
}

using ReactiveFlag = Flag;

// A reorder guard's answer.
struct MoveVerdict {
    enum class Kind : std::uint8_t { Allow = 0, Deny = 1, Redirect = 2 };
    Kind kind = Kind::Allow;
    std::size_t target = 0;  // with Redirect

    static MoveVerdict allow() { return {Kind::Allow, 0}; }
    static MoveVerdict deny() { return {Kind::Deny, 0}; }
    static MoveVerdict redirect(std::size_t row) { return {Kind::Redirect, row}; }
    friend bool operator==(const MoveVerdict&, const MoveVerdict&) = default;
};

// Lets a List's rows be dragged (or moved by a script) to another position.
class Reorder {
public:
    explicit Reorder(std::function<void(std::size_t from, std::size_t to)> on_move)
        : m_on_move(share<void(std::size_t, std::size_t)>(std::move(on_move))) {}

    // Asked before every move, the user's and a script's alike.
    Reorder guard(std::function<MoveVerdict(std::size_t from, std::size_t to)> guard) && {
        m_guard = share<MoveVerdict(std::size_t, std::size_t)>(std::move(guard));
        return std::move(*this);
    }
    // While it reads false every move is refused, guard or not.
    Reorder enabled(ReactiveFlag flag) && {
        m_enabled = std::move(flag);
        return std::move(*this);
    }

    // The row the move may land on, or none when it is refused.
    std::optional<std::size_t> target(std::size_t from, std::size_t to) const {
        if (!m_enabled.get_untracked()) return std::nullopt;
        if (!m_guard) return to;
        const MoveVerdict verdict = (*m_guard)(from, to);
        switch (verdict.kind) {
        case MoveVerdict::Kind::Allow: return to;
        case MoveVerdict::Kind::Redirect: return verdict.target;
        case MoveVerdict::Kind::Deny: break;
        }
        return std::nullopt;
    }
    void notify_moved(std::size_t from, std::size_t to) const { (*m_on_move)(from, to); }

private:
    Shared<void(std::size_t, std::size_t)> m_on_move;
    Shared<MoveVerdict(std::size_t, std::size_t)> m_guard;
    ReactiveFlag m_enabled = true;
};

// The items of a List and the key of an item (a text or a 64-bit integer).
template <class T, class K>
struct ListSource {
    ListSource(std::function<std::vector<T>()> items, std::function<K(const T&)> key_of)
        : ListSource(std::function<SharedItems<T>()>([items = std::move(items)] {
                         return std::make_shared<const std::vector<T>>(items());
                     }),
                     std::move(key_of)) {}
    ListSource(std::function<SharedItems<T>()> items, std::function<K(const T&)> key_of)
        : source(share<SharedItems<T>()>(std::move(items))), key(share<K(const T&)>(std::move(key_of))) {}

    // How the items changed since an earlier answer, when the host knows
    // (see RowSource): asked untracked, right after each read of the items.
    ListSource spliced(typename RowSource<T, K>::SplicesFn told) && {
        splices = std::make_shared<const typename RowSource<T, K>::SplicesFn>(std::move(told));
        return std::move(*this);
    }

    Shared<SharedItems<T>()> source;
    Shared<K(const T&)> key;
    std::shared_ptr<const typename RowSource<T, K>::SplicesFn> splices;
};

// The items of a Tree, an item's key text and its parent's key text.
template <class T>
struct TreeSource {
    TreeSource(std::function<std::vector<T>()> items, std::function<std::string(const T&)> key_of,
               std::function<std::optional<std::string>(const T&)> parent_of)
        : source(share<std::vector<T>()>(std::move(items))),
          key(share<std::string(const T&)>(std::move(key_of))),
          parent(share<std::optional<std::string>(const T&)>(std::move(parent_of))) {}

    Shared<std::vector<T>()> source;
    Shared<std::string(const T&)> key;
    Shared<std::optional<std::string>(const T&)> parent;
};

// A callback that reads the signal tracked and answers the projection of
// its value: row content made from it follows later writes into the row.
template <class T, class F>
auto project(Signal<T> signal, F projection) {
    using R = std::invoke_result_t<F&, const T&>;
    return [signal, projection = std::move(projection)]() -> R {
        return signal.with([&](const T& value) { return projection(value); });
    };
}

} // namespace kuv
