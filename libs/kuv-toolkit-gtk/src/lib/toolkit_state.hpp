// The renderer's per-thread state: what it must remember beside the widgets.
// Each table has its own borrow guard and is borrowed for one lookup or
// update only, never across a signal emission or an event delivery.
#pragma once

#include "../nav/cover_records.hpp"
#include "../nav/nav_records.hpp"

#include <kuv/base/borrow_cell.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kuv::gtk::detail {

// One hold on the application, let go when the slot is emptied or the thread ends.
class ApplicationHold final {
public:
    ApplicationHold() = default;
    ApplicationHold(const ApplicationHold&) = delete;
    ApplicationHold& operator=(const ApplicationHold&) = delete;
    ~ApplicationHold() { release(); }

    bool is_held() const { return m_held; }
    void hold(GApplication* application) {
        if (m_held) return;
        g_application_hold(application);
        m_application = WeakRef<GApplication>(application);
        m_held = true;
    }
    void release() {
        if (!std::exchange(m_held, false)) return;
        if (auto alive = m_application.get()) g_application_release(alive.get());
        m_application = {};
    }

private:
    WeakRef<GApplication> m_application;
    bool m_held = false;
};

// Fields in the order they are made: a store joins the thread's release-hook
// list as it is made, and the fields are dropped in this order at thread exit.
struct ToolkitState {
    // TODO(A) button_contents

    // TODO(A) button_tints

    // TODO(A) button_styles

    BorrowCell<std::shared_ptr<const EventSink>> event_sink{{}, "kuv-toolkit-gtk: event sink already in use"};

    // TODO(A) focus_hooks

    // TODO(A) canvas_drawings

    // TODO(A) tint_classes

    // TODO(L) context_popovers

    // The arrangement of a navigation host ("kuv.nav"), by its outer widget.
    WidgetStore<std::shared_ptr<nav::Arrangement>> nav_containers;

    WidgetStore<std::uint64_t> nav_page_nodes;

    // A navigation page's title, as its node gave it.
    WidgetStore<std::string> nav_page_names;

    // The window that last became active.
    BorrowCell<WeakRef<GtkWindow>> active_window{{}, "kuv-toolkit-gtk: active window already in use"};

    // The pane a navigation page goes to in a split host (a `NavPane`).
    WidgetStore<std::uint8_t> child_kinds;

    // TODO(N) child_natives

    // Keyed by the menu node's widget, its scrolled window.
    WidgetStore<std::shared_ptr<nav::NavMenu>> nav_menus;

    // Where a child of a fixed container was placed last.
    WidgetStore<graphene_point_t> child_positions;

    // TODO(A) images

    // TODO(A) decoded_images

    // TODO(N) menu_row_popovers

    // TODO(N) section_headers

    // TODO(A) container_clips

    // TODO(A) surface_styles

    // The arrangement of an inspector, by its outer widget.
    WidgetStore<std::shared_ptr<nav::Arrangement>> nav_hosts;

    WidgetStore<nav::PaneEntry> inspector_panes;

    // The arrangement of a resizable split, by its outer widget.
    WidgetStore<std::shared_ptr<nav::Arrangement>> split_views;

    WidgetStore<nav::PaneEntry> split_panes;

    // TODO(L) lists

    // TODO(L) outlines

    // TODO(L) context_menu_handlers

    // TODO(L) button_menus

    // TODO(L) context_menu_hooked

    // TODO(L) list_item_nodes

    // TODO(L) list_item_positions

    // TODO(L) row_drag

    // TODO(N) nav_menu_rows

    // TODO(N) nav_menu_items

    // TODO(A) labels

    // TODO(L) dialog_responders

    // TODO(L) dialog_nodes

    // In showing order; each holds its cover alive.
    BorrowCell<std::vector<nav::ShownCover>> shown_covers{{}, "kuv-toolkit-gtk: shown covers already in use"};

    WidgetStore<std::uint64_t> cover_nodes;

    // Covers that ask to lie over the lower half as a sheet.
    WidgetStore<nav::CoverMark> half_covers;

    // Covers the Escape key asks to dismiss.
    WidgetStore<nav::CoverMark> dismissable_covers;

    // TODO(A) selectable_labels

    // TODO(A) scroll_css_installed

    // Whether one of the application's windows was active at the last check.
    bool app_active = false;

    // Beside the record's own tables: the application `run_application` is
    // running and its one hold, the main window, and the pointer kind last
    // reported (0 touch, 1 mouse, 2 stylus).
    WeakRef<GApplication> application;
    ApplicationHold application_hold;
    WeakRef<GtkWindow> main_window;
    std::optional<PointerDevice> last_pointer_kind;
};

// The calling thread's state, created on first use; kuv::Panic once the
// thread's state was dropped at thread exit.
ToolkitState& toolkit_state();

} // namespace kuv::gtk::detail
