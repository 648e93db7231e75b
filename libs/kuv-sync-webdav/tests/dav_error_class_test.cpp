/*
 * Pins down how WebDAV failures and local I/O errors are sorted into the classes the sync engine
 * acts on. dav_error_class takes a DavError and gives a sync error that holds the class, a
 * server's requested wait and the original error as its source. sync_error_from_io does the same
 * for a plain error code, with the code as source.
 */
#include <kuv/sync-webdav/dav_error_class.hpp>

#include <gtest/gtest.h>

#include <cerrno>

namespace kuv::sync {
namespace {

using namespace webdav;
using std::chrono::seconds;

DavError status(std::uint16_t code, std::optional<std::chrono::nanoseconds> retry_after = std::nullopt) {
    return dav_error::Status{code, retry_after, DavOutcome::NotSent};
}

TEST(DavErrorClass, EveryKindHasItsClass) {
    struct Case {
        DavError error;
        SyncErrorClass expected;
    };
    // The kind alone does not settle the class: LocalIo depends on its error code, Transport on
    // its HTTP error and Status on its number. Among the statuses, 423, 429 and the tested 5xx
    // codes other than 507 are Unavailable, while 408, 412 and 425 are ProtocolFault.
    const Case cases[] = {
        {dav_error::InvalidEndpoint{}, SyncErrorClass::Invalid},
        {dav_error::InvalidPath{}, SyncErrorClass::Invalid},
        {dav_error::UnsafeHref{}, SyncErrorClass::Invalid},
        {dav_error::InvalidEntityTag{}, SyncErrorClass::Invalid},
        {dav_error::Xml{}, SyncErrorClass::ProtocolFault},
        {dav_error::Limit{}, SyncErrorClass::TooLarge},
        {dav_error::LocalIo{std::make_error_code(std::errc::no_space_on_device)}, SyncErrorClass::OutOfSpace},
        {dav_error::LocalIo{std::error_code(EDQUOT, std::generic_category())}, SyncErrorClass::OutOfSpace},
        {dav_error::LocalIo{std::make_error_code(std::errc::permission_denied)}, SyncErrorClass::LocalFault},
        {dav_error::Deferred{NetworkState::Offline}, SyncErrorClass::Unavailable},
        {dav_error::Transport{http::error::Timeout{}, DavOutcome::NotSent}, SyncErrorClass::Unavailable},
        {dav_error::Transport{http::error::BodyTooLarge{5}, DavOutcome::NotSent}, SyncErrorClass::TooLarge},
        {dav_error::Transport{http::error::Tls{"certificate"}, DavOutcome::NotSent}, SyncErrorClass::Untrusted},
        {status(401), SyncErrorClass::Unauthorized},
        {status(403), SyncErrorClass::Forbidden},
        {status(404), SyncErrorClass::NotFound},
        {status(507), SyncErrorClass::OutOfSpace},
        {status(423), SyncErrorClass::Unavailable},
        {status(429), SyncErrorClass::Unavailable},
        {status(500), SyncErrorClass::Unavailable},
        {status(599), SyncErrorClass::Unavailable},
        {status(408), SyncErrorClass::ProtocolFault},
        {status(412), SyncErrorClass::ProtocolFault},
        {status(425), SyncErrorClass::ProtocolFault},
        {dav_error::Redirect{302, DavOutcome::NotSent}, SyncErrorClass::ProtocolFault},
        {dav_error::Partial{}, SyncErrorClass::ProtocolFault},
        {dav_error::Protocol{}, SyncErrorClass::ProtocolFault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.debug_string());
        auto error = dav_error_class(c.error);
        EXPECT_EQ(error.class_, c.expected);
        // Stops the test on a missing source, since the next line dereferences the pointer.
        ASSERT_NE(error.source.get<DavError>(), nullptr);
        EXPECT_EQ(*error.source.get<DavError>(), c.error);
    }
}

TEST(DavErrorClass, RetryAfterComesOnlyFromStatus) {
    // The wait is kept for a 401 too, so it does not depend on the class being Unavailable.
    EXPECT_EQ(dav_error_class(status(401, seconds(7))).retry_after, seconds(7));
    EXPECT_EQ(dav_error_class(status(503, seconds(2))).retry_after, seconds(2));
    EXPECT_FALSE(dav_error_class(DavError(dav_error::Protocol{})).retry_after.has_value());
}

TEST(SyncErrorFromIo, FullDeviceOrQuotaIsOutOfSpace) {
    EXPECT_EQ(sync_error_from_io(std::make_error_code(std::errc::no_space_on_device)).class_,
              SyncErrorClass::OutOfSpace);
    auto denied = sync_error_from_io(std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(denied.class_, SyncErrorClass::LocalFault);
    // The source is the std::error_code itself here, not a DavError, so callers must ask for the
    // matching type.
    EXPECT_EQ(*denied.source.get<std::error_code>(), std::make_error_code(std::errc::permission_denied));
}

}  // namespace
}  // namespace kuv::sync
