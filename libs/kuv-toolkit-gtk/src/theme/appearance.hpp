// Following the desktop's appearance: dark style, high contrast and the
// accent colour restyle every widget whose look the renderer generated
// (surfaces, labels, buttons) in one coalesced pass; a font resolution
// change styles the labels again and changes the framework's text scale.
#pragma once

#include <kuv/base/env.hpp>

#include <adwaita.h>

namespace kuv::gtk::theme {

// Before GTK starts. A GTK_THEME of "Adwaita" or "Adwaita:dark" makes GTK
// load its own Adwaita sheet under libadwaita's: libadwaita goes on
// reporting the light style over a dark window, and the program's choice of
// style changes nothing. The variable is dropped, leaving the style to
// libadwaita, and its variant is kept as what the desktop prefers.
void adopt_theme_variant(const env::Reader& env = env::process_reader());
// The scheme that following the desktop stands for.
AdwColorScheme desktop_color_scheme();

// Once per thread at application start-up: animations are taken over for
// scripted runs and reduced motion, KUV_THEME "light" or "dark" forces that
// style (else the desktop's adopted variant is followed), the viewport rule is installed, the notifications are connected and
// the default text direction is the program locale's.
void watch_appearance(const env::Reader& env = env::process_reader());

// Queues one restyle pass at idle priority unless one is queued already.
void schedule_theme_refresh();
// The pass itself: the framework's dark flag and palette, then surfaces,
// labels and buttons.
void refresh_theme_dependents();
// After a change of the desktop's font resolution: the labels are styled
// again, and the framework hears of the new text scale (its readers run
// again and every node is laid out anew).
void refresh_text_scale();
// How many passes ran on this thread.
unsigned theme_refreshes_run();

} // namespace kuv::gtk::theme
