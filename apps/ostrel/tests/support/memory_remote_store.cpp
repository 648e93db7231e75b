/*
 * Answers the operations of a remote store from two containers, a set of collection keys and a map
 * of files by collection and name. An operation that is supported checks the set failure first,
 * then logs its request, then looks at or changes the state, all during the call; only the
 * delivery of a read or write can be put off to a second poll. The helpers that tests call
 * directly work on the same state but neither log nor heed the failure. Writes store through the
 * same helper as tests do, so both draw tags from one counter.
 */
#include "memory_remote_store.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ostrel::testing {

namespace {

using kuv::sync::Bytes;
using kuv::sync::RemoteOp;
using kuv::sync::RemotePath;
using kuv::sync::RemoteResult;
using kuv::sync::SyncError;
using kuv::sync::SyncErrorClass;

// Joins the names with a slash after each one: {"ostrel-v1", "3"} gives "ostrel-v1/3/", and an
// empty path gives an empty key. The closing slash keeps prefix tests on whole names, so "a/" is
// no prefix of "ab/".
std::string collection_key(RemotePath path) {
    std::string key;
    for (const auto& name : path) key += name + "/";
    return key;
}

// T appears only in the result, so callers must name it.
template <class T>
RemoteOp<T> fail(SyncErrorClass error_class) {
    return kuv::async::ready(RemoteResult<T>(std::unexpected(SyncError::of_class(error_class))));
}

// Passes on a complete error, such as the one a test has set, instead of building one from its
// class.
template <class T>
RemoteOp<T> fail(const SyncError& error) {
    return kuv::async::ready(RemoteResult<T>(std::unexpected(error)));
}

template <class T>
RemoteOp<T> succeed(T value) {
    return kuv::async::ready(RemoteResult<T>(std::move(value)));
}

// An answer that comes at the second poll, the task woken in between.
template <class T>
class LaterAnswer final : public kuv::async::Pollable<T> {
public:
    // Expects that the caller has already counted this operation in in_flight, and keeps a
    // reference to that counter, so the store must outlive the answer.
    LaterAnswer(kuv::async::Awaitable<T> op, int& in_flight) : m_op(std::move(op)), m_in_flight(in_flight) {}
    std::optional<T> poll(const kuv::async::Waker& waker) override {
        if (!m_polled) {
            m_polled = true;
            // Without this wake nothing would ask for the second poll, and the waiting task would
            // stay asleep.
            waker.wake();
            return std::nullopt;
        }
        // Lowered at every poll after the first, which fits because the wrapped operation is
        // already finished and answers at once.
        --m_in_flight;
        return m_op->poll(waker);
    }

private:
    kuv::async::Awaitable<T> m_op;
    int& m_in_flight;
    bool m_polled = false;
};

} // namespace

// The wrapped operation has already taken effect; only its answer is delayed. Two reads begun
// before either is answered raise the count to 1 and then 2, so most_in_flight becomes 2 and stays
// there when the count falls again.
template <class T>
RemoteOp<T> MemoryRemoteStore::answered(RemoteOp<T> op) {
    if (!answers_later) return op;
    most_in_flight = std::max(most_in_flight, ++m_in_flight);
    return std::make_unique<LaterAnswer<RemoteResult<T>>>(std::move(op), m_in_flight);
}

std::string MemoryRemoteStore::put_file(const std::vector<std::string>& path, std::string_view name,
                                        std::string_view text) {
    make_collection(path);
    // The quotes are part of the tag, so the first one is "1" with its quotes. The counter only
    // rises, so a file removed and stored again, even with the same text, gets a different tag.
    auto tag = fmt::format("\"{}\"", m_next_tag++);
    m_files[collection_key(path)][std::string(name)] = File{Bytes(text.begin(), text.end()), tag};
    return tag;
}

void MemoryRemoteStore::make_collection(const std::vector<std::string>& path) {
    // Adds each ancestor, outermost first: {"ostrel-v1", "3"} adds "ostrel-v1/" and then
    // "ostrel-v1/3/". Those already present stay as they are.
    for (std::size_t k = 1; k <= path.size(); ++k) m_collections.insert(collection_key(RemotePath(path).first(k)));
}

// Removing a file that is not there does nothing, and the collection itself remains.
void MemoryRemoteStore::remove_file(const std::vector<std::string>& path, std::string_view name) {
    m_files[collection_key(path)].erase(std::string(name));
}

// The pointer leads into the map: storing the file again changes what it shows, and removing the
// file makes it dangle.
const MemoryRemoteStore::File* MemoryRemoteStore::file(const std::vector<std::string>& path,
                                                       std::string_view name) const {
    auto collection = m_files.find(collection_key(path));
    if (collection == m_files.end()) return nullptr;
    auto found = collection->second.find(std::string(name));
    return found == collection->second.end() ? nullptr : &found->second;
}

// An empty file gives an empty string; only a missing one gives nullopt.
std::optional<std::string> MemoryRemoteStore::text(const std::vector<std::string>& path, std::string_view name) const {
    const auto* found = file(path, name);
    if (!found) return std::nullopt;
    return std::string(found->body.begin(), found->body.end());
}

// Keeps the order of the log. The prefix "PUT " picks out the attempted writes, refused ones
// included.
std::vector<std::string> MemoryRemoteStore::requests(std::string_view prefix) const {
    std::vector<std::string> matching;
    for (const auto& request : log)
        if (request.starts_with(prefix)) matching.push_back(request);
    return matching;
}

RemoteOp<void> MemoryRemoteStore::ensure_collection(RemotePath path) {
    if (failure) return fail<void>(*failure);
    for (std::size_t k = 1; k <= path.size(); ++k) {
        auto key = collection_key(path.first(k));
        // Only missing levels are logged: with "ostrel-v1/" present, asking for {"ostrel-v1", "3"}
        // logs just "MKCOL ostrel-v1/3/", and asking again logs nothing.
        if (m_collections.contains(key)) continue;
        log.push_back("MKCOL " + key);
        m_collections.insert(key);
    }
    return kuv::async::ready(RemoteResult<void>());
}

// Goes through list_entries, so it logs the same PROPFIND and passes on the same errors. Names of
// collections keep their closing slash.
RemoteOp<std::vector<std::string>> MemoryRemoteStore::list(RemotePath path) {
    return kuv::async::then(list_entries(path), [](RemoteResult<std::vector<kuv::sync::CollectionEntry>> entries) {
        if (!entries) return fail<std::vector<std::string>>(entries.error());
        std::vector<std::string> names;
        for (auto& entry : *entries) names.push_back(std::move(entry.name));
        return succeed(std::move(names));
    });
}

RemoteOp<std::vector<kuv::sync::CollectionEntry>> MemoryRemoteStore::list_entries(RemotePath path) {
    using Entries = std::vector<kuv::sync::CollectionEntry>;
    if (failure) return fail<Entries>(*failure);
    auto key = collection_key(path);
    // Logged before the check below, so a listing of a missing collection still shows as a
    // request.
    log.push_back("PROPFIND " + key);
    if (!m_collections.contains(key)) return fail<Entries>(SyncErrorClass::NotCollection);
    Entries entries;
    for (const auto& collection : m_collections) {
        // The collection itself must be skipped here: its rest would be empty, where find gives
        // npos, which equals size() - 1 wrapped around, and the test below would accept it.
        if (!collection.starts_with(key) || collection == key) continue;
        auto rest = collection.substr(key.size());
        // Keeps direct children only. Under "ostrel-v1/", the rest "3/" has its first slash at its
        // end and is listed, while "3/a/" has it at 1 rather than 3 and is not.
        if (rest.find('/') == rest.size() - 1) entries.push_back({rest, std::nullopt});
    }
    for (const auto& [name, stored] : m_files[key]) entries.push_back({name, stored.etag});
    return succeed(std::move(entries));
}

// The file is looked up at the call, so a delayed answer still shows the state from before any
// change made in between.
RemoteOp<std::optional<kuv::sync::RemoteFile>> MemoryRemoteStore::read(RemotePath path, std::string_view name) {
    return answered(read_now(path, name));
}

RemoteOp<std::optional<kuv::sync::RemoteFile>> MemoryRemoteStore::read_now(RemotePath path, std::string_view name) {
    using Read = std::optional<kuv::sync::RemoteFile>;
    if (failure) return fail<Read>(*failure);
    log.push_back("GET " + collection_key(path) + std::string(name));
    const auto* found = file(std::vector<std::string>(path.begin(), path.end()), name);
    // A missing file, or a missing collection, is a success without a value. It uses up none of
    // the weak_reads, which count only reads that find a file.
    if (!found) return succeed(Read());
    if (weak_reads > 0) {
        --weak_reads;
        return fail<Read>(SyncErrorClass::Unsettled);
    }
    return succeed(Read(kuv::sync::RemoteFile{found->body, found->etag}));
}

RemoteOp<kuv::sync::WriteOutcome> MemoryRemoteStore::write(RemotePath path, std::string_view name,
                                                           std::optional<std::string_view> expected_etag, Bytes body) {
    return answered(write_now(path, name, expected_etag, std::move(body)));
}

RemoteOp<kuv::sync::WriteOutcome> MemoryRemoteStore::write_now(RemotePath path, std::string_view name,
                                                               std::optional<std::string_view> expected_etag,
                                                               Bytes body) {
    using kuv::sync::WriteOutcome;
    if (failure) return fail<WriteOutcome>(*failure);
    auto key = collection_key(path);
    log.push_back(fmt::format("PUT {}{} {}", key, name,
                              expected_etag ? fmt::format("If-Match {}", *expected_etag) : "If-None-Match *"));
    if (!m_collections.contains(key)) return fail<WriteOutcome>(SyncErrorClass::NotCollection);
    const std::vector<std::string> names(path.begin(), path.end());
    const auto* found = file(names, name);
    // With an expected tag the file must exist and carry exactly that tag, quotes included;
    // without one it must not exist yet.
    const bool allowed = expected_etag ? found && found->etag == *expected_etag : !found;
    // A refusal is a successful answer with its own outcome, not an error, and leaves the stored
    // file untouched.
    if (!allowed) return succeed(WriteOutcome(kuv::sync::write_outcome::Refused{}));
    std::optional<std::string> tag = put_file(names, name, std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    // The file is already stored when the error goes out. A write expecting "4" may thus leave the
    // file at "5" and answer Unavailable, and repeating it with "4" is then refused.
    if (lost_write_replies > 0) {
        --lost_write_replies;
        return fail<WriteOutcome>(SyncErrorClass::Unavailable);
    }
    // Without the tag in the answer, the caller can learn it only from a later read or listing.
    if (!writes_answer_tag) tag.reset();
    return succeed(WriteOutcome(kuv::sync::write_outcome::Stored{std::move(tag)}));
}

// This and the operations below answer LocalFault even while another failure is set, and leave no
// trace in the log.
RemoteOp<std::optional<Bytes>> MemoryRemoteStore::get(RemotePath, std::string_view) {
    return fail<std::optional<Bytes>>(SyncErrorClass::LocalFault);
}
RemoteOp<kuv::sync::ChangeCheck> MemoryRemoteStore::get_if_changed(RemotePath, std::string_view,
                                                                   std::optional<std::string_view>) {
    return fail<kuv::sync::ChangeCheck>(SyncErrorClass::LocalFault);
}
RemoteOp<void> MemoryRemoteStore::put(RemotePath, std::string_view, Bytes) { return fail<void>(SyncErrorClass::LocalFault); }
RemoteOp<bool> MemoryRemoteStore::put_if(RemotePath, std::string_view, Bytes) {
    return fail<bool>(SyncErrorClass::LocalFault);
}
// The source file is never opened.
RemoteOp<bool> MemoryRemoteStore::upload(RemotePath, std::string_view, const std::filesystem::path&, std::uint64_t) {
    return fail<bool>(SyncErrorClass::LocalFault);
}
RemoteOp<kuv::sync::UploadOutcome> MemoryRemoteStore::upload_with_progress(RemotePath, std::string_view,
                                                                           const std::filesystem::path&, std::uint64_t,
                                                                           kuv::sync::ProgressFn) {
    return fail<kuv::sync::UploadOutcome>(SyncErrorClass::LocalFault);
}
// Nothing is written to the sink.
RemoteOp<bool> MemoryRemoteStore::download(RemotePath, std::string_view, kuv::sync::ByteSink&, std::uint64_t) {
    return fail<bool>(SyncErrorClass::LocalFault);
}
// Stored files stay; a test takes one away with remove_file.
RemoteOp<bool> MemoryRemoteStore::delete_file(RemotePath, std::string_view) {
    return fail<bool>(SyncErrorClass::LocalFault);
}

} // namespace ostrel::testing
