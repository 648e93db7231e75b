/*
 * Checks how a client and a request become a prepared request, without sending anything. The
 * fixture joins a transport with a settable network status and a cookie jar, and its clients share
 * both, so a test changes either one and prepares again. The cases cover the URL, network
 * permission, header assembly, refusal of text that would break a header line, and the form each
 * kind of body takes.
 */
#include "client/multipart_stream.hpp"
#include "client/prepare_request.hpp"
#include <kuv/part-http/url.hpp>

#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace kuv::http;

// Supplies the network status and nothing else: both ways to start a transfer return null, so a
// client built on it serves for preparing alone.
class FixedNetwork final : public Transport {
public:
    NetworkStatus network_status() override { return status; }
    TransportCapabilities capabilities() override { return {}; }
    std::shared_ptr<TransferHandle> start(PreparedRequest, EventSink) override { return nullptr; }
    std::shared_ptr<WebSocketHandle> open_websocket(PreparedRequest, WebSocketSink) override { return nullptr; }
    NetworkStatus status;
};

class PrepareRequestTest : public ::testing::Test {
protected:
    // Builds a new client on every call. State that must last between calls belongs in the shared
    // network or jar.
    std::shared_ptr<const Client> client(Headers defaults = {}) {
        return Client::builder().transport(network).cookies(cookie_choice::Jar{jar}).default_headers(defaults).build();
    }

    std::shared_ptr<FixedNetwork> network = std::make_shared<FixedNetwork>();
    std::shared_ptr<CookieJar> jar = CookieJar::create();
};

TEST_F(PrepareRequestTest, RefusesBadUrlsWithTheTextAsGiven) {
    // The first text keeps its outer spaces in the error, though they are trimmed for parsing. The
    // last shows that a WebSocket scheme is refused for a plain request.
    for (const char* text : {" ftp://host/ ", "not a url", "https:///path", "wss://host/"}) {
        SCOPED_TRACE(text);
        const auto prepared = prepare_request(*client(), Request(text));
        ASSERT_FALSE(prepared.has_value());
        EXPECT_EQ(prepared.error(), Error(error::BadUrl{text}));
    }
    const auto trimmed = prepare_request(*client(), Request("  https://Host/a  "));
    ASSERT_TRUE(trimmed.has_value());
    // The host is lowercased along with the trimming.
    EXPECT_EQ(trimmed->url, "https://host/a");
}

TEST_F(PrepareRequestTest, SendsInternationalHostNamesInTheirAsciiForm) {
    // The literal is split after the hex escape because the next letter, c, is a hex digit and
    // would be read as part of it.
    const auto prepared = prepare_request(*client(), Request("https://B\xC3\xBC" "cher.example/caf\xC3\xA9"));
    ASSERT_TRUE(prepared.has_value());
    // The host takes its Punycode form, while the path keeps its UTF-8 bytes, percent-encoded.
    EXPECT_EQ(prepared->url, "https://xn--bcher-kva.example/caf%C3%A9");
}

TEST_F(PrepareRequestTest, NetworkPermissionSparesLoopback) {
    // Both restrictions apply at once, so the permission withheld in the request decides which
    // error comes back.
    network->status = {TriState::Yes, TriState::Yes};
    Request request("https://example.com/");
    request.allow_expensive = false;
    EXPECT_EQ(prepare_request(*client(), request).error(), Error(error::NetworkRestricted{NetworkRestriction::Expensive}));
    request.allow_expensive = true;
    request.allow_constrained = false;
    EXPECT_EQ(prepare_request(*client(), request).error(),
              Error(error::NetworkRestricted{NetworkRestriction::Constrained}));
    // Still without the constrained permission, so it passes purely because the host is loopback.
    // The address shows that this covers more than 127.0.0.1.
    request.url = "http://127.0.0.9:8080/";
    EXPECT_TRUE(prepare_request(*client(), request).has_value());
    network->status = {TriState::Unknown, TriState::Unknown};
    request.url = "https://example.com/";
    EXPECT_TRUE(prepare_request(*client(), request).has_value()) << "no answer never restricts";
}

TEST_F(PrepareRequestTest, CarriesTheTransportsOwnValuesAndThePermissions) {
    Request request("https://example.com/");
    EXPECT_EQ(prepare_request(*client(), request)->transport_option, 0u);
    EXPECT_EQ(prepare_request(*client(), request)->request_flag, 0u);
    request.transport_option = 2;
    request.request_flag = 1;
    request.allow_expensive = false;
    // With neither restriction in force the withheld permission doesn't refuse the request; it is
    // handed on in the prepared one.
    network->status = {TriState::No, TriState::No};
    const auto prepared = prepare_request(*client(), request);
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->transport_option, 2u);
    EXPECT_EQ(prepared->request_flag, 1u);
    EXPECT_FALSE(prepared->allow_expensive);
    EXPECT_TRUE(prepared->allow_constrained);
}

TEST_F(PrepareRequestTest, AssemblesDefaultsOwnHeadersAndCookies) {
    jar->store({"https", "example.com", "/"}, {{"Set-Cookie", "id=1"}});
    const auto with_defaults = client({{"Accept", "*/*"}, {"User-Agent", "kuv"}});
    auto request = Request("https://example.com/x").header("user-agent", "mine").header("X-A", "1");
    // The request's user-agent replaces the default despite the different case, and keeps its own
    // spelling. The remaining defaults come first, then the request's headers, then the jar's
    // cookie.
    EXPECT_EQ(prepare_request(*with_defaults, request)->headers,
              (Headers{{"Accept", "*/*"}, {"user-agent", "mine"}, {"X-A", "1"}, {"Cookie", "id=1"}}));

    // The jar still holds id=1, yet a Cookie header set by the caller, in whatever case, stands
    // alone.
    request = Request("https://example.com/").header("COOKIE", "own=2");
    EXPECT_EQ(prepare_request(*client(), request)->headers, (Headers{{"COOKIE", "own=2"}}));
}

TEST_F(PrepareRequestTest, RefusesHeadersThatBreakTheLine) {
    // One bad value with CRLF, one bad name with a lone line feed and one value with a NUL, built
    // with its size so that the NUL isn't lost.
    for (const Header& bad : {Header{"X-A", "1\r\nInjected: yes"}, Header{"X\nB", "1"}, Header{"X-C", std::string("a\0b", 3)}}) {
        SCOPED_TRACE(bad.name);
        const auto prepared = prepare_request(*client(), Request("https://example.com/").header(bad.name, bad.value));
        ASSERT_FALSE(prepared.has_value());
        EXPECT_TRUE(prepared.error().is<error::Io>());
    }
}

TEST_F(PrepareRequestTest, RefusesABoundaryThatBreaksTheLine) {
    Request request("https://example.com/", Method::Post);
    // The boundary is copied into the Content-Type header, so its line break would reach the
    // request's own headers.
    request.body = body::Multipart{{}, "b\r\nX-Injected: yes"};
    const auto injected = prepare_request(*client(), request);
    ASSERT_FALSE(injected.has_value()) << "the boundary would have started a header line of its own";
    EXPECT_TRUE(injected.error().is<error::Io>());
}

TEST_F(PrepareRequestTest, RefusesJarCookiesThatBreakTheLine) {
    // A server can hand the jar a value that holds a bare line break or NUL.
    for (const std::string& value :
         {std::string("1\nX-Injected: yes"), std::string("1\rX: y"), std::string("a\0b", 3)}) {
        SCOPED_TRACE(value);
        auto jar_with_value = CookieJar::create();
        jar_with_value->store({"https", "example.com", "/"}, {{"Set-Cookie", "id=" + value}});
        // Proves that the jar kept the value. Otherwise the refusal below could not be put down to
        // the preparation step.
        ASSERT_FALSE(jar_with_value->cookies().empty());
        const auto with_cookie =
            Client::builder().transport(network).cookies(cookie_choice::Jar{jar_with_value}).build();
        const auto prepared = prepare_request(*with_cookie, Request("https://example.com/"));
        ASSERT_FALSE(prepared.has_value());
        EXPECT_TRUE(prepared.error().is<error::Io>());
    }
}

TEST_F(PrepareRequestTest, TakesOnlyBoundariesOfTheMultipartAlphabet) {
    // The longest length accepted; the table tries it and one character more.
    const std::string longest(70, 'b');
    const std::optional<std::string> refused;
    // The header's parameter is quoted where the boundary is no token.
    const struct {
        std::string boundary;
        std::optional<std::string> parameter;
    } cases[] = {
        {"simple-0_9.A+'", "simple-0_9.A+'"},
        {"(all),/:=? of them", "\"(all),/:=? of them\""},
        {longest, longest},
        {longest + "b", refused},
        {"ends in a space ", refused},
        {"semi;colon", refused},
        {"quote\"d", refused},
        {"back\\slash", refused},
        {"tab\there", refused},
        {"b\r\nX-Injected: yes", refused},
        {"caf\xC3\xA9", refused},
        {std::string("nul\0", 4), refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boundary);
        Request request("https://example.com/", Method::Post);
        // No parts, so the boundary alone decides the outcome.
        request.body = body::Multipart{{}, c.boundary};
        const auto prepared = prepare_request(*client(), request);
        ASSERT_EQ(prepared.has_value(), c.parameter.has_value());
        if (prepared) {
            EXPECT_EQ(header_value(prepared->headers, "content-type"), "multipart/form-data; boundary=" + *c.parameter);
        } else {
            EXPECT_TRUE(prepared.error().is<error::Io>());
        }
    }
}

TEST_F(PrepareRequestTest, MakesABoundaryWhereNoneIsGiven) {
    Request request("https://example.com/", Method::Post);
    request.body = body::Multipart{{{Bytes{'v'}, "field", std::nullopt, std::nullopt}}, ""};
    const auto prepared = prepare_request(*client(), request);
    ASSERT_TRUE(prepared.has_value());
    const auto type = header_value(prepared->headers, "content-type").value_or("");
    const std::string_view prefix = "multipart/form-data; boundary=";
    ASSERT_TRUE(type.starts_with(prefix)) << type;
    const std::string boundary = type.substr(prefix.size());
    EXPECT_GE(boundary.size(), 16u);
    // A generated boundary must pass the same check as one given by the caller.
    EXPECT_TRUE(is_valid_boundary(boundary)) << boundary;

    const auto& reader = std::get<prepared::Reader>(prepared->body);
    // Sized by the announced total, so the loop below also tests that the stream is at least that
    // long.
    std::string text(*reader.total, '\0');
    // Moved out of the shared slot, so this prepared body can be read just once.
    auto source = std::move(reader.slot->reader);
    std::size_t filled = 0;
    while (filled < text.size()) {
        const auto count =
            source->read(std::span(reinterpret_cast<std::uint8_t*>(text.data()) + filled, text.size() - filled));
        // A read may return less than was asked for, but 0 before the total would keep the loop
        // running for ever.
        ASSERT_GT(count, 0u);
        filled += count;
    }
    EXPECT_TRUE(text.starts_with("--" + boundary + "\r\n")) << text;
    // The leading CRLF belongs to the final delimiter and ends the part's content.
    EXPECT_TRUE(text.ends_with("\r\n--" + boundary + "--\r\n")) << text;

    // The same request prepared twice gets two boundaries, so they are made during preparation and
    // not stored in the request.
    const auto again = prepare_request(*client(), request);
    EXPECT_NE(header_value(again->headers, "content-type"), type) << "each body gets its own";
}

TEST_F(PrepareRequestTest, PreparesEachKindOfBody) {
    kuv::testing::TempDir dir;
    const auto file = dir.path() / "body";
    std::ofstream(file) << "12345";
    auto bytes = std::make_shared<const Bytes>(Bytes{1, 2});

    auto request = Request("https://example.com/", Method::Put);
    request.body = body::Shared{bytes};
    // Compares the pointers, so the shared bytes must be passed on and not copied.
    EXPECT_EQ(std::get<prepared::SharedBytes>(prepare_request(*client(), request)->body).bytes, bytes);
    request.body = body::File{file};
    // The length is the size of the file written above, 5 bytes.
    EXPECT_EQ(std::get<prepared::File>(prepare_request(*client(), request)->body).length, 5u);
    // A file that isn't there is reported while preparing, before a transfer could begin.
    request.body = body::File{dir.path() / "absent"};
    EXPECT_TRUE(prepare_request(*client(), request).error().is<error::Io>());

    request.body = body::Multipart{{}, "BOUND"};
    const auto multipart = prepare_request(*client(), request);
    // With no parts, just the final delimiter remains: 2 dashes, 5 letters, 2 dashes and CRLF make
    // 11.
    EXPECT_EQ(std::get<prepared::Reader>(multipart->body).total, 11u);
    EXPECT_EQ(header_value(multipart->headers, "content-type"), "multipart/form-data; boundary=BOUND");
    request = std::move(request).header("Content-Type", "multipart/mixed; boundary=BOUND");
    const auto explicit_type = prepare_request(*client(), request);
    // The caller's Content-Type replaces the generated one, so the whole list holds a single
    // entry.
    EXPECT_EQ(explicit_type->headers, (Headers{{"Content-Type", "multipart/mixed; boundary=BOUND"}}));
    EXPECT_EQ(explicit_type->method, "PUT");
    // The request sets no timeout of its own, so this is the default.
    EXPECT_EQ(explicit_type->connect_timeout, std::chrono::seconds(30));
}

}  // namespace
