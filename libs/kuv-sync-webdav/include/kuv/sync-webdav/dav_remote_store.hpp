// The remote store of one WebDAV server: every operation becomes requests of
// its `DavClient`, and every `DavError` a `SyncError`. Uploads go to a staging
// file that is read back and compared before it is moved, without
// overwriting, to its name.
//
//   auto store = build_remote_store("https://dav.example.org/me/", user, password);
//   if (store) sync_pass(**store, ...);
#pragma once

#include <kuv/base/secret.hpp>
#include <kuv/sync/remote_store.hpp>
#include <kuv/sync/sync_problem.hpp>
#include <kuv/webdav/dav_client.hpp>

#include <memory>

namespace kuv::sync {

class DavRemoteStore final : public RemoteStore {
public:
    explicit DavRemoteStore(webdav::DavClient client) : m_client(std::move(client)) {}

    // The client the operations go through (the connection test runs on it).
    const webdav::DavClient& client() const noexcept { return m_client; }

    std::string id() const override;
    RemoteOp<void> ensure_collection(RemotePath path) override;
    RemoteOp<std::vector<std::string>> list(RemotePath path) override;
    RemoteOp<std::optional<Bytes>> get(RemotePath path, std::string_view name) override;
    RemoteOp<ChangeCheck> get_if_changed(RemotePath path, std::string_view name,
                                         std::optional<std::string_view> known_etag) override;
    RemoteOp<void> put(RemotePath path, std::string_view name, Bytes body) override;
    RemoteOp<bool> put_if(RemotePath path, std::string_view name, Bytes body) override;
    RemoteOp<bool> upload(RemotePath path, std::string_view name, const std::filesystem::path& source,
                          std::uint64_t max_bytes) override;
    RemoteOp<UploadOutcome> upload_with_progress(RemotePath path, std::string_view name,
                                                 const std::filesystem::path& source, std::uint64_t max_bytes,
                                                 ProgressFn on_progress) override;
    RemoteOp<bool> download(RemotePath path, std::string_view name, ByteSink& sink, std::uint64_t max_bytes) override;
    RemoteOp<bool> delete_file(RemotePath path, std::string_view name) override;
    RemoteOp<std::vector<CollectionEntry>> list_entries(RemotePath path) override;
    RemoteOp<std::optional<RemoteFile>> read(RemotePath path, std::string_view name) override;
    RemoteOp<WriteOutcome> write(RemotePath path, std::string_view name,
                                 std::optional<std::string_view> expected_etag, Bytes body) override;

private:
    webdav::DavClient m_client;
};

// A store over a new client with Basic credentials and both network allowances;
// `SyncProblem::Server` when the URL is no acceptable (https) endpoint.
std::expected<std::unique_ptr<DavRemoteStore>, SyncProblem> build_remote_store(std::string_view url,
                                                                              std::string_view user,
                                                                              Secret password);

}  // namespace kuv::sync
