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
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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
// The trailing bytes are read by the tree only: a 16-bit text size (low
// byte first), a flag, the flag a wrapper takes over from the node it wraps,
// and two text style fields that start unset (255); `set_text_style` writes
// them.
struct LayoutTraits {
    // Indices in `tree_bytes`.
    static constexpr std::size_t text_size = 0;
    static constexpr std::size_t wrapped_flag = 3;
    static constexpr std::size_t text_fields = 4;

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

// A toolkit capability, coded 0 to 103; support levels below.
enum class Cap : std::uint16_t {
    SearchField = 0,
    ComboBox = 1,
    Stepper = 2,
    DateTimePicker = 3,
    ColorPicker = 4,
    PullRefresh = 5,
    Pager = 6,
    PullRefreshGesture = 7,
    DragDrop = 8,
    DragExternalImport = 9,
    DragExternalExport = 10,
    DragMultipleItems = 11,
    DragFileReferences = 12,
    DragDeferredReceipt = 13,
    DragFilePromises = 14,
    DragExternalMove = 15,
    ListRecycling = 16,
    UndoBridge = 17,
    EditBridge = 18,
    ListReorder = 19,
    NavReorder = 20,
    ListDelete = 21,
    ListSwipeActions = 22,
    ListEditing = 23,
    ListItem = 24,
    Tree = 25,
    TreeMove = 26,
    TreeSections = 27,
    BaselineAlignment = 28,
    TextRuns = 29,
    TextLinks = 30,
    Lottie = 31,
    NativeSymbols = 32,
    Snapshot = 33,
    NavSplit = 34,
    NavTabs = 35,
    NavTabsAdaptive = 36,
    NavRepresent = 37,
    NavContentList = 38,
    NavHeader = 39,
    Appearance = 40,
    AppMenu = 41,
    Dialogs = 42,
    FileDialogs = 43,
    FolderDialog = 44,
    Animation = 45,
    Cover = 46,
    CoverSheet = 47,
    StatusBarHidden = 48,
    TextEditable = 49,
    TextSelectable = 50,
    LabelSelection = 51,
    TextSpellCheck = 52,
    MultiWindow = 53,
    AppBadgeCount = 54,
    AppBadgeText = 55,
    AppBadgeDot = 56,
    Toolbar = 57,
    ToolbarSearch = 58,
    Inspector = 59,
    Split = 60,
    Cursor = 61,
    FontList = 62,
    ReduceMotion = 63,
    Announce = 64,
    ImageDecode = 65,
    ImageEncode = 66,
    ImageProperties = 67,
    CanvasBitmap = 68,
    CanvasPdf = 69,
    WindowStates = 70,
    WindowFullscreen = 71,
    ContentProtection = 72,
    WindowTabbing = 73,
    DockMenu = 74,
    WindowGeometry = 75,
    WindowPosition = 76,
    WindowLevel = 77,
    WindowAppearance = 78,
    RequestAttention = 79,
    FramelessWindow = 80,
    OverlayTitleBar = 81,
    TransparentWindow = 82,
    WindowMaterial = 83,
    DragRegion = 84,
    StatusItem = 85,
    AppProgress = 86,
    DockVisibility = 87,
    Monitors = 88,
    DynamicShortcuts = 89,
    ListSections = 90,
    ShareActions = 91,
    ScrollOffset = 92,
    ScrollPhases = 93,
    ScrollSnap = 94,
    ScrollZoom = 95,
    ScrollKeyboardDismiss = 96,
    PagerProgress = 97,
    ListViewport = 98,
    ListReaderScroll = 99,
    ListScrollAlign = 100,
    Focusable = 101,
    KeyPhases = 102,
    HitSlop = 103,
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

// Handed a node's native view, or none where the toolkit lends none out.
using NativeViewCallback = std::function<void(std::optional<NativeHandle>)>;

// What a drag starting at (x, y) of the node carries, or none for no drag.
using PayloadProvider = std::function<AnyValue(double x, double y)>;

} // namespace kuv
