/*
 * Holds the thread's current animation, which with_animation swaps in around a batch of work.
 */
#include <kuv/ambient/animation_scope.hpp>

#include <kuv/base/cleanup.hpp>
#include <kuv/reactive/signal.hpp>

#include <utility>

namespace kuv {
namespace {

thread_local std::optional<Animation> t_current;

} // namespace

std::optional<Animation> current_animation() { return t_current; }

void with_animation(const Animation& animation, const std::function<void()>& work) {
    std::optional<Animation> outer = std::exchange(t_current, animation);
    // Declared before the batch so that the outer animation returns even if the work throws.
    Cleanup restore = [&outer] { t_current = outer; };
    batch(work);
}

} // namespace kuv
