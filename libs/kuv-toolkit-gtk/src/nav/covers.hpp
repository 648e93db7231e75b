// Covers ("kuv.cover"): panels laid over the main window's content, over
// the whole of it or, as a sheet, over its lower half. A shown cover stays
// alive while it is listed as shown, even when its node is gone.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/spec/cover_props.hpp>

#include <gtk/gtk.h>

#include <cstdint>

namespace kuv::gtk::nav {

// A hidden fixed for the cover's content.
GtkWidget* create_cover(const AnyValue& props, std::uint64_t node_key);
// Shows or hides the cover for a window's `CoverPresentation` or the cover
// piece's `CoverUpdate`, inside the root fixed of the main window; nothing
// for other widgets. Each hide is reported to the node.
void update_cover(GtkWidget* cover, GtkWidget* root, const CoverPresentation& presentation);
void update_cover(GtkWidget* cover, GtkWidget* root, const CoverUpdate& update);
// The Escape key while covers are shown: the last shown one is asked to go
// back when it is dismissable. Whether the key was consumed.
bool dismiss_top_cover();
// The main window's content has a new size: every shown cover follows it.
void place_covers(double width, double height);
// The cover's node is destroyed: it is no longer shown or kept.
void forget_cover(GtkWidget* cover);
// How many covers are shown now.
std::size_t shown_cover_count();
// A shown cover lies over the window wherever its node stands: the tree
// neither places it nor takes it back into its parent's widget.
bool lies_over_window(GtkWidget* widget);
// Escape in the window dismisses the cover on top before any widget sees the key.
void dismiss_covers_on_escape(GtkWindow* window);

} // namespace kuv::gtk::nav
