// The cover: content presented over the window for a key held in a signal
// (a route path, or "menu" for a context menu's popup). Presenting another
// key tears the old content down (its owner disposed) before the new one is
// built; clearing the key hides the cover, and the content goes once the
// renderer reports the cover hidden.
//
//   auto shown = create_signal(owner, std::optional<std::string>());
//   mount_piece(cover(shown, [](const std::string& key) { return erase(label(key)); }), parent);
//   shown.set("details");
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/spec/color.hpp>
#include <kuv/spec/cover_props.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kuv {

using PresentedSignal = Signal<std::optional<std::string>>;
using CoverContent = std::function<AnyPieceBox(const std::string& key)>;
using CoverBackdrop = std::function<Color(const std::string& key)>;
using CoverPreferredSize = std::function<std::optional<Size>(const std::string& key)>;

struct CoverSettings {
    CoverSettings(PresentedSignal presented_key, CoverContent build)
        : presented(std::move(presented_key)), content(std::make_shared<const CoverContent>(std::move(build))) {}

    PresentedSignal presented;
    std::shared_ptr<const CoverContent> content;
    std::shared_ptr<const CoverBackdrop> backdrop;              // none: the renderer's
    std::shared_ptr<const CoverPreferredSize> preferred_size;  // none: the renderer's
    // Bytes 1, 0 ask for a sheet; on a toolkit without sheets the content is
    // then wrapped in a container (byte 2 chooses its size) unless the
    // window is short, and the cover itself covers the whole window.
    std::array<std::uint8_t, 3> presentation{};
    // Registers the cover as a navigation host, so routes and back present and dismiss it.
    bool navigation_host = false;
    NodeId mount(NodeId parent) &&;
};

using Cover = Piece<CoverSettings>;

inline Cover cover(PresentedSignal presented, CoverContent content) {
    return Cover{CoverSettings(std::move(presented), std::move(content))};
}

// What a cover provides to the owner of its content: the number of the
// presentation shown (0 once dismissed) and the nesting depth of covers.
struct CoverContext {
    std::shared_ptr<const std::uint64_t> presentation;
    std::uint64_t depth = 0;
};

} // namespace kuv
