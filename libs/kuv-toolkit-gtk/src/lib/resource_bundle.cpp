#include "log_targets.hpp"

#include <kuv/base/env.hpp>
#include <kuv/base/log.hpp>
#include <kuv/spec/assets.hpp>
#include <kuv/toolkit-gtk/resource_bundle.hpp>

#include <gio/gio.h>

#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace kuv::gtk {
namespace {

// Assets are read from every registered bundle, so a bundle registered
// later can still serve names the first one lacks.
std::optional<SharedBytes> bundle_asset(std::string_view name) {
    const std::string path = join_resource_path("/kuv/assets", name);
    GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
    // The view lives as long as the bytes it points into.
    std::shared_ptr<const void> owner(bytes, [](const void* held) { g_bytes_unref(static_cast<GBytes*>(const_cast<void*>(held))); });
    return SharedBytes(std::move(owner), {data, size});
}

} // namespace

std::expected<void, std::string> register_resource_bundle(const std::filesystem::path& file) {
    static std::mutex lock;
    static std::set<std::filesystem::path> registered;
    const std::scoped_lock held(lock);
    if (registered.contains(file)) return {};
    GError* error = nullptr;
    GResource* bundle = g_resource_load(file.c_str(), &error);
    if (!bundle) {
        std::string reason = error ? error->message : "not a resource bundle";
        g_clear_error(&error);
        return std::unexpected(std::move(reason));
    }
    // The registration keeps the bundle for the life of the process.
    g_resources_register(bundle);
    g_resource_unref(bundle);
    registered.insert(file);
    set_asset_loader(&bundle_asset);
    return {};
}

void register_resource_bundle_from_env() {
    const auto raw = env::get("KUV_GRESOURCE");
    if (!raw) return;
    const auto file = env::get_text("KUV_GRESOURCE");
    if (!file) {
        log::warn(detail::kToolkitLog, "KUV_GRESOURCE is not valid text; going on without a resource bundle");
        return;
    }
    if (auto loaded = register_resource_bundle(*file); !loaded)
        log::warn(detail::kToolkitLog, "KUV_GRESOURCE {}: {}; going on without a resource bundle", *file, loaded.error());
}

} // namespace kuv::gtk
