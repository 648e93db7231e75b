// The animation of the change in progress: work run by `with_animation`
// changes widgets that move with the animation, unless a node asks for one
// of its own or motion is reduced.
//
//   kuv::with_animation(kuv::Animation{.duration_ms = 250}, [&] { shown.write(false); });
#pragma once

#include <kuv/spec/animation.hpp>

#include <functional>
#include <optional>

namespace kuv {

// The thread's current animation: the innermost `with_animation`'s, none
// outside one.
std::optional<Animation> current_animation();

// Runs `work` in a batch with `animation` as the current animation; the
// effects its writes wake run before the batch ends, inside the scope.
void with_animation(const Animation& animation, const std::function<void()>& work);

} // namespace kuv
