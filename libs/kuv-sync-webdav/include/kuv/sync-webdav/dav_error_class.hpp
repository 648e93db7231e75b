// Where the WebDAV layer's precise errors meet the sync engine: each
// `DavError` becomes a `SyncError` of one class, keeping the original as its
// source.
#pragma once

#include <kuv/sync/sync_error.hpp>
#include <kuv/webdav/dav_error.hpp>

#include <system_error>

namespace kuv::sync {

SyncError dav_error_class(webdav::DavError error);

// A local file's failure: `OutOfSpace` for a full device or an exceeded
// quota, `LocalFault` otherwise.
SyncError sync_error_from_io(std::error_code error);

}  // namespace kuv::sync
