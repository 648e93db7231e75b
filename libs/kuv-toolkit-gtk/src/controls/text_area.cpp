// The text area: a text view in a scrolled window under an overlay that
// carries the placeholder. The user's edits become `TextChanged`; texts the
// renderer sets do not. A non-selectable area refuses selecting, copying and
// its context menu. Tab leaves the area rather than typing a tab. It is
// framed as a field is, and ringed while it has the keyboard.
#include "controls/controls.hpp"
#include "theme/display_css.hpp"
#include "../tree/accessible_name.hpp"

#include <kuv/spec/text_area_props.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace kuv::gtk {
namespace {

constexpr int text_margin_vertical = 4;
constexpr int text_margin_horizontal = 6;
constexpr double least_area_width = 120;
constexpr double line_height_padding = 8;

void frame_text_area(GtkWidget* area) {
    detail::install_display_css();
    gtk_widget_add_css_class(area, "kuv-text-area");
    // The view's square corners stay inside the rounded border.
    gtk_widget_set_overflow(area, GTK_OVERFLOW_HIDDEN);
}

struct TextAreaRecord {
    GtkTextView* view = nullptr;
    GtkTextBuffer* buffer = nullptr;
    std::shared_ptr<bool> suppress;
    std::shared_ptr<bool> selectable;
    double line_height = 0;
    // Shared, like the flags, so copies of the record handed out by the store change the same menu.
    std::shared_ptr<GObjectPtr<GMenuModel>> saved_extra_menu = std::make_shared<GObjectPtr<GMenuModel>>();
    std::uint32_t min_lines = 1;
    std::uint32_t max_lines = 0;
};

WidgetStore<TextAreaRecord>& text_areas() {
    thread_local WidgetStore<TextAreaRecord> store;
    return store;
}

std::string text_buffer_text(GtkTextBuffer* buffer) {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    g_autofree char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    return text ? std::string(text) : std::string();
}

void drop_selection(GtkTextBuffer* buffer) {
    if (!gtk_text_buffer_get_has_selection(buffer)) return;
    GtkTextIter cursor;
    gtk_text_buffer_get_iter_at_mark(buffer, &cursor, gtk_text_buffer_get_insert(buffer));
    gtk_text_buffer_place_cursor(buffer, &cursor);
}

void set_selectable(const TextAreaRecord& record, bool selectable) {
    if (std::exchange(*record.selectable, selectable) == selectable) return;
    GtkWidget* view = GTK_WIDGET(record.view);
    gtk_widget_action_set_enabled(view, "menu.popup", selectable);
    if (selectable) {
        gtk_text_view_set_extra_menu(record.view, record.saved_extra_menu->get());
        *record.saved_extra_menu = {};
        return;
    }
    if (GMenuModel* menu = gtk_text_view_get_extra_menu(record.view))
        *record.saved_extra_menu = GObjectPtr<GMenuModel>::share(menu);
    gtk_text_view_set_extra_menu(record.view, nullptr);
    drop_selection(record.buffer);
}

double measure_line_height(GtkWidget* view) {
    PangoLayout* layout = pango_layout_new(gtk_widget_get_pango_context(view));
    pango_layout_set_text(layout, "Ag", -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    return height;
}

// The text's height at a width, paragraph by paragraph as the view lays it
// out, each wrapped and rounded to whole pixels: the view's own measure
// counts only the lines it has checked, which it does after it was drawn.
double text_height(const TextAreaRecord& record, double width) {
    const std::string text = text_buffer_text(record.buffer);
    PangoLayout* layout = gtk_widget_create_pango_layout(GTK_WIDGET(record.view), nullptr);
    const double inner = std::max(1.0, width - 2 * text_margin_horizontal);
    pango_layout_set_width(layout, static_cast<int>(inner * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    double height = line_height_padding;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string_view paragraph =
            std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
        pango_layout_set_text(layout, paragraph.data(), static_cast<int>(paragraph.size()));
        int unused = 0, lines = 0;
        pango_layout_get_pixel_size(layout, &unused, &lines);
        height += lines;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    g_object_unref(layout);
    return height;
}

// The border and padding the frame's style puts above and below the text.
double frame_height(GtkWidget* area) {
    GtkStyleContext* style = gtk_widget_get_style_context(area);
    GtkBorder border{}, padding{};
    gtk_style_context_get_border(style, &border);
    gtk_style_context_get_padding(style, &padding);
    return border.top + border.bottom + padding.top + padding.bottom;
}

void submit_on_enter(GtkWidget* view, std::uint64_t node_key) {
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    using KeyPressed = gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType);
    connect<KeyPressed>(
        keys, "key-pressed", FALSE,
        [node_key](GtkEventControllerKey*, guint key, guint, GdkModifierType state) -> gboolean {
            if (key != GDK_KEY_Return && key != GDK_KEY_KP_Enter) return FALSE;
            if ((state & GDK_SHIFT_MASK) != 0) return FALSE;
            deliver_event(node_key, ev::Submitted{});
            return TRUE;
        });
    gtk_widget_add_controller(view, keys);
}

// Selection, copying and the context menu are refused while the area is
// not selectable.
void guard_selection(GtkWidget* view, GtkTextBuffer* buffer, const std::shared_ptr<bool>& selectable) {
    auto dropping = std::make_shared<bool>(false);
    connect<void(GtkTextBuffer*, const GtkTextIter*, GtkTextMark*)>(
        buffer, "mark-set", [selectable, dropping](GtkTextBuffer* changed, const GtkTextIter*, GtkTextMark*) {
            if (*selectable || *dropping) return;
            *dropping = true;
            drop_selection(changed);
            *dropping = false;
        });
    for (const char* signal : {"copy-clipboard", "cut-clipboard"}) {
        connect<void(GtkTextView*)>(view, signal, [selectable, signal](GtkTextView* text_view) {
            if (!*selectable) g_signal_stop_emission_by_name(text_view, signal);
        });
    }
    connect<void(GtkTextView*, gboolean)>(view, "select-all", [selectable](GtkTextView* text_view, gboolean) {
        if (!*selectable) g_signal_stop_emission_by_name(text_view, "select-all");
    });
    GtkGesture* secondary = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(secondary), GDK_BUTTON_SECONDARY);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(secondary), GTK_PHASE_CAPTURE);
    connect<void(GtkGestureClick*, int, double, double)>(
        secondary, "pressed", [selectable](GtkGestureClick* gesture, int, double, double) {
            if (!*selectable) gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
        });
    gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(secondary));
}

// GTK never gives the area less than its scrolled window's least height
// (room for a scroll bar), so the layout gives it no less either; the size
// the last layout asked for is left out of the answer.
double least_height(GtkWidget* area, double width) {
    int requested_width = -1, requested_height = -1;
    gtk_widget_get_size_request(area, &requested_width, &requested_height);
    gtk_widget_set_size_request(area, -1, -1);
    int least = 0;
    gtk_widget_measure(area, GTK_ORIENTATION_VERTICAL, static_cast<int>(width), &least, nullptr, nullptr, nullptr);
    gtk_widget_set_size_request(area, requested_width, requested_height);
    return least;
}

} // namespace

GtkWidget* build_text_area(std::uint64_t node_key, const AnyValue& any_props) {
    const auto* props = any_props.get<TextAreaProps>();
    if (!props) return placeholder_label("kuv.text_area");

    GtkWidget* view = gtk_text_view_new();
    GtkTextView* text_view = GTK_TEXT_VIEW(view);
    gtk_text_view_set_wrap_mode(text_view, GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_editable(text_view, props->editable);
    // Tab moves on to the next control, as in every other field of a form:
    // a person tabbing through must not leave a tab character in the text.
    gtk_text_view_set_accepts_tab(text_view, FALSE);
    gtk_text_view_set_top_margin(text_view, text_margin_vertical);
    gtk_text_view_set_bottom_margin(text_view, text_margin_vertical);
    gtk_text_view_set_left_margin(text_view, text_margin_horizontal);
    gtk_text_view_set_right_margin(text_view, text_margin_horizontal);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(text_view);
    gtk_text_buffer_set_enable_undo(buffer, props->undo == TypingUndo::Field);
    if (!props->text.empty()) gtk_text_buffer_set_text(buffer, props->text.c_str(), -1);
    const double line_height = measure_line_height(view);
    if (props->has_submit) submit_on_enter(view, node_key);

    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_hexpand(scrolled, TRUE);
    gtk_widget_set_vexpand(scrolled, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), view);
    GtkWidget* overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(overlay), scrolled);
    frame_text_area(overlay);

    GtkWidget* placeholder = gtk_label_new(props->placeholder.c_str());
    gtk_widget_add_css_class(placeholder, "dim-label");
    gtk_widget_set_halign(placeholder, GTK_ALIGN_START);
    gtk_widget_set_valign(placeholder, GTK_ALIGN_START);
    gtk_widget_set_margin_start(placeholder, text_margin_horizontal);
    gtk_widget_set_margin_top(placeholder, text_margin_vertical);
    gtk_widget_set_can_target(placeholder, FALSE);
    gtk_widget_set_visible(placeholder, props->text.empty());
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), placeholder);

    auto suppress = std::make_shared<bool>(false);
    // The placeholder belongs to the overlay, which outlives the buffer's handlers.
    connect<void(GtkTextBuffer*)>(buffer, "changed", [suppress, placeholder, node_key](GtkTextBuffer* changed) {
        std::string text = text_buffer_text(changed);
        gtk_widget_set_visible(placeholder, text.empty());
        if (!*suppress) deliver_event(node_key, ev::TextChanged{std::move(text)});
    });
    auto selectable = std::make_shared<bool>(true);
    guard_selection(view, buffer, selectable);

    TextAreaRecord record{text_view, buffer, suppress, selectable, line_height, std::make_shared<GObjectPtr<GMenuModel>>(),
                          props->min_lines, props->max_lines};
    set_selectable(record, props->selectable);
    text_areas().insert(overlay, std::move(record));
    name_by_placeholder(overlay, props->placeholder);
    return overlay;
}

std::optional<std::string> text_area_text(GtkWidget* widget) {
    const auto record = text_areas().get(widget);
    return record ? std::optional(text_buffer_text(record->buffer)) : std::nullopt;
}

bool show_text_area_text(GtkWidget* widget, std::string_view text) {
    const auto record = text_areas().get(widget);
    if (!record) return false;
    const std::string owned(text);
    if (text_buffer_text(record->buffer) == owned) return true;
    *record->suppress = true;
    gtk_text_buffer_set_text(record->buffer, owned.c_str(), -1);
    *record->suppress = false;
    return true;
}

bool apply_text_area_update(GtkWidget* widget, const TextAreaUpdate& update) {
    const auto record = text_areas().get(widget);
    if (!record) return false;
    if (const auto* text = std::get_if<text_area_update::Text>(&update)) return show_text_area_text(widget, text->text);
    if (const auto* editable = std::get_if<text_area_update::Editable>(&update))
        gtk_text_view_set_editable(record->view, editable->on);
    else if (const auto* selectable = std::get_if<text_area_update::Selectable>(&update))
        set_selectable(*record, selectable->on);
    return true;
}

std::optional<Size> measure_text_area(GtkWidget* widget, Proposal proposal) {
    const auto record = text_areas().get(widget);
    if (!record) return std::nullopt;
    GtkWidget* view = GTK_WIDGET(record->view);
    double width = 0;
    if (proposal.width) {
        width = *proposal.width;
    } else {
        int natural = 0;
        gtk_widget_measure(view, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &natural, nullptr, nullptr);
        width = natural;
    }
    width = std::max(width, least_area_width);
    const double low = record->min_lines * record->line_height + line_height_padding;
    const double high = record->max_lines == 0 ? std::numeric_limits<double>::infinity()
                                               : record->max_lines * record->line_height + line_height_padding;
    // Crossed bounds (a maximum below the minimum) keep the minimum; the
    // frame's border comes on top, or the last line would be cut.
    const double height = std::max(low, std::min(text_height(*record, width), high)) + frame_height(widget);
    return Size{width, std::max(height, least_height(widget, width))};
}

} // namespace kuv::gtk
