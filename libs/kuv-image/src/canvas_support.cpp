/*
 * Packs what the tree says about canvas bitmaps, PDF and image formats into one number and keeps
 * the three flags per thread. The first call that reaches the tree fills the cache; later calls
 * pack the kept flags without touching the tree.
 */
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/window_tree.hpp>
#include <kuv/image/canvas_support.hpp>
#include <kuv/image/capture_tree.hpp>

#include <algorithm>
#include <array>

namespace kuv {
namespace {

struct CanvasCache {
    std::array<std::uint8_t, 3> flags{2, 2, 2};  // 2: not asked yet
};

constinit thread_local ThreadSlot<CanvasCache> t_canvas{
    "kuv: canvas support used during or after its thread's teardown"};

} // namespace

std::uint32_t canvas_support() {
    auto& cache = t_canvas.get().flags;
    // One byte per flag, bitmap lowest: bitmap and PDF without the format pack to 0x000101.
    const auto pack = [&] { return std::uint32_t{cache[0]} | std::uint32_t{cache[1]} << 8 | std::uint32_t{cache[2]} << 16; };
    if (cache[0] != 2) return pack();
    const auto asked = try_with_tree([](WindowTree& windows, CaptureTree& capture) {
        const bool bitmap = windows.capability(Cap::CanvasBitmap) != SupportLevel::Unsupported;
        const bool pdf = windows.capability(Cap::CanvasPdf) != SupportLevel::Unsupported;
        bool formats = false;
        if (bitmap) {
            const auto listed = capture.encode_formats();
            formats = std::ranges::find(listed, std::uint8_t{0}) != listed.end();
        }
        return std::array<std::uint8_t, 3>{bitmap, pdf, formats};
    });
    // With no tree or a busy one the flags stay 2, so the next call asks again.
    if (!asked) return 0;
    cache = *asked;
    return pack();
}

} // namespace kuv
