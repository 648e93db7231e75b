// The interface a renderer implements: the UI tree of one thread, made of
// the roles the framework's libraries call, each grouped by concern.
//
//   class NativeTree final : public kuv::Tree { ... };
//   kuv::install_tree(std::make_unique<NativeTree>(...));
//
// Callers never hold a `Tree`: each guarded access names the roles it uses
// (kuv/core/tree_access.hpp), so a library depends only on the roles it can
// name. Operations that every renderer answers with a constant or with
// nothing have no place here; in the numbering of the tree's operations those
// are slots 3 to 6, 29, 66, 81, 85, 89, 115, 117, 119, 128 to 133 and 148 to
// 152.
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
