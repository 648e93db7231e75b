// What the installed tree can draw canvases into: bitmaps, PDF pages, and
// whether it writes PNG when asked for its encode formats. Pieces that
// export drawings read it before they offer an export.
#pragma once

#include <cstdint>

namespace kuv {

// Asked once per thread and cached: bitmaps in the lowest byte, PDF in the
// next, the format-list flag in the third. All clear, and nothing cached,
// while no tree is free to ask.
std::uint32_t canvas_support();

} // namespace kuv
