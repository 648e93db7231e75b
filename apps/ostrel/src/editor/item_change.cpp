// Work to do when the editor goes from one item to another: what belonged
// to the item shown before (typed entries, the scroll position) does not
// carry over to the next.
#include "editor_parts.hpp"

#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

#include <optional>
#include <utility>

namespace ostrel::editor {

void on_item_change(const ItemRef& item, std::function<void()> work) {
    kuv::create_effect([item, work = std::move(work), shown = std::optional<std::string>()]() mutable {
        const std::string now = item.get();
        if (std::exchange(shown, now).value_or(now) != now) kuv::untracked(work);
    });
}

} // namespace ostrel::editor
