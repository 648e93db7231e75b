#include <ostrel/sync/sync_pass.hpp>

#include "remote_text.hpp"

namespace ostrel {

namespace {

using kuv::sync::Bytes;
using kuv::sync::RemoteFile;
using kuv::sync::RemoteResult;
using kuv::sync::SyncError;
using kuv::sync::SyncErrorClass;
using WriteRefused = kuv::sync::write_outcome::Refused;
using WriteStored = kuv::sync::write_outcome::Stored;

// A writer that keeps changing the file between our read and our write is
// outlasted this many times before the pass gives up for now.
constexpr int max_attempts = 8;

RemoteResult<SettledFile> unusable() { return std::unexpected(SyncError::of_class(SyncErrorClass::Invalid)); }

SettledFile settled(RemoteFile file) { return {std::move(file.body), std::move(file.etag)}; }

} // namespace

kuv::async::Flow<RemoteResult<SettledFile>> sync_document(kuv::sync::RemoteStore& remote, std::vector<std::string> path,
                                                         std::string id, std::optional<Document> local,
                                                         ListedAs listed) {
    const std::string name = document_file_name(id);
    // The listing already answered the first read of a file it showed absent;
    // should one appear meanwhile, the write's condition refuses and the
    // next attempt reads it.
    bool known_absent = listed == ListedAs::Absent && local;
    for (int attempt = 0; attempt < max_attempts; ++attempt) {
        std::optional<RemoteFile> copy;
        if (!known_absent) {
            auto read = co_await remote.read(path, name);
            if (!read) co_return std::unexpected(std::move(read.error()));
            copy = std::move(*read);
        }
        known_absent = false;
        if (copy) {
            auto parsed = Document::from_json(id, text_of(copy->body));
            if (!parsed) co_return unusable();
            if (local) {
                // A merge too large to read back is refused like any other,
                // so it is never uploaded; both copies stay as they are.
                auto merged = Document::merge(*local, *parsed);
                if (!merged) co_return unusable();
                local = std::move(*merged);
            } else {
                local = std::move(parsed);
            }
        }
        if (!local) co_return unusable();
        auto encoded = local->to_json();
        if (!encoded) co_return unusable();
        const Bytes body(encoded->begin(), encoded->end());
        if (copy && copy->body == body) co_return settled(std::move(*copy));

        std::optional<std::string_view> expected_etag;
        if (copy) expected_etag = copy->etag;
        auto written = co_await remote.write(path, name, expected_etag, body);
        if (written && std::holds_alternative<WriteRefused>(*written)) continue; // changed since our read: merge again
        if (written) {
            // A strong tag in the answer belongs to the body exactly as sent.
            auto& stored = std::get<WriteStored>(*written);
            if (stored.etag) co_return SettledFile{body, std::move(*stored.etag)};
        }
        // A write whose answer was lost may still have landed: the read-back decides.
        auto again = co_await remote.read(path, name);
        if (again && *again && (*again)->body == body) co_return settled(std::move(**again));
        const bool weak = !again && again.error().class_ == SyncErrorClass::Unsettled;
        // Taken under its precondition, the body stays the server's until a
        // writer conditions on a strong tag of it, which nobody has yet.
        if (written && weak) co_return SettledFile{body, std::nullopt};
        if (!written) co_return std::unexpected(std::move(written.error()));
    }
    co_return std::unexpected(SyncError::of_class(SyncErrorClass::Unavailable));
}

} // namespace ostrel
