// Installing the UI tree of a thread: what the toolkit does once it has built
// its tree, and what tests do with a headless one.
//
//   kuv::install_tree(std::make_unique<NativeTree>(...));
//   ...
//   kuv::install_tree(nullptr);  // drops the tree
//
// No image property is primed yet: that waits for the renderer's image
// requests.
#pragma once

#include <kuv/tree/tree.hpp>

#include <memory>

namespace kuv {

// Takes ownership of a tree and installs it, dropping the previous one.
// What belonged to the previous tree goes first (navigation hosts, gesture
// records); the new tree is then asked for its appearance and canvas support.
// Panics when the tree is in use.
void install_tree(std::unique_ptr<Tree> tree);

} // namespace kuv
