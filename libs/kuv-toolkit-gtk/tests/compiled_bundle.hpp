// A resource bundle compiled by GLib's own compiler, for tests that need a
// real one: each entry is a resource name under the prefix and its bytes.
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace kuv::gtk::testing {

struct BundleEntry {
    std::string name;
    std::string contents;
};

// The bundle file in `folder`, or an empty path when the compiler did not run.
inline std::filesystem::path compile_bundle(const std::filesystem::path& folder, const std::string& prefix,
                                            const std::vector<BundleEntry>& entries) {
    std::string manifest_text = "<?xml version=\"1.0\"?><gresources><gresource prefix=\"" + prefix + "\">";
    for (const BundleEntry& entry : entries) {
        const std::filesystem::path source = folder / "sources" / entry.name;
        std::filesystem::create_directories(source.parent_path());
        std::ofstream(source, std::ios::binary) << entry.contents;
        manifest_text += "<file>" + entry.name + "</file>";
    }
    manifest_text += "</gresource></gresources>";
    const std::filesystem::path manifest = folder / "bundle.xml";
    std::ofstream(manifest) << manifest_text;
    const std::filesystem::path target = folder / "bundle.gresource";
    const std::string source_dir = "--sourcedir=" + (folder / "sources").string();
    const std::string target_arg = "--target=" + target.string();
    const std::string manifest_arg = manifest.string();
    const char* argv[] = {"glib-compile-resources", source_dir.c_str(), target_arg.c_str(), manifest_arg.c_str(), nullptr};
    gint status = -1;
    const gboolean ran = g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                      nullptr, nullptr, &status, nullptr);
    return ran && g_spawn_check_wait_status(status, nullptr) ? target : std::filesystem::path{};
}

} // namespace kuv::gtk::testing
