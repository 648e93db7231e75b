// The resource bundle named by KUV_GRESOURCE: a compiled GResource file
// whose "/kuv/assets/" entries become the process's piece assets and whose
// "/kuv/images/" entries pictures can show. A bundle that does not load
// costs a warning; the program goes on with its asset files.
//
//   if (auto loaded = kuv::gtk::register_resource_bundle(file); !loaded)
//       report(loaded.error());
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kuv::gtk {

// Loads the file as a GResource bundle and registers it for the whole
// process; the first bundle that loads also becomes the process's asset
// source. Registering the same file again changes nothing. The error text
// says why the file did not load.
std::expected<void, std::string> register_resource_bundle(const std::filesystem::path& file);

// The bundle KUV_GRESOURCE names, when it is set: a file that does not load
// is logged as a warning (target "kuv_toolkit_gtk") and left out.
void register_resource_bundle_from_env();

} // namespace kuv::gtk
