/*
 * Turns an Error, a variant over the failure kinds, into text in two styles. One gives a sentence
 * for people, the other the name of the kind with its data for logs and debugging. Both visit the
 * variant with one lambda per kind and no catch-all, so a kind added to the variant stops
 * compiling here until both functions handle it.
 */
#include <kuv/part-http/error.hpp>

#include <kuv/base/overloaded.hpp>

namespace kuv::http {

// The names are string literals, so the returned view stays valid for the whole run of the
// program.
std::string_view restriction_name(NetworkRestriction restriction) noexcept {
    switch (restriction) {
    case NetworkRestriction::Expensive: return "Expensive";
    case NetworkRestriction::Constrained: return "Constrained";
    case NetworkRestriction::Cellular: return "Cellular";
    }
    // Reached when the value matches none of the enumerators, for instance after a cast from an
    // integer; without it the function would run off its end.
    return "Unknown";
}

// An Io error is passed through as its bare text, while BadUrl and Tls put a prefix before theirs.
// A Status error holding 404 reads "unexpected status 404".
std::string Error::to_string() const {
    return std::visit(
        kuv::Overloaded{
            [](const error::BadUrl& e) { return fmt::format("bad url: {}", e.text); },
            [](const error::Timeout&) { return std::string("request timed out"); },
            [](const error::Dns&) { return std::string("host name resolution failed"); },
            [](const error::Connect&) { return std::string("connection failed"); },
            [](const error::NetworkRestricted& e) {
                return fmt::format("network restricted ({})", restriction_name(e.reason));
            },
            [](const error::Tls& e) { return fmt::format("TLS failure: {}", e.text); },
            [](const error::Io& e) { return e.text; },
            [](const error::Cancelled&) { return std::string("request cancelled"); },
            [](const error::Unsupported&) { return std::string("not supported on this platform"); },
            [](const error::TooManyRedirects&) { return std::string("too many redirects"); },
            [](const error::Status& e) { return fmt::format("unexpected status {}", e.status); },
            [](const error::BodyTooLarge& e) { return fmt::format("response exceeds {} bytes", e.limit); },
        },
        value());
}

// Text goes through {:?}, which adds quotes and escapes control characters, so an empty or
// multi-line text stays visible on one line. The doubled braces in the BodyTooLarge format print
// as single ones: a limit of 10 gives "BodyTooLarge { limit: 10 }".
std::string Error::debug_string() const {
    return std::visit(
        kuv::Overloaded{
            [](const error::BadUrl& e) { return fmt::format("BadUrl({:?})", e.text); },
            [](const error::Timeout&) { return std::string("Timeout"); },
            [](const error::Dns&) { return std::string("Dns"); },
            [](const error::Connect&) { return std::string("Connect"); },
            [](const error::NetworkRestricted& e) {
                return fmt::format("NetworkRestricted({})", restriction_name(e.reason));
            },
            [](const error::Tls& e) { return fmt::format("Tls({:?})", e.text); },
            [](const error::Io& e) { return fmt::format("Io({:?})", e.text); },
            [](const error::Cancelled&) { return std::string("Cancelled"); },
            [](const error::Unsupported&) { return std::string("Unsupported"); },
            [](const error::TooManyRedirects&) { return std::string("TooManyRedirects"); },
            [](const error::Status& e) { return fmt::format("Status({})", e.status); },
            [](const error::BodyTooLarge& e) { return fmt::format("BodyTooLarge {{ limit: {} }}", e.limit); },
        },
        value());
}

}  // namespace kuv::http
