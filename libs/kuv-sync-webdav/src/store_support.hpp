// What the WebDAV store's operations share: relative paths of store paths,
// and results turned into `SyncError`s.
#pragma once

#include <kuv/sync/remote_store.hpp>
#include <kuv/sync-webdav/dav_error_class.hpp>
#include <kuv/webdav/dav_client.hpp>
#include <kuv/webdav/endpoint.hpp>

namespace kuv::sync {

// The relative path of the path's names, then `name` when given.
inline std::expected<std::string, SyncError> store_path(RemotePath path, std::optional<std::string_view> name,
                                                        webdav::PathKind kind) {
    std::vector<std::string_view> segments(path.begin(), path.end());
    if (name) segments.push_back(*name);
    auto relative = webdav::relative_path(std::span<const std::string_view>(segments), kind);
    if (!relative) return std::unexpected(dav_error_class(relative.error()));
    return *relative;
}

template <class T>
RemoteOp<T> fail(SyncError error) {
    return ready(RemoteResult<T>(std::unexpected(std::move(error))));
}

template <class T>
RemoteOp<T> fail(webdav::DavError error) {
    return fail<T>(dav_error_class(std::move(error)));
}

template <class T>
RemoteOp<T> succeed(T value) {
    return ready(RemoteResult<T>(std::move(value)));
}

inline RemoteOp<void> succeed() { return ready(RemoteResult<void>()); }

inline bool has_status(const webdav::DavError& error, std::uint16_t status) { return error.status() == status; }

}  // namespace kuv::sync
