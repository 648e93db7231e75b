// What the renderer's state keeps for covers: which are shown, in showing
// order, and what each cover was made with.
#pragma once

#include "cover_focus.hpp"

#include <kuv/spec/cover_props.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <gtk/gtk.h>

#include <cstdint>

namespace kuv::gtk::nav {

// A shown cover, held alive while listed, with the form it was shown in and
// the focus it took from the window.
struct ShownCover {
    GObjectPtr<GtkWidget> cover;
    std::uint64_t node_key = 0;
    CoverForm form = CoverForm::Whole;
    HeldFocus focus;
};

// A cover's entry in a table used as a set.
struct CoverMark {};

} // namespace kuv::gtk::nav
