/*
 * Gives errors their names, stable codes and debug text. The name and code tables are indexed by
 * position, so their order must follow the enums and the error variant; `debug_string` visits the
 * variant instead and adds the details each kind carries.
 */
#include <kuv/webdav/dav_error.hpp>

#include <kuv/base/overloaded.hpp>

#include <array>

namespace kuv::webdav {
namespace {

std::string optional_duration(const std::optional<std::chrono::nanoseconds>& duration) {
    if (!duration) return "None";
    return fmt::format("Some({}ns)", duration->count());
}

}  // namespace

// The names must stand in the enum's order. A value outside the table makes `at` throw, which ends
// the program because the function is noexcept. The views refer to string literals, so they stay
// valid after the call.
std::string_view network_state_name(NetworkState state) noexcept {
    static constexpr std::array<std::string_view, 4> names = {"Available", "Offline", "Constrained", "Expensive"};
    return names.at(static_cast<std::size_t>(state));
}

// Bound to the order of `DavOutcome` in the same way: a new outcome needs its name at the matching
// position.
std::string_view dav_outcome_name(DavOutcome outcome) noexcept {
    static constexpr std::array<std::string_view, 3> names = {"NotSent", "MayHaveApplied", "MultiStatus"};
    return names.at(static_cast<std::size_t>(outcome));
}

// Answers only for the `Status` kind. A `Redirect` also carries a status code but gives none here,
// so callers must look at that kind themselves.
std::optional<std::uint16_t> DavError::status() const noexcept {
    if (const auto* status = get_if<dav_error::Status>()) return status->status;
    return std::nullopt;
}

// `tag()` picks the code, so adding or reordering error kinds means changing this list in step; a
// kind without an entry would end the program.
std::string_view DavError::code() const noexcept {
    static constexpr std::array<std::string_view, 13> codes = {
        "dav.invalid_endpoint", "dav.invalid_path", "dav.unsafe_href", "dav.invalid_etag", "dav.invalid_xml",
        "dav.limit",            "dav.local_io",     "dav.deferred",    "dav.transport",    "dav.status",
        "dav.redirect",         "dav.partial",      "dav.protocol"};
    return codes.at(tag());
}

// The visitor needs a case for each error kind, so a new kind fails to compile until it is added.
// The cases that return a literal name std::string explicitly, because all cases of a visit must
// return the same type.
std::string DavError::debug_string() const {
    return std::visit(
        kuv::Overloaded{
            [](const dav_error::InvalidEndpoint&) -> std::string { return "InvalidEndpoint"; },
            [](const dav_error::InvalidPath&) -> std::string { return "InvalidPath"; },
            [](const dav_error::UnsafeHref&) -> std::string { return "UnsafeHref"; },
            [](const dav_error::InvalidEntityTag&) -> std::string { return "InvalidEntityTag"; },
            [](const dav_error::Xml&) -> std::string { return "Xml"; },
            [](const dav_error::Limit&) -> std::string { return "Limit"; },
            [](const dav_error::Protocol&) -> std::string { return "Protocol"; },
            [](const dav_error::LocalIo& kind) { return fmt::format("LocalIo({})", kind.error.message()); },
            [](const dav_error::Deferred& kind) {
                return fmt::format("Deferred({})", network_state_name(kind.state));
            },
            [](const dav_error::Transport& kind) {
                // Doubled braces print as single ones in the format string.
                return fmt::format("Transport {{ source: {}, outcome: {} }}", kind.source.debug_string(),
                                   dav_outcome_name(kind.outcome));
            },
            [](const dav_error::Status& kind) {
                return fmt::format("Status {{ status: {}, retry_after: {}, outcome: {} }}", kind.status,
                                   optional_duration(kind.retry_after), dav_outcome_name(kind.outcome));
            },
            [](const dav_error::Redirect& kind) {
                return fmt::format("Redirect {{ status: {}, outcome: {} }}", kind.status,
                                   dav_outcome_name(kind.outcome));
            },
            [](const dav_error::Partial& kind) {
                // Prints only how many resources there are, which keeps the text short however
                // large the server's answer was.
                return fmt::format("Partial(MultiStatus {{ resources: {} }})", kind.multistatus.resources.size());
            },
        },
        value());
}

}  // namespace kuv::webdav
