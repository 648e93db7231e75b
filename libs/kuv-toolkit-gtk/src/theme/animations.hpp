// The toolkit's animations during scripted runs and under reduced motion:
// GTK's own animations are switched off while the desktop's setting is
// still followed, so the framework knows what the user asked for.
#pragma once

#include <kuv/base/env.hpp>

namespace kuv::gtk::theme {

// Once at start-up: switches GTK's animations off when KUV_SCRIPT is set
// and not empty or the framework reduces motion, remembering the desktop's
// value; then follows the desktop's changes of the setting.
void control_animations(const env::Reader& env);

// Whether the desktop turned animations off: the remembered value once the
// program switched them off itself, else GTK's setting (false without one).
bool system_reduce_motion();

// Whether GTK's own animations are on now: off in scripted runs and under
// reduced motion.
bool toolkit_animations_on();

} // namespace kuv::gtk::theme
