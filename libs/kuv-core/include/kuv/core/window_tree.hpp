// The windows-presentation-and-appearance role of the installed UI tree:
// opening, sizing and closing windows, presenting dialogs, popovers, toasts
// and announcements, what the application shows outside its windows (badges,
// the status item), the system's appearance, and what the toolkit supports.
// The rules of every tree role are in kuv/core/node_tree.hpp.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/app_config.hpp>
#include <kuv/core/dialog.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/spec/color_scheme.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kuv {

enum class WindowMode : std::uint8_t { Normal = 0, Minimized = 1, Maximized = 2, Fullscreen = 3 };

// What `set_window_state` is asked: a mode, a content size (GTK 4 gives
// applications no window positions, so none is ever requested), the least
// content size, or one of the window's options after it was made.
struct WindowSizeRequest {
    double width = 0, height = 0;
    friend bool operator==(const WindowSizeRequest&, const WindowSizeRequest&) = default;
};
// None in both resets the least size to the toolkit's own.
struct WindowMinimumSizeRequest {
    std::optional<double> width, height;
    friend bool operator==(const WindowMinimumSizeRequest&, const WindowMinimumSizeRequest&) = default;
};
enum class WindowFlag : std::uint8_t { Resizable, Minimizable, Maximizable, Closable, Visible };
struct WindowFlagRequest {
    WindowFlag flag = WindowFlag::Resizable;
    bool on = true;
    friend bool operator==(const WindowFlagRequest&, const WindowFlagRequest&) = default;
};
using WindowStateRequest = std::variant<WindowMode, WindowSizeRequest, WindowMinimumSizeRequest, WindowFlagRequest>;

// The launcher badge's progress as a state code with its fraction: codes 0
// and 1 hide the progress, 2 and above show the fraction, and 4 and above
// also ask for the user's attention.
struct BadgeProgress {
    std::uint8_t state = 0;
    double fraction = 0;

    bool shown() const { return state >= 2; }
    bool urgent() const { return state >= 4; }
    friend bool operator==(const BadgeProgress&, const BadgeProgress&) = default;
};

enum class WindowOutcome : std::uint8_t { Created, BuiltLater, Unsupported };
struct WindowPresentation {
    WindowOutcome outcome = WindowOutcome::Unsupported;
    NodeId root;
};

class WindowTree {
public:
    virtual ~WindowTree() = default;

    // Windows. `main_window` panics without a window.
    virtual NodeId main_window() = 0;
    // `presentation` is the description's `attached` byte.
    virtual WindowPresentation present_window(const AppConfig& description, std::uint8_t presentation) = 0;
    virtual bool set_native_view(NodeId node, NativeHandle view, double width, double height) = 0;
    virtual void add_window(NodeId node, double width, double height) = 0;
    virtual void remove_window(NodeId node) = 0;
    // Forgets the window (while more than one is listed) and destroys its subtree.
    virtual void close_window(NodeId node) = 0;
    virtual void note_window_size(NodeId node, double width, double height) = 0;
    virtual void resize_window(NodeId node, double width, double height) = 0;
    virtual void set_window_state(NodeId node, WindowStateRequest request) = 0;
    virtual void set_title(NodeId node, std::string title) = 0;
    virtual void present_modal(NodeId node) = 0;
    virtual void close_dialog(NodeId node) = 0;
    virtual void window_drag_region(NodeId node, bool is_region) = 0;
    virtual std::vector<AnyValue> screens() = 0;
    virtual void quit() = 0;

    // Presentation. A dialog's answer comes back as a `DialogAnswered` event;
    // a cancelled one answers `Dismissed`.
    virtual void present_dialog(std::uint64_t request, DialogRequest dialog) = 0;
    virtual void cancel_dialog(std::uint64_t request) = 0;
    virtual bool show_popover(NodeId anchor, NodeId content) = 0;
    virtual void dismiss_popover(NodeId anchor, NodeId content) = 0;
    virtual void show_toast(NodeId node, std::string text) = 0;
    virtual void announce(std::string text, std::uint8_t priority) = 0;
    virtual void open_url(std::string url) = 0;
    // Whether the application handles a system back itself.
    virtual void refresh_native(bool can_go_back) = 0;
    // Whether the toolkit went back a step of its own (false where it has none).
    virtual bool native_back() = 0;
    // The route the application shows, told again after each change.
    virtual void note_current_route(std::string route) = 0;

    // Outside the windows.
    virtual void set_badge_count(std::optional<std::int64_t> count) = 0;
    virtual void set_badge_progress(BadgeProgress progress) = 0;
    // Answers whether the application now keeps running without windows for
    // the status item: only while the item is on the desktop.
    virtual bool set_status_item(bool shown) = 0;
    virtual void update_status_item(AnyValue status_item) = 0;

    // Appearance.
    virtual bool is_dark() = 0;
    virtual Rgba role_color(PaletteRole role) = 0;
    virtual bool system_reduce_motion() = 0;
    virtual void set_color_scheme(ColorScheme scheme) = 0;
    // How much larger the desktop asks text to be drawn (its text size
    // setting, not its device pixels); 1.0 when the toolkit reports no
    // positive finite value.
    virtual double scale_factor() = 0;

    // What the toolkit supports.
    virtual SupportLevel capability(Cap cap) = 0;
    virtual bool lifecycle_supported(LifecyclePhase phase) = 0;
    // A level for the toolkit as a whole; one that answers capability by
    // capability (`capability`) answers 2.
    virtual SupportLevel capability_level() = 0;

    // Native handles of the pointer and of a window, for a toolkit that lends
    // them out (none otherwise; a window's view is taken and let go first),
    // and two requests that only such a toolkit acts on.
    virtual std::optional<AnyValue> native_pointer() = 0;
    virtual std::optional<AnyValue> window_native(NodeId node) = 0;
    virtual void noop_115() = 0;
    virtual void noop_119() = 0;
};

} // namespace kuv
