// A remote store kept in memory, with the promises of the interface that a
// sync pass relies on (strong tags, conditional writes, listings), a log of
// the requests a WebDAV server would have seen, and failures on demand.
//
//   MemoryRemoteStore remote;
//   remote.put_file({"ostrel-v1", "3"}, "3…json", json);
//   block_on(sync_pass(remote, store, sink).boxed());
//   remote.log;   // {"MKCOL ostrel-v1/", "PROPFIND ostrel-v1/", ...}
#pragma once

#include <kuv/sync/remote_store.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::testing {

class MemoryRemoteStore final : public kuv::sync::RemoteStore {
public:
    struct File {
        kuv::sync::Bytes body;
        std::string etag;
    };

    // Requests as "METHOD path" ("PUT ostrel-v1/3/x.json If-Match \"4\"").
    std::vector<std::string> log;
    // Every operation fails with it while set.
    std::optional<kuv::sync::SyncError> failure;
    // So many writes are applied but answered with a network failure.
    int lost_write_replies = 0;
    // Whether a stored write's answer names the new tag, as some servers' do.
    bool writes_answer_tag = false;
    // So many reads find the file tagged only weakly, as some servers tag a file just written.
    int weak_reads = 0;
    // While set, a read or write answers only at its second poll, as a
    // network would; the most of them awaiting their answer at once.
    bool answers_later = false;
    int most_in_flight = 0;

    explicit MemoryRemoteStore(std::string id = "https://dav.example.org/me/") : m_id(std::move(id)) {}

    // Stores the file (making its collections) under a new tag; answers the tag.
    std::string put_file(const std::vector<std::string>& path, std::string_view name, std::string_view text);
    void make_collection(const std::vector<std::string>& path);
    void remove_file(const std::vector<std::string>& path, std::string_view name);
    const File* file(const std::vector<std::string>& path, std::string_view name) const;
    std::optional<std::string> text(const std::vector<std::string>& path, std::string_view name) const;
    // The requests logged whose text starts with the prefix.
    std::vector<std::string> requests(std::string_view prefix) const;

    std::string id() const override { return m_id; }
    kuv::sync::RemoteOp<void> ensure_collection(kuv::sync::RemotePath path) override;
    kuv::sync::RemoteOp<std::vector<std::string>> list(kuv::sync::RemotePath path) override;
    kuv::sync::RemoteOp<std::vector<kuv::sync::CollectionEntry>> list_entries(kuv::sync::RemotePath path) override;
    kuv::sync::RemoteOp<std::optional<kuv::sync::RemoteFile>> read(kuv::sync::RemotePath path,
                                                                   std::string_view name) override;
    kuv::sync::RemoteOp<kuv::sync::WriteOutcome> write(kuv::sync::RemotePath path, std::string_view name,
                                                       std::optional<std::string_view> expected_etag,
                                                       kuv::sync::Bytes body) override;

    // Nothing a sync pass uses: each fails with LocalFault.
    kuv::sync::RemoteOp<std::optional<kuv::sync::Bytes>> get(kuv::sync::RemotePath, std::string_view) override;
    kuv::sync::RemoteOp<kuv::sync::ChangeCheck> get_if_changed(kuv::sync::RemotePath, std::string_view,
                                                               std::optional<std::string_view>) override;
    kuv::sync::RemoteOp<void> put(kuv::sync::RemotePath, std::string_view, kuv::sync::Bytes) override;
    kuv::sync::RemoteOp<bool> put_if(kuv::sync::RemotePath, std::string_view, kuv::sync::Bytes) override;
    kuv::sync::RemoteOp<bool> upload(kuv::sync::RemotePath, std::string_view, const std::filesystem::path&,
                                     std::uint64_t) override;
    kuv::sync::RemoteOp<kuv::sync::UploadOutcome> upload_with_progress(kuv::sync::RemotePath, std::string_view,
                                                                       const std::filesystem::path&, std::uint64_t,
                                                                       kuv::sync::ProgressFn) override;
    kuv::sync::RemoteOp<bool> download(kuv::sync::RemotePath, std::string_view, kuv::sync::ByteSink&,
                                       std::uint64_t) override;
    kuv::sync::RemoteOp<bool> delete_file(kuv::sync::RemotePath, std::string_view) override;

private:
    template <class T>
    kuv::sync::RemoteOp<T> answered(kuv::sync::RemoteOp<T> op);
    kuv::sync::RemoteOp<std::optional<kuv::sync::RemoteFile>> read_now(kuv::sync::RemotePath path,
                                                                       std::string_view name);
    kuv::sync::RemoteOp<kuv::sync::WriteOutcome> write_now(kuv::sync::RemotePath path, std::string_view name,
                                                           std::optional<std::string_view> expected_etag,
                                                           kuv::sync::Bytes body);

    std::string m_id;
    int m_in_flight = 0;
    std::set<std::string> m_collections;                       // "ostrel-v1/", "ostrel-v1/3/"
    std::map<std::string, std::map<std::string, File>> m_files; // by collection, then name
    std::uint64_t m_next_tag = 1;
};

} // namespace ostrel::testing
