// The framework state's records of the core services: configuration,
// ambient window values, appearance and lifecycle handlers. One member of `CoreState`.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/core/ambient.hpp>
#include <kuv/core/app_config.hpp>
#include <kuv/core/appearance.hpp>
#include <kuv/core/edit_commands.hpp>
#include <kuv/core/incoming.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/core/windows.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/trigger.hpp>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <utility>
#include <vector>

namespace kuv::detail {

// Window signals are kept as a list of pairs, so finding a window's record means searching by its
// node id.
struct AmbientState {
    BorrowCell<std::vector<std::pair<NodeId, ambient::WindowSignals>>> windows{{}, "kuv: ambient records already in use"};
    // Empty while no insets are waiting, which differs from insets of zero.
    std::optional<Insets> pending_safe_area;
    BorrowCell<std::vector<ambient::SizeAdjustment>> size_adjustments{{}, "kuv: size adjustments already in use"};
};

// The signals and the trigger are optional and start out empty, so check them before use. The
// plain values beside them do not notify on their own.
struct AppearanceState {
    std::optional<Owner> owner;
    std::optional<Signal<bool>> dark;
    std::optional<Signal<ThemePalette>> palette;
    std::optional<Trigger> text_scale;
    std::optional<ThemePalette> current_palette;
    bool system_reduce_motion = false;
    // Empty means no direction was set, as opposed to an explicit false.
    std::optional<bool> rtl;
    std::optional<Rgba> tint;
};

struct LifecycleState {
    // A phase can have several handlers, and the map keeps the phases in enum order.
    BorrowCell<std::map<LifecyclePhase, std::vector<LifecycleHandler>>> handlers{{}, "kuv: lifecycle registry already in use"};
    // A set, so each phase is recorded at most once.
    BorrowCell<std::set<LifecyclePhase>> warned{{}, "kuv: lifecycle warnings already in use"};
};

struct NativeWindow {
    bool closing = false;
};
// Carries the title and the content builder for a window of this kind; the builder is shared, so
// copying the record does not copy the content.
struct DeferredWindow {
    std::string title;
    std::shared_ptr<ContentBuilder> content;
};
struct CoverWindow {
    NodeId cover;
    // Shared, so the record and other holders of the pointer see the same flag.
    std::shared_ptr<bool> dismissed;
};
using WindowKind = std::variant<NativeWindow, DeferredWindow, CoverWindow>;

// One entry per window, joining its node, its reactive owner and its mode. The kind selects which
// extra data the entry carries.
struct WindowRecord {
    std::optional<std::string> id;
    std::optional<std::string> frame_key;
    // Starts as a native window that is not closing, since that is the variant's first
    // alternative.
    WindowKind kind;
    NodeId window;
    Owner owner;
    Signal<WindowMode> mode;
    // A shared plain value beside the signal above; writing it notifies no reader.
    std::shared_ptr<WindowMode> toolkit_mode;
    bool auxiliary = false;
    bool key = false;
};

struct PreferencesRegistration {
    AppConfig description;
    SharedContentBuilder content;
};

struct WindowRegistry {
    BorrowCell<std::vector<WindowRecord>> records{{}, "kuv: window list already in use"};
    std::optional<Signal<std::uint64_t>> changed;
    // Empty until a main window is known, so readers must handle its absence.
    std::optional<NodeId> main_window;
    BorrowCell<std::optional<PreferencesRegistration>> preferences{{}, "kuv: preferences registration already in use"};
    // The opener sits behind a shared pointer, so it can be copied out and called after the borrow
    // ends.
    BorrowCell<std::shared_ptr<const std::function<void()>>> about{{}, "kuv: about opener already in use"};
    // Action ids of the window commands; each stays empty until its own command has one.
    std::optional<std::uint64_t> about_command, preferences_command, new_window_command, check_for_updates_command;
    bool closing_all = false;
};

struct IncomingState {
    BorrowCell<std::vector<urls::UrlHandler>> url_handlers{{}, "kuv: URL handlers already in use"};
    BorrowCell<documents::DocumentsHandler> documents_handler{{}, "kuv: documents handler already in use"};
};

struct EditState {
    // Each slot is empty on its own, so one action can be present without the others.
    std::array<std::optional<std::uint64_t>, 4> edit_actions;
    std::array<std::optional<std::uint64_t>, 2> history_actions;
    BorrowCell<CommandObserver> edit_observer{{}, "kuv: edit observer already in use"};
    BorrowCell<CommandObserver> history_observer{{}, "kuv: history observer already in use"};
    // Pairs of node ids, kept as a list rather than a map, so the type does not rule out repeated
    // entries.
    BorrowCell<std::vector<std::pair<NodeId, NodeId>>> search_fields{{}, "kuv: search fields already in use"};
};

// Groups the service records by value, so they are created and destroyed together. Members go in
// reverse order of declaration: the edit state first, the configuration last.
struct ServicesState {
    std::optional<AppConfig> app_config;
    AmbientState ambient;
    AppearanceState appearance;
    LifecycleState lifecycle;
    WindowRegistry windows;
    IncomingState incoming;
    EditState edit;
};

// The calling thread's records.
ServicesState& services();

} // namespace kuv::detail
