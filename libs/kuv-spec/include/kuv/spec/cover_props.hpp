// What a "kuv.cover" node is created with and the updates that show or
// hide it: the windows and the cover piece send them, a renderer reads
// them. An attached cover asks for a sheet when the main window's size
// class is wider than compact; a toolkit without cover sheets is then
// shown it with the fallback mark.
//
// A renderer reports a cover it has hidden with `ev::CoverDismissed`, and
// the user's wish to close one (Escape) with `ev::DismissRequested`.
#pragma once

#include <kuv/spec/color.hpp>

#include <cstdint>
#include <optional>
#include <variant>

namespace kuv {

struct CoverProps {
    bool sheet_requested = false;
    // The Escape key asks to dismiss it.
    bool dismissable = true;
    friend bool operator==(const CoverProps&, const CoverProps&) = default;
};

// A window's cover shown or hidden.
struct CoverPresentation {
    bool shown = true;
    bool fallback = false;
    friend bool operator==(const CoverPresentation&, const CoverPresentation&) = default;
};

// How a shown cover lies over its window: over the whole of it, or, as a
// sheet, over its lower half. A sheet shown with the fallback mark (the
// toolkit has none) lies over the whole window as any other cover does.
enum class CoverForm : std::uint8_t { Whole, LowerHalf };
CoverForm shown_form(const CoverProps& props, bool fallback);

// The band of a window of the height that a cover of the form lies over.
struct CoverBand {
    double y = 0;
    double height = 0;
    friend bool operator==(const CoverBand&, const CoverBand&) = default;
};
CoverBand cover_band(CoverForm form, double window_height);

struct CoverSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const CoverSize&, const CoverSize&) = default;
};

// What the cover piece tells its node. Show carries whether the input
// shield is up, the backdrop (none: the renderer's own) and the preferred
// size; Hide starts the dismissal.
namespace cover_update {
struct Show {
    bool shield = false;
    std::optional<Color> backdrop;
    std::optional<CoverSize> preferred_size;
    friend bool operator==(const Show&, const Show&) = default;
};
struct Shield {
    bool on = false;
    friend bool operator==(const Shield&, const Shield&) = default;
};
struct Hide {
    friend bool operator==(const Hide&, const Hide&) = default;
};
} // namespace cover_update
using CoverUpdate = std::variant<cover_update::Show, cover_update::Shield, cover_update::Hide>;

} // namespace kuv
