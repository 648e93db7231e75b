/*
 * Moves URLs and file batches from posting threads to handlers, through two locked inboxes.
 * Posting a list of paths first splits off the URLs, so both kinds end in their own inbox, and a
 * post asks the main thread for a drain when a poster exists. Handlers belong to the thread that
 * set them, so a drain has to run on that thread to find them. A URL no handler claims goes on to
 * the link slot, whose hook leads to navigation.
 */
#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/nav/incoming.hpp>
#include <kuv/nav/nav_store.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/spec/url_scheme.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <ranges>

namespace kuv {
namespace {

// Process-wide records are never destroyed: a worker may post during exit.
template <class T>
struct Inbox {
    std::mutex mutex;
    std::deque<T> entries;

    void push(T entry) {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
    }
    // The lock covers only the removal, so the caller runs handlers without it and they may post
    // again.
    std::optional<T> pop() {
        std::lock_guard lock(mutex);
        if (entries.empty()) return std::nullopt;
        T entry = std::move(entries.front());
        entries.pop_front();
        return entry;
    }
};

Inbox<std::string>& url_inbox() {
    static auto* inbox = new Inbox<std::string>();
    return *inbox;
}

Inbox<std::vector<std::string>>& document_inbox() {
    static auto* inbox = new Inbox<std::vector<std::string>>();
    return *inbox;
}

struct LinkSlot {
    std::mutex mutex;
    std::optional<std::string> link;
    std::atomic<pending_link::NotifyHook> hook{nullptr};
};

LinkSlot& link_slot() {
    static auto* slot = new LinkSlot();
    return *slot;
}

// The main thread's handlers; the inboxes above are process-wide.
struct IncomingState {
    BorrowCell<std::vector<urls::UrlHandler>> url_handlers{{}, "kuv: URL handlers already in use"};
    BorrowCell<documents::DocumentsHandler> documents_handler{{}, "kuv: documents handler already in use"};
};

constinit thread_local ThreadSlot<IncomingState> t_incoming{
    "kuv: incoming URL handlers used during or after their thread's teardown"};

IncomingState& incoming() { return t_incoming.get(); }

void post_if_possible(void (*drain)()) {
    if (main_poster_installed()) post_to_main([drain] { drain(); });
}

bool names_regular_file(const std::string& path) {
    // With the error code, a path that cannot be examined counts as not a file instead of
    // throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::vector<std::string> program_arguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    for (const auto part : std::views::split(text, '\0')) arguments.emplace_back(part.begin(), part.end());
    // Each argument ends with a zero byte, so "app\0x\0" splits into "app", "x" and an empty tail,
    // which is dropped here. An empty last argument survives, since just one part is removed.
    if (!text.empty() && text.back() == '\0') arguments.pop_back();
    if (!arguments.empty()) arguments.erase(arguments.begin());  // the program name
    return arguments;
}

} // namespace

namespace pending_link {

void set(std::string_view link) {
    if (link.empty()) return;
    auto& slot = link_slot();
    {
        std::lock_guard lock(slot.mutex);
        slot.link = std::string(link);
    }
    // Called after the lock is released, since the hook may call peek() or take(), which lock the
    // same non-recursive mutex.
    if (const auto hook = slot.hook.load(std::memory_order_acquire)) hook();
}

std::optional<std::string> peek() {
    auto& slot = link_slot();
    std::lock_guard lock(slot.mutex);
    return slot.link;
}

std::optional<std::string> take() {
    auto& slot = link_slot();
    std::lock_guard lock(slot.mutex);
    return std::exchange(slot.link, std::nullopt);
}

void set_notify_hook(NotifyHook hook) {
    NotifyHook none = nullptr;
    link_slot().hook.compare_exchange_strong(none, hook, std::memory_order_acq_rel);
}

} // namespace pending_link

namespace urls {

void post_url(std::string_view url) {
    if (url.empty()) return;
    url_inbox().push(std::string(url));
    post_if_possible(&drain_urls);
}

void drain_urls() {
    while (auto url = url_inbox().pop()) {
        // A copy, so a handler may add handlers while being called; additions count from the next
        // URL on.
        std::vector<UrlHandler> handlers = *incoming().url_handlers.borrow();
        const bool claimed = std::ranges::any_of(std::views::reverse(handlers),
                                                 [&](const UrlHandler& handler) { return (*handler)(*url); });
        if (claimed) continue;
        // Recorded before the link is set, because set() runs just the hook it finds at that
        // moment.
        pending_link::set_notify_hook(&nav::url_hook);
        pending_link::set(url_without_scheme(*url));
    }
}

void add_handler(UrlHandler handler) { incoming().url_handlers.borrow()->push_back(std::move(handler)); }

} // namespace urls

namespace documents {

bool is_url(std::string_view path) {
    if (path.starts_with("file:") || path.starts_with('/')) return false;
    const auto colon = path.find(':');
    // A colon at position 1, as in "C:x", is taken for a path; "app:x" has it at 3 and passes.
    if (colon == std::string_view::npos || colon < 2) return false;
    return std::ranges::all_of(path.substr(0, colon), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
               c == '.';
    });
}

std::vector<std::string> documents_from_arguments(std::span<const std::string> arguments) {
    std::vector<std::string> taken;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        if (argument == "--kuv-open-files") {
            taken.insert(taken.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
            break;
        }
        if (argument == "--kuv-open-url" || argument == "--kuv-open-file") {
            // The increment skips the value, so it is not examined again as an argument; a flag in
            // last place adds nothing.
            if (i + 1 < arguments.size()) taken.push_back(arguments[++i]);
        } else if (argument.starts_with('-')) {
            continue;
        } else if (argument.find("://") != std::string::npos || names_regular_file(argument)) {
            taken.push_back(argument);
        }
    }
    return taken;
}

std::vector<std::string> command_line_documents() {
    static std::atomic<bool> read{false};
    if (read.exchange(true)) return {};
    return documents_from_arguments(program_arguments());
}

void post(std::vector<std::string> paths) {
    std::vector<std::string> kept = split_open_arguments(std::move(paths));
    if (kept.empty()) return;
    document_inbox().push(std::move(kept));
    post_if_possible(&drain);
}

void drain() {
    for (;;) {
        // Looked up before a batch is popped, so batches stay queued when there is no handler. The
        // copied pointer keeps the handler alive if it replaces itself during the call, and the
        // next round picks up the new one.
        const DocumentsHandler handler = *incoming().documents_handler.borrow();
        if (!handler) return;
        auto batch = document_inbox().pop();
        if (!batch) return;
        (*handler)(*batch);
    }
}

void set_handler(DocumentsHandler handler) {
    // The old handler is released on return, after the borrow has ended. Nothing is drained here:
    // batches already queued wait for the next drain().
    auto previous = std::exchange(*incoming().documents_handler.borrow(), std::move(handler));
}

} // namespace documents
} // namespace kuv
