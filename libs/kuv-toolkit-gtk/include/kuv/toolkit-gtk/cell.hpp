// KuvCell: the widget that hosts content the framework lays out itself
// (window and page content, list rows).
//
// A fill cell takes its size from its parent and stretches each child over
// itself; it reports every allocation to its allocate hook (the window shell
// turns that into window-size events). A plain cell asks the framework for
// its content height and places each child at the frame the framework gave
// it, running the framework's relayout once per distinct width.
//
//   GtkWidget* content = kuv::gtk::cell::new_fill_cell();
//   kuv::gtk::cell::set_allocate_hook(content, [](int w, int h) { report(w, h); });
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace kuv::gtk::cell {

// Frame of a child in points, relative to the cell.
struct ChildFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const ChildFrame&, const ChildFrame&) = default;
};

using Relayout = std::function<void(GtkWidget* cell, double width)>;
using ContentHeight = std::function<double(GtkWidget* cell)>;
using AllocateHook = std::function<void(int width, int height)>;

// The GObject type "KuvCell", registered on first use.
GType cell_type();
bool is_cell(GtkWidget* widget);

// A new floating cell; a fill cell hides what overflows it.
GtkWidget* new_cell();
GtkWidget* new_fill_cell();

// Replaces both layout callbacks. A cell already wider than 1 relays out at
// once; otherwise the next positive allocation does.
void set_layout(GtkWidget* cell, Relayout relayout, ContentHeight content_height);
void set_allocate_hook(GtkWidget* cell, AllocateHook hook);

// Stores where a child of the cell goes and queues a resize unless a
// relayout of the cell is running. The frame is forgotten when the child goes.
void set_child_frame(GtkWidget* cell, GtkWidget* child, ChildFrame frame);
// Forgets the child's frame and unparents it when the cell is its parent.
void remove_child(GtkWidget* cell, GtkWidget* child);

} // namespace kuv::gtk::cell
