/*
 * Sorts failures into the classes the sync engine works with. A DAV error is sorted by its tag,
 * and status, transport and local I/O errors are split further by their content. Both public
 * functions keep the original error as the source, so the detail that the class drops stays
 * reachable.
 */
#include <kuv/sync-webdav/dav_error_class.hpp>

#include <cerrno>

namespace kuv::sync {
namespace {

bool is_out_of_space(const std::error_code& error) {
    // No std::errc names the exceeded disk quota.
    return error == std::errc::no_space_on_device || error == std::error_condition(EDQUOT, std::generic_category());
}

SyncErrorClass class_of_status(std::uint16_t status) {
    if (status == 401) return SyncErrorClass::Unauthorized;
    if (status == 403) return SyncErrorClass::Forbidden;
    if (status == 404) return SyncErrorClass::NotFound;
    if (status == 507) return SyncErrorClass::OutOfSpace;
    // 507 was taken out above, so the range covers the other 5xx codes: 503 gives Unavailable,
    // while 400 or 412 falls through to ProtocolFault.
    if (status == 423 || status == 429 || (status >= 500 && status <= 599)) return SyncErrorClass::Unavailable;
    return SyncErrorClass::ProtocolFault;
}

SyncErrorClass class_of(const webdav::DavError& error) {
    namespace kind = webdav::dav_error;
    // The case numbers must keep matching the tags of DavError's alternatives, because each get_if
    // below relies on its case for the alternative it names.
    switch (error.tag()) {
    case 0:  // InvalidEndpoint
    case 1:  // InvalidPath
    case 2:  // UnsafeHref
    case 3:  // InvalidEntityTag
        return SyncErrorClass::Invalid;
    case 5: return SyncErrorClass::TooLarge;  // Limit
    case 6: return is_out_of_space(error.get_if<kind::LocalIo>()->error) ? SyncErrorClass::OutOfSpace
                                                                         : SyncErrorClass::LocalFault;
    case 7: return SyncErrorClass::Unavailable;  // Deferred
    case 8: {
        const auto& source = error.get_if<kind::Transport>()->source;
        if (source.is<http::error::BodyTooLarge>()) return SyncErrorClass::TooLarge;
        if (source.is<http::error::Tls>()) return SyncErrorClass::Untrusted;
        return SyncErrorClass::Unavailable;
    }
    case 9: return class_of_status(error.get_if<kind::Status>()->status);
    default: return SyncErrorClass::ProtocolFault;  // Xml, Redirect, Partial, Protocol
    }
}

}  // namespace

SyncError dav_error_class(webdav::DavError error) {
    SyncError result;
    // The class is read first, because the error is moved into `source` below.
    result.class_ = class_of(error);
    if (const auto* status = error.get_if<webdav::dav_error::Status>()) result.retry_after = status->retry_after;
    result.source = AnyValue::make<webdav::DavError>(std::move(error));
    return result;
}

SyncError sync_error_from_io(std::error_code error) {
    SyncError result;
    result.class_ = is_out_of_space(error) ? SyncErrorClass::OutOfSpace : SyncErrorClass::LocalFault;
    result.source = AnyValue::make<std::error_code>(error);
    return result;
}

}  // namespace kuv::sync
