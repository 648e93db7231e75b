// A keyed region: a layout node whose content is built from a key. While
// the key is absent the region is empty; the content is torn down and built
// again only when the key changes by value, not whenever a signal the key
// reads is written. The content lives under an owner of its own, a child of
// the owner current at mount.
//
// A piece tuple mounts several pieces side by side under one parent, in order.
//
//   mount_piece(keyed_region<std::string>([=] { return selected.get(); },
//                                         [](const std::string& id) { return erase(editor(id)); }), parent);
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/tracking.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace kuv {

namespace detail {

// The node and content owner of a mounted region.
class KeyedContent final {
public:
    explicit KeyedContent(NodeId parent);
    NodeId node() const { return m_node; }
    // Disposes the old content before its nodes go, then mounts `build`'s
    // piece under a new owner; nothing when the node has left the tree.
    void replace(const std::function<AnyPieceBox()>* build);

private:
    NodeId m_node;
    Owner m_mount_owner;
    std::optional<Owner> m_content_owner;
};

} // namespace detail

template <class K>
struct KeyedRegionProps {
    std::shared_ptr<const std::function<std::optional<K>()>> key;
    std::shared_ptr<const std::function<AnyPieceBox(const K&)>> content;

    NodeId mount(NodeId parent) && {
        auto region = std::make_shared<detail::KeyedContent>(parent);
        auto show = [region, content = content](const std::optional<K>& shown) {
            if (!shown) return region->replace(nullptr);
            const std::function<AnyPieceBox()> build = [&] { return (*content)(*shown); };
            region->replace(&build);
        };
        show(untracked([&] { return (*key)(); }));
        create_effect(
            [key = key, show, previous = std::optional<std::optional<K>>()]() mutable {
                std::optional<K> now = (*key)();
                const auto before = std::exchange(previous, now);
                if (!before || *before == now) return;
                untracked([&] { show(now); });
            },
            0);
        return region->node();
    }
};

template <class K>
using KeyedRegion = Piece<KeyedRegionProps<K>>;

template <class K>
KeyedRegion<K> keyed_region(std::function<std::optional<K>()> key, std::function<AnyPieceBox(const K&)> content) {
    return KeyedRegion<K>{KeyedRegionProps<K>{
        std::make_shared<const std::function<std::optional<K>()>>(std::move(key)),
        std::make_shared<const std::function<AnyPieceBox(const K&)>>(std::move(content))}};
}

// Pieces mounted side by side, in order, under one parent.
template <class... Pieces>
struct PieceTuple {
    std::tuple<Pieces...> members;

    void mount(NodeId parent) && {
        std::apply([&](auto&... member) { (mount_piece(std::move(member), parent), ...); }, members);
    }
};

template <class... Pieces>
PieceTuple<Pieces...> piece_tuple(Pieces... members) {
    return PieceTuple<Pieces...>{std::tuple<Pieces...>(std::move(members)...)};
}

} // namespace kuv
