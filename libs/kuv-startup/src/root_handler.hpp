// The event handler of the main window's root node.
#pragma once

#include <kuv/core/node_id.hpp>

namespace kuv::startup {

// What reaches the root: the content's size (the viewport's, which decides
// the root's size classes); undo or redo as a switch (off undo, on redo);
// an edit command as a value (0 cut, 1 copy, 2 paste, 3 select all); a
// route to navigate to. Everything else is left alone.
void attach_root_handler(NodeId root);

} // namespace kuv::startup
