#include <kuv/pieces/tree_item_id.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

#include "inner_node.hpp"

#include <utility>

namespace kuv::detail {

std::unique_ptr<Wrapper> tree_item_id(TreeItemHooks hooks, Signal<TreeRowBinding> binding,
                                      std::shared_ptr<double> level, std::uint64_t id) {
    return on_inner_node([hooks = std::move(hooks), binding, level = std::move(level), id](NodeId node) {
        hooks.identify(node, id);
        // After the rows' own effects of the same drain, so the row is
        // rewritten from the items they just installed.
        auto mounted = std::make_shared<bool>(true);
        create_effect(
            [hooks, binding, level, node, mounted] {
                const TreeRowBinding shown = binding.get();
                if (std::exchange(*mounted, false)) return;
                untracked([&] {
                    hooks.show(node, shown.id);
                    *level = shown.level;
                });
            },
            1);
        tree::mark_tweaked(node);
    });
}

} // namespace kuv::detail
