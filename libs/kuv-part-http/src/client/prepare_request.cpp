/*
 * Turns a Request and the settings of its Client into a PreparedRequest, or into the first error
 * met. prepare_request runs the checks in order: URL, WebSocket body, network permission,
 * boundary, headers, body. The boundary is settled on the request itself before the headers and
 * the body are made, because both write it and must agree. The body comes last, so files are
 * opened only for a request that passed every other check.
 */
#include "prepare_request.hpp"

#include "multipart_stream.hpp"

#include <kuv/base/utf8.hpp>
#include <kuv/part-http/url.hpp>

#include <fmt/format.h>

#include <system_error>

namespace kuv::http {

namespace {

// Compared exactly, in lower case, against the scheme of the parsed URL.
bool scheme_fits(std::string_view scheme, RequestKind kind) {
    if (kind == RequestKind::WebSocket) return scheme == "wss" || scheme == "ws";
    return scheme == "https" || scheme == "http";
}

std::expected<void, Error> check_network(Transport& transport, const Request& request, const Url& url) {
    // The transport is asked for its status only when the answer could matter: not if the request
    // allows both kinds of network, nor for a loopback target.
    if ((request.allow_expensive && request.allow_constrained) || url.is_loopback()) return {};
    const NetworkStatus status = transport.network_status();
    // Only a definite Yes blocks; any other state lets the request through. On a network that is
    // both expensive and constrained, a request allowing neither reports Expensive, as that is
    // tested first.
    if (status.expensive == TriState::Yes && !request.allow_expensive)
        return std::unexpected(error::NetworkRestricted{NetworkRestriction::Expensive});
    if (status.constrained == TriState::Yes && !request.allow_constrained)
        return std::unexpected(error::NetworkRestricted{NetworkRestriction::Constrained});
    return {};
}

// A multipart body without a boundary gets a fresh one; one outside the
// boundary alphabet is refused, as it could end a header line or the body.
std::expected<void, Error> settle_boundary(Body& body) {
    auto* multipart = std::get_if<body::Multipart>(&body);
    if (!multipart) return {};
    if (multipart->boundary.empty()) {
        multipart->boundary = make_boundary();
    } else if (!is_valid_boundary(multipart->boundary)) {
        return std::unexpected(
            error::Io{fmt::format("the multipart boundary {:?} is not a valid boundary", multipart->boundary)});
    }
    return {};
}

std::expected<Headers, Error> assemble_headers(const Client& client, const Request& request, const Url& url) {
    Headers headers;
    // A default gives way to a request header of the same name. The request's own headers are all
    // copied, repeated names included.
    for (const auto& header : client.default_headers())
        if (!has_header(request.headers, header.name)) headers.push_back(header);
    headers.insert(headers.end(), request.headers.begin(), request.headers.end());
    const auto* jar = std::get_if<cookie_choice::Jar>(&client.cookies());
    // The jar is asked only when neither the defaults nor the request brought a Cookie header, so
    // an explicit one replaces the jar's cookies rather than joining them.
    if (jar && jar->jar && !has_header(headers, "cookie")) {
        if (auto cookies = jar->jar->cookie_header({url.scheme, url.host, url.path}))
            headers.emplace_back("Cookie", std::move(*cookies));
    }
    // A Content-Type set by the caller is kept as it stands; the boundary is announced only in the
    // header added here.
    if (const auto* multipart = std::get_if<body::Multipart>(&request.body);
        multipart && !has_header(headers, "content-type"))
        headers.emplace_back("Content-Type",
                             "multipart/form-data; boundary=" + boundary_parameter(multipart->boundary));

    // Checked once every header is in: a cookie from a server is outside input too.
    for (const auto& [name, value] : headers)
        if (breaks_a_line(name) || breaks_a_line(value))
            return std::unexpected(error::Io{fmt::format("the header {:?} holds CR, LF or NUL", name)});
    return headers;
}

std::expected<PreparedBody, Error> prepare_body(const Body& body) {
    if (const auto* shared = std::get_if<body::Shared>(&body)) return prepared::SharedBytes{shared->bytes};
    if (const auto* stream = std::get_if<body::Stream>(&body)) {
        // The request owns its source jointly; the slot hands the transport a
        // reader that forwards to it.
        struct SharedSource final : ByteSource {
            explicit SharedSource(std::shared_ptr<ByteSource> source) : source(std::move(source)) {}
            std::size_t read(std::span<std::uint8_t> buffer) override { return source->read(buffer); }
            std::shared_ptr<ByteSource> source;
        };
        // The slot is shared so that the prepared request and whoever reads the body refer to the
        // same reader. With no source the slot stays empty.
        auto slot = std::make_shared<ReaderSlot>();
        if (stream->source) slot->reader = std::make_unique<SharedSource>(stream->source);
        return prepared::Reader{stream->length, std::move(slot)};
    }
    if (const auto* file = std::get_if<body::File>(&body)) {
        std::error_code error;
        // The size is taken now, so a missing or unreadable path fails here and not in the middle
        // of the transfer. The file itself is not opened.
        const auto length = std::filesystem::file_size(file->path, error);
        if (error) return std::unexpected(error::Io{error.message()});
        return prepared::File{file->path, length};
    }
    if (const auto* multipart = std::get_if<body::Multipart>(&body)) {
        auto stream = open_multipart(*multipart);
        if (!stream) return std::unexpected(std::move(stream.error()));
        auto slot = std::make_shared<ReaderSlot>();
        slot->reader = std::move(stream->reader);
        return prepared::Reader{stream->length, std::move(slot)};
    }
    // Reached when the body is none of the kinds above, such as body::Empty.
    return prepared::None{};
}

}  // namespace

std::expected<PreparedRequest, Error> prepare_request(const Client& client, Request request, RequestKind kind) {
    // Surrounding blanks are trimmed only from valid UTF-8; other text goes to the parser
    // untouched. The BadUrl error carries the URL as the caller wrote it, untrimmed.
    const auto url = Url::parse(kuv::utf8::is_valid(request.url) ? kuv::utf8::trim(request.url) : request.url);
    if (!url || !scheme_fits(url->scheme, kind) || url->host.empty()) return std::unexpected(error::BadUrl{request.url});
    // The upgrade carries no body; one would be lost without a word.
    if (kind == RequestKind::WebSocket && !std::holds_alternative<body::Empty>(request.body))
        return std::unexpected(error::Io{"a WebSocket opening sends no body"});
    if (auto allowed = check_network(*client.transport(), request, *url); !allowed)
        return std::unexpected(std::move(allowed.error()));
    // Has to run before assemble_headers and prepare_body: it may write a fresh boundary into
    // request.body, and both read it from there.
    if (auto settled = settle_boundary(request.body); !settled) return std::unexpected(std::move(settled.error()));
    auto headers = assemble_headers(client, request, *url);
    if (!headers) return std::unexpected(std::move(headers.error()));
    auto body = prepare_body(request.body);
    if (!body) return std::unexpected(std::move(body.error()));

    PreparedRequest prepared;
    prepared.method = std::string(method_name(request.method));
    prepared.url = url->serialize();
    prepared.headers = std::move(*headers);
    prepared.subprotocols = std::move(request.protocols);
    prepared.body = std::move(*body);
    prepared.transport_option = request.transport_option;
    // The request's timeout replaces the client's connect timeout here; the request's overall
    // deadline is a separate field that this function does not pass on.
    prepared.connect_timeout = request.timeout.value_or(client.connect_timeout());
    prepared.allow_expensive = request.allow_expensive;
    prepared.allow_constrained = request.allow_constrained;
    prepared.request_flag = request.request_flag;
    return prepared;
}

}  // namespace kuv::http
