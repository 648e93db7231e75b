// The tree's capture operations, each one guarded access followed by the
// pump epilogue.
#pragma once

#include <kuv/image/capture_tree.hpp>

#include <expected>
#include <string>

namespace kuv::tree {

// A PNG of the main window's content, or what prevented it.
std::expected<Png, std::string> capture_window();

} // namespace kuv::tree
