#include <kuv/spec/assets.hpp>

#include <atomic>
#include <mutex>

namespace kuv {

namespace {

// Set once and never freed, so a reader on any thread never meets a destroyed loader.
std::atomic<const AssetLoader*> installed_loader{nullptr};

} // namespace

void set_asset_loader(AssetLoader loader) {
    static std::once_flag once;
    std::call_once(once, [&] { installed_loader.store(new AssetLoader(std::move(loader)), std::memory_order_release); });
}

std::optional<SharedBytes> read_asset(std::string_view name) {
    if (const AssetLoader* loader = installed_loader.load(std::memory_order_acquire)) return (*loader)(name);
    return load_piece_asset(name);
}

} // namespace kuv
