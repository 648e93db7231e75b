// The renderer's per-thread state: what it must remember beside the widgets.
// Each table has its own borrow guard and is borrowed for one lookup or
// update only, never across a signal emission or an event delivery.
#pragma once

#include "../canvas/canvas_drawing.hpp"
#include "../dialogs/dialog_responder.hpp"
#include "../images/button_records.hpp"
#include "../images/decoded_image.hpp"
#include "../images/picture_record.hpp"
#include "../lists/list_records.hpp"
#include "../nav/cover_records.hpp"
#include "../nav/nav_records.hpp"
#include "../text/label_record.hpp"
#include "../text/selectable_label.hpp"
#include "../theme/surface_entry.hpp"

#include <kuv/base/borrow_cell.hpp>
#include <kuv/menu/menu_tree.hpp>
#include <kuv/spec/color.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
    // What each button shows, built again when its style changes.
    WidgetStore<images::ButtonContent> button_contents;

    // The colour of each styled button's text, which its icon takes too.
    WidgetStore<Rgba> button_tints;

    WidgetStore<images::StyledButton> button_styles;

    BorrowCell<std::shared_ptr<const EventSink>> event_sink{{}, "kuv-toolkit-gtk: event sink already in use"};

    // Widgets whose focus handlers are attached, so they are attached once.
    WidgetStore<bool> focus_hooks;

    // What each canvas paints, set before its redraw is queued.
    WidgetStore<vector::CanvasDrawing> canvas_drawings;

    // The tint keys whose rule is installed for the display; it only grows.
    BorrowCell<std::unordered_set<std::string>> tint_classes{{}, "kuv-toolkit-gtk: tint classes already in use"};

    // The fixed context menu of a widget; the popover goes with the widget.
    WidgetStore<WeakRef<GtkWidget>> context_popovers;

    // The arrangement of a navigation host ("kuv.nav"), by its outer widget.
    WidgetStore<std::shared_ptr<nav::Arrangement>> nav_containers;

    WidgetStore<std::uint64_t> nav_page_nodes;

    // A navigation page's title, as its node gave it.
    WidgetStore<std::string> nav_page_names;

    // The window that last became active.
    BorrowCell<WeakRef<GtkWindow>> active_window{{}, "kuv-toolkit-gtk: active window already in use"};

    // The pane a navigation page goes to in a split host (a `NavPane`).
    WidgetStore<std::uint8_t> child_kinds;

    // Keyed by the menu node's widget, its scrolled window.
    WidgetStore<std::shared_ptr<nav::NavMenu>> nav_menus;

    // Where a child of a fixed container was placed last.
    WidgetStore<graphene_point_t> child_positions;

    WidgetStore<images::PictureRecord> images;

    // Images decoded or rendered under the key their caller chose.
    BorrowCell<std::unordered_map<std::uint64_t, images::DecodedImage>> decoded_images{
        {}, "kuv-toolkit-gtk: decoded images already in use"};

    // Whether each container clips its children; an ancestor opened up to
    // show a descendant's overflow is marked too.
    WidgetStore<bool> container_clips;

    WidgetStore<theme::SurfaceEntry> surface_styles;

    // The arrangement of an inspector, by its outer widget.
    WidgetStore<std::shared_ptr<nav::Arrangement>> nav_hosts;

    WidgetStore<nav::PaneEntry> inspector_panes;

    // The arrangement of a resizable split, by its outer widget.
    WidgetStore<std::shared_ptr<nav::Arrangement>> split_views;

    WidgetStore<nav::PaneEntry> split_panes;

    // A list node's record under its outer widget.
    WidgetStore<std::shared_ptr<lists::ListState>> lists;

    // An outline node's record under its node key.
    BorrowCell<std::unordered_map<std::uint64_t, std::shared_ptr<lists::OutlineState>>> outlines{
        {}, "kuv-toolkit-gtk: outlines already in use"};

    // The context menu a widget builds when it is asked for, at the press.
    WidgetStore<std::shared_ptr<const MenuBuilder>> context_menu_handlers;

    // The menu a button pops up below itself when clicked.
    WidgetStore<std::shared_ptr<const MenuBuilder>> button_menus;

    // Widgets whose context-menu gestures and keys are attached.
    WidgetStore<bool> context_menu_hooked;

    // The model position of each bound list row, as its bind or the last
    // splice left it: where a drag of the row starts from.
    WidgetStore<std::uint32_t> list_item_positions;

    // The list row being dragged.
    BorrowCell<std::optional<lists::RowDrag>> row_drag{{}, "kuv-toolkit-gtk: row drag already in use"};

    WidgetStore<text::LabelRecord> labels;

    // The responder of each alert or prompt shown, by presentation id.
    BorrowCell<std::unordered_map<std::uint64_t, std::shared_ptr<DialogResponder>>> dialog_responders{
        {}, "kuv-toolkit-gtk: dialog responders already in use"};

    // The presentation ids of the file dialogs that have not finished.
    BorrowCell<std::unordered_set<std::uint64_t>> dialog_nodes{{}, "kuv-toolkit-gtk: file dialogs already in use"};

    // In showing order; each holds its cover alive.
    BorrowCell<std::vector<nav::ShownCover>> shown_covers{{}, "kuv-toolkit-gtk: shown covers already in use"};

    WidgetStore<std::uint64_t> cover_nodes;

    // Covers that ask to lie over the lower half as a sheet.
    WidgetStore<nav::CoverMark> half_covers;

    // Covers the Escape key asks to dismiss.
    WidgetStore<nav::CoverMark> dismissable_covers;

    WidgetStore<text::SelectableLabel> selectable_labels;

    // Set once the scroll views' rule is installed for the display.
    bool scroll_css_installed = false;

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
