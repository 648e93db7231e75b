// The thread's open windows: opening (a native window, or a cover over the
// main window when the toolkit cannot open one), bringing forward,
// dismissing and closing them, the key window, window modes and remembered
// sizes, and the standard Preferences and About commands. Closing the last
// regular window ends the application unless the status item keeps it. A
// closing window's frame ticks, toolbars, ambient values and size
// adjustments go with it; its remembered size is saved first, and every
// native window's before the application terminates.
#pragma once

#include <kuv/base/once_fn.hpp>
#include <kuv/core/app_config.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/window_tree.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/spec/cover_props.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kuv {

// Mounts a window's content under its root.
using ContentBuilder = OnceFn<void(NodeId root)>;
using SharedContentBuilder = std::shared_ptr<const std::function<void(NodeId root)>>;

namespace windows {

NodeId open_window(const AppConfig& description, ContentBuilder content);
// The first window with the id; a native window that is closing is gone.
std::optional<NodeId> find(std::string_view id);
// The native window showing the window with the id (the main window for a cover).
std::optional<NodeId> host_window(std::string_view id);
void register_main_window(NodeId window, Owner owner);
Signal<std::uint64_t> changed_signal();

void present(NodeId window);
void reopen_cover(NodeId window);
void dismiss(NodeId window);
void close(NodeId window);
void quit();

std::optional<NodeId> key_window();
NodeId active_window();
std::optional<NodeId> main_window();
// The roots of every open window, in opening order.
std::vector<NodeId> root_nodes();

void set_mode(NodeId window, WindowMode mode);
std::optional<WindowMode> mode(NodeId window);
// Records the key and applies the size remembered under it: a size request
// and, when it was maximised, the Maximized mode. The window's size is its
// root node's frame; monitors are not consulted since no position is kept.
void restore_frame(NodeId window, std::string_view frame_key);
// Remembers the size of the window's root, unless minimised or fullscreen.
void remember_frame(NodeId window, std::string_view frame_key, WindowMode mode);
void save_all_frames();

// What the standard commands open; the first registration of each also
// registers its menu command.
void register_preferences(AppConfig description, SharedContentBuilder content);
void register_about(std::shared_ptr<const std::function<void()>> opener);

} // namespace windows

bool open_preferences();
bool open_about();
std::optional<std::uint64_t> about_command();
std::optional<std::uint64_t> preferences_command();
std::optional<std::uint64_t> new_window_command();
std::optional<std::uint64_t> check_for_updates_command();

} // namespace kuv
