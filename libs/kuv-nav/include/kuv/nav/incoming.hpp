// URLs and files handed to the application from outside (the command line,
// the desktop's open request, KUV_OPEN_URL), from any thread. Each goes into
// a process-wide inbox drained on the main thread; a URL that no handler
// claims becomes the pending launch link that navigation routes.
//
// The inboxes and the pending link are process-wide records that are never
// destroyed, so a worker that posts during exit never reaches a destroyed
// one; the pending link's notify hook is a plain function pointer set once by
// compare-and-swap. The program's arguments are read from
// "/proc/self/cmdline". Until URL handlers exist, a posted URL only waits as
// the pending link (posted to the main thread once a poster exists).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

namespace pending_link {

using NotifyHook = void (*)();

// An empty link is ignored; otherwise it replaces the slot, then the hook runs.
void set(std::string_view link);
std::optional<std::string> peek();
std::optional<std::string> take();
// The first hook recorded stays.
void set_notify_hook(NotifyHook hook);

} // namespace pending_link

namespace urls {

// Answers true when it handled the URL.
using UrlHandler = std::shared_ptr<const std::function<bool(std::string_view url)>>;

// Queues the URL and, once the main poster exists, posts one drain for it.
void post_url(std::string_view url);
// Offers each queued URL to the thread's handlers, newest first; an
// unclaimed one becomes the pending link without its scheme.
void drain_urls();
void add_handler(UrlHandler handler);

} // namespace urls

namespace documents {

using DocumentsHandler = std::shared_ptr<const std::function<void(const std::vector<std::string>& paths)>>;

// The URLs and existing files named by the program's arguments; only the
// first call in the process answers anything.
std::vector<std::string> command_line_documents();
// The rule applied to arguments (after the program name).
std::vector<std::string> documents_from_arguments(std::span<const std::string> arguments);

// A scheme of letters, digits, "+", "-" and "." before a ":" at position 2
// or later; "file:" and absolute paths stay documents.
bool is_url(std::string_view path);
// URL-like entries go to the URL inbox; the rest are queued as one batch.
void post(std::vector<std::string> paths);
// Hands queued batches to the thread's handler; without one they wait.
void drain();
void set_handler(DocumentsHandler handler);

} // namespace documents
} // namespace kuv
