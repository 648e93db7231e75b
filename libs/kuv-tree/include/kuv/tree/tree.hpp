// The interface a renderer implements: the UI tree of one thread, made of
// the roles the framework's libraries call, each grouped by concern.
//
//   class NativeTree final : public kuv::Tree { ... };
//   kuv::install_tree(std::make_unique<NativeTree>(...));
//
// Callers never hold a `Tree`: each guarded access names the roles it uses
// (kuv/core/tree_access.hpp), so a library depends only on the roles it can
// name.
#pragma once

#include <kuv/core/input_tree.hpp>
#include <kuv/core/layout_tree.hpp>
#include <kuv/core/node_tree.hpp>
#include <kuv/core/window_tree.hpp>
#include <kuv/image/capture_tree.hpp>
#include <kuv/list/list_tree.hpp>
#include <kuv/menu/menu_tree.hpp>

namespace kuv {

class Tree : public NodeTree,
             public InputTree,
             public LayoutTree,
             public WindowTree,
             public ListTree,
             public MenuTree,
             public CaptureTree {};

} // namespace kuv
