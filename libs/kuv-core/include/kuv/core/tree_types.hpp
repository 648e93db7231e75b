// The plain records the kernel's tree roles share: geometry, layout
// traits, capabilities, handlers and native handles; colours and the
// accessibility record are the render contract's. Records that belong to a
// library above the kernel travel as type-erased `AnyValue`s until that
// library defines them.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/event.hpp>
#include <kuv/spec/accessibility.hpp>
#include <kuv/spec/color.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace kuv {

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Insets {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    friend bool operator==(const Insets&, const Insets&) = default;
};

// Per-node layout traits handed back to layout delegates for each child.
// The trailing bytes are read by the tree only; two of them start unset (255).
struct LayoutTraits {
    double weight = 0;  // not greater than 0 counts as 1.0
    bool fill_width = false;
    bool fill_height = false;
    bool take_rest = false;
    bool spacer = false;
    bool group = false;
    bool plain_row = false;
    std::array<std::uint8_t, 6> tree_bytes{0, 0, 0, 0, 255, 255};
    friend bool operator==(const LayoutTraits&, const LayoutTraits&) = default;
};

struct Size {
    double width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A node's layout delegate (`kuv/core/layout_delegate.hpp`).
class LayoutDelegate;

// A toolkit capability, coded 0 to 103; support levels below. Only the
// capabilities the framework asks about have names so far.
enum class Cap : std::uint16_t {
    NavReorder = 20,
    Tree = 25,
    TreeMove = 26,
    TreeSections = 27,
    TextLinks = 30,
    NavSplit = 34,
    NavTabs = 35,
    NavTabsAdaptive = 36,
    NavRepresent = 37,
    NavContentList = 38,
    Appearance = 40,
    AppMenu = 41,
    CoverSheet = 47,
    MultiWindow = 53,
    Toolbar = 57,
    ToolbarSearch = 58,
    CanvasBitmap = 68,
    CanvasPdf = 69,
    ScrollPhases = 93,
    ScrollKeyboardDismiss = 96,
};
inline constexpr std::uint16_t cap_count = 104;

enum class SupportLevel : std::uint8_t { Native = 0, Partial = 1, Unsupported = 2 };

using EventHandler = std::function<void(const Event&)>;
using SharedEventHandler = std::shared_ptr<const EventHandler>;

// A reference to a node's native view; holding it keeps the view alive.
using NativeHandle = std::shared_ptr<void>;

// Dropping it ends a per-frame callback.
using FrameCallbackHandle = std::shared_ptr<void>;
using FrameCallback = std::function<void(double frame_time)>;

using PayloadProvider = std::function<AnyValue()>;

} // namespace kuv
