/*
 * Runs the tree's window capture and passes its answer on unchanged.
 */
#include <kuv/core/tree_access.hpp>
#include <kuv/image/tree_ops.hpp>

namespace kuv::tree {

std::expected<Png, std::string> capture_window() {
    return with_tree([](CaptureTree& tree) { return tree.capture_window(); });
}

} // namespace kuv::tree
