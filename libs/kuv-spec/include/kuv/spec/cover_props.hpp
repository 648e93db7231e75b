// What a "kuv.cover" node is created with and the modifier that shows or
// hides it: the windows send them, a renderer reads them. An attached
// cover asks for a sheet when the main window's size class is wider than
// compact; a toolkit without cover sheets is then shown it with the
// fallback mark.
#pragma once

namespace kuv {

struct CoverProps {
    bool sheet_requested = false;
    // The Escape key asks to dismiss it.
    bool dismissable = true;
};

struct CoverPresentation {
    bool shown = true;
    bool fallback = false;
    friend bool operator==(const CoverPresentation&, const CoverPresentation&) = default;
};

} // namespace kuv
