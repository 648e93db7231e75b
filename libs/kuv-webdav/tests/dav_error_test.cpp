/*
 * Checks the four views of a `DavError` against one table: its tag, its code, its formatted text
 * and its debug text. Formatting must give the bare code, so details such as a status or a system
 * message appear only in the debug text. The order of the rows matters, because a row's position
 * is also the tag it must have.
 */
#include <kuv/webdav/dav_error.hpp>

#include <gtest/gtest.h>

namespace kuv::webdav {
namespace {

TEST(DavError, DisplaysOnlyTheCode) {
    struct Case {
        DavError error;
        const char* code;
        const char* debug;
    };
    // The `LocalIo` row contains the operating system's own message for a full device, so its
    // debug text depends on the platform.
    const Case cases[] = {
        {dav_error::InvalidEndpoint{}, "dav.invalid_endpoint", "InvalidEndpoint"},
        {dav_error::InvalidPath{}, "dav.invalid_path", "InvalidPath"},
        {dav_error::UnsafeHref{}, "dav.unsafe_href", "UnsafeHref"},
        {dav_error::InvalidEntityTag{}, "dav.invalid_etag", "InvalidEntityTag"},
        {dav_error::Xml{}, "dav.invalid_xml", "Xml"},
        {dav_error::Limit{}, "dav.limit", "Limit"},
        {dav_error::LocalIo{std::make_error_code(std::errc::no_space_on_device)}, "dav.local_io",
         "LocalIo(No space left on device)"},
        {dav_error::Deferred{NetworkState::Offline}, "dav.deferred", "Deferred(Offline)"},
        {dav_error::Transport{http::error::Timeout{}, DavOutcome::MayHaveApplied}, "dav.transport",
         "Transport { source: Timeout, outcome: MayHaveApplied }"},
        {dav_error::Status{404, std::nullopt, DavOutcome::NotSent}, "dav.status",
         "Status { status: 404, retry_after: None, outcome: NotSent }"},
        {dav_error::Redirect{302, DavOutcome::NotSent}, "dav.redirect", "Redirect { status: 302, outcome: NotSent }"},
        {dav_error::Partial{}, "dav.partial", "Partial(MultiStatus { resources: 0 })"},
        {dav_error::Protocol{}, "dav.protocol", "Protocol"},
    };
    // Counts along with the rows: `InvalidEndpoint` is 0, `LocalIo` 6 and `Protocol` 12. A new
    // kind needs its row at the matching place, or every later row fails.
    std::size_t tag = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.error.tag(), tag++);
        EXPECT_EQ(c.error.code(), c.code);
        EXPECT_EQ(fmt::format("{}", c.error), c.code);
        EXPECT_EQ(c.error.debug_string(), c.debug);
    }
}

}  // namespace
}  // namespace kuv::webdav
