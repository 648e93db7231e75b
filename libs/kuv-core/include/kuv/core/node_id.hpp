// The key of a node of the UI tree: a slot index and a version. Live nodes
// have odd versions, so version 0 doubles as "no node" and an optional key
// costs nothing extra. Keys travel through the event queue packed into one
// 64-bit word (version high, index low).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kuv {

struct NodeId {
    std::uint32_t index = 0;
    std::uint32_t version = 0;

    static constexpr NodeId none() noexcept { return {}; }
    constexpr bool is_none() const noexcept { return version == 0; }
    constexpr explicit operator bool() const noexcept { return version != 0; }

    constexpr std::uint64_t packed() const noexcept {
        return (static_cast<std::uint64_t>(version) << 32) | index;
    }
    // Unpacking forces the version odd: occupied slots always have odd versions.
    static constexpr NodeId unpack(std::uint64_t word) noexcept {
        return {static_cast<std::uint32_t>(word), static_cast<std::uint32_t>(word >> 32) | 1u};
    }

    friend constexpr bool operator==(NodeId, NodeId) noexcept = default;

    // "NodeId(<packed decimal>)"
    std::string debug() const;
};

// The packed target word of an event without a node.
inline constexpr std::uint64_t no_target = ~std::uint64_t{0};

} // namespace kuv

template <>
struct std::hash<kuv::NodeId> {
    std::size_t operator()(kuv::NodeId id) const noexcept { return std::hash<std::uint64_t>{}(id.packed()); }
};
