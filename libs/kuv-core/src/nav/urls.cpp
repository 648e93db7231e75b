#include <kuv/core/nav_store.hpp>

#include <kuv/reactive/poster.hpp>

#include <atomic>
#include <mutex>

namespace kuv::urls {
namespace {

struct PendingUrl {
    std::mutex lock;
    std::optional<std::string> url;
};

// Never freed: a detached thread may still hand over a URL during exit.
PendingUrl& pending() {
    static auto* record = new PendingUrl();
    return *record;
}

std::atomic<UrlHook> g_hook{nullptr};

} // namespace

std::optional<std::string> pending_url() {
    std::lock_guard guard(pending().lock);
    return pending().url;
}

std::optional<std::string> take_pending_url() {
    std::lock_guard guard(pending().lock);
    return std::exchange(pending().url, std::nullopt);
}

void set_pending_url(std::string url) {
    if (url.empty()) return;
    {
        std::lock_guard guard(pending().lock);
        pending().url = std::move(url);
    }
    if (auto hook = g_hook.load(std::memory_order_acquire)) hook();
}

void set_url_hook(UrlHook hook) {
    UrlHook none = nullptr;
    g_hook.compare_exchange_strong(none, hook, std::memory_order_acq_rel);
}

void post_url(std::string url) {
    if (url.empty()) return;
    // No URL handlers exist yet, so every incoming URL is routed as it stands.
    nav::install_url_hook();
    if (!main_poster_installed()) {
        set_pending_url(std::move(url));
        return;
    }
    post_to_main([url = std::move(url)]() mutable { set_pending_url(std::move(url)); });
}

} // namespace kuv::urls
