// Widget stores forget a widget when the tree tears it down; from here on
// also when the widget is finalised without that, as GTK drops widgets of
// its own accord (a window the user closes, the children of a destroyed
// widget). Called where the renderer starts; once is enough.
#pragma once

namespace kuv::gtk::detail {

void release_store_entries_at_finalisation();

} // namespace kuv::gtk::detail
