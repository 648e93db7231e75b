// Decisions that belong to the framework rather than to a toolkit, shared by
// every `Tree` implementation: when a canvas hears of its new size, and
// which nodes report focus.
#pragma once

#include <kuv/core/tree_types.hpp>

#include <optional>
#include <string_view>

namespace kuv {

// Whether a node placed at `now` has a new size to draw for: it had no
// frame, or a side changed by more than a quarter point. A canvas node is
// sent `Resized` then.
bool size_changed(const std::optional<Rect>& before, const Rect& now);

// Whether a node of the kind reports gaining and losing keyboard focus, so
// the framework knows where typing and keys go: the text fields and areas,
// canvases, buttons, toggles and sliders.
bool reports_focus(std::string_view kind);

} // namespace kuv
