// The sync engine's view of one server's storage: a tree of collections that
// hold files. Every operation but `id` is asynchronous and fails with a
// `SyncError`. Paths, names, tags and sinks are borrowed by the awaitable
// until it completes; bodies are moved in.
//
// Promises callers rely on: `read` never returns a file without a strong
// entity tag, and fails with `Unsettled` while the server tags it only
// weakly; `write` is conditional (on the expected tag, or on absence) and
// a failed condition is the result `Refused`, and a stored write names the
// stored body's tag only when the server's answer gave a strong one; a
// missing target is a result only
// for get, get_if_changed, read, download and delete; a listing never holds
// the listed collection; uploads never replace an existing file and never
// leave a partly written one under the destination name.
#pragma once

#include <kuv/sync/awaitable.hpp>
#include <kuv/sync/sync_error.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace kuv::sync {

using Bytes = std::vector<std::uint8_t>;
// Names of nested collections, outermost first; the empty path is the root.
using RemotePath = std::span<const std::string>;

template <class T>
using RemoteResult = std::expected<T, SyncError>;
template <class T>
using RemoteOp = Awaitable<RemoteResult<T>>;

struct RemoteFile {
    Bytes body;
    std::string etag;  // always present and strong, quotes included
};

struct CollectionEntry {
    std::string name;  // percent-decoded; a member collection's name ends with "/"
    std::optional<std::string> etag;
};

namespace change_check {
struct Changed {
    Bytes body;
    std::optional<std::string> etag;
};
struct Unchanged {};
struct Missing {};
}  // namespace change_check
using ChangeCheck = std::variant<change_check::Changed, change_check::Unchanged, change_check::Missing>;

namespace upload_outcome {
struct Uploaded {
    std::uint64_t size = 0;
    std::array<std::uint8_t, 32> sha256{};
};
struct AlreadyExists {};
}  // namespace upload_outcome
using UploadOutcome = std::variant<upload_outcome::Uploaded, upload_outcome::AlreadyExists>;

namespace write_outcome {
// The body is stored; `etag` is the strong tag the server's answer gave the
// stored body, none when the answer named no strong tag.
struct Stored {
    std::optional<std::string> etag;
};
// The precondition failed; nothing is stored.
struct Refused {};
}  // namespace write_outcome
using WriteOutcome = std::variant<write_outcome::Stored, write_outcome::Refused>;

// A writer owned by the caller: writes all of the bytes or fails.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual std::expected<void, std::error_code> write_all(std::span<const std::uint8_t> bytes) = 0;
};

// Bytes sent so far; values never decrease.
using ProgressFn = std::function<void(std::uint64_t)>;

class RemoteStore {
public:
    virtual ~RemoteStore() = default;

    virtual std::string id() const = 0;
    virtual RemoteOp<void> ensure_collection(RemotePath path) = 0;
    virtual RemoteOp<std::vector<std::string>> list(RemotePath path) = 0;
    virtual RemoteOp<std::optional<Bytes>> get(RemotePath path, std::string_view name) = 0;
    virtual RemoteOp<ChangeCheck> get_if_changed(RemotePath path, std::string_view name,
                                                 std::optional<std::string_view> known_etag) = 0;
    virtual RemoteOp<void> put(RemotePath path, std::string_view name, Bytes body) = 0;
    // false: stored as a new file; true: a file of that name exists, nothing stored.
    virtual RemoteOp<bool> put_if(RemotePath path, std::string_view name, Bytes body) = 0;
    // false: uploaded; true: a file of that name exists, nothing changed.
    virtual RemoteOp<bool> upload(RemotePath path, std::string_view name, const std::filesystem::path& source,
                                  std::uint64_t max_bytes) = 0;
    virtual RemoteOp<UploadOutcome> upload_with_progress(RemotePath path, std::string_view name,
                                                         const std::filesystem::path& source, std::uint64_t max_bytes,
                                                         ProgressFn on_progress) = 0;
    // true: the whole file went to the sink; false: no such file.
    virtual RemoteOp<bool> download(RemotePath path, std::string_view name, ByteSink& sink,
                                    std::uint64_t max_bytes) = 0;
    // true: deleted; false: no such file.
    virtual RemoteOp<bool> delete_file(RemotePath path, std::string_view name) = 0;
    virtual RemoteOp<std::vector<CollectionEntry>> list_entries(RemotePath path) = 0;
    virtual RemoteOp<std::optional<RemoteFile>> read(RemotePath path, std::string_view name) = 0;
    virtual RemoteOp<WriteOutcome> write(RemotePath path, std::string_view name, std::optional<std::string_view> expected_etag,
                                 Bytes body) = 0;
};

}  // namespace kuv::sync
